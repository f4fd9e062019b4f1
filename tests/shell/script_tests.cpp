// SPDX-License-Identifier: MIT
// The command script driving a program unattended: timed steps, pauses, Tab, Space, Esc, the
// quit key, midnight, repeat mode, the usage log, DOS commands and the data recording file.
#include <gtest/gtest.h>

#include <filesystem>

#include "programs/tables.h"
#include "tests/shell/shell_fixture.h"

namespace {

using shelltest::Probe;
using support::HeadlessRun;

// `text` is `pattern` with every "#" standing for one digit.
bool matchesDigits(const std::string& text, const std::string& pattern) {
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool ok = pattern[i] == '#' ? (text[i] >= '0' && text[i] <= '9') : text[i] == pattern[i];
    if (!ok) return false;
  }
  return true;
}

// A zantrell run whose pendulum is the probe.
struct ProbedRun {
  std::shared_ptr<Probe> probe = std::make_shared<Probe>();
  HeadlessRun run;
  shell::ProgramTables tables = programs::zantrellTables();
  int go() { return run.run(shelltest::mainOf(shelltest::withProbe(tables, probe))); }
  double timeOf(const std::string& key) const {
    for (const auto& k : probe->keys)
      if (k.key == key) return k.seconds;
    return -1;
  }
};

TEST(Script, LetterOnTheCommandLineStartsItsItem) {
  // On every display the menu takes the script's first character without drawing itself, so
  // the item starts at once; a digit the undrawn menu takes is a choice that does nothing.
  struct Case {
    const char* machine;
    const char* tail;
  } cases[] = {{"", "A"}, {"display=mono", "A"}, {"adapter=cga", "A"}, {"", "9A"}};
  for (const auto& c : cases) {
    const std::string what = std::string(c.machine) + " " + c.tail;
    ProbedRun p;
    p.run.machine = c.machine;
    p.run.tail = c.tail;
    p.run.key(2.0, "X").capture(3.0, "after");
    p.run.key(4.0, "Esc");
    EXPECT_EQ(p.go(), 0) << what;
    ASSERT_EQ(p.probe->starts, 1) << what;
    EXPECT_LT(p.probe->startTimes[0], 0.01) << what;
    EXPECT_FALSE(p.probe->screensAtStart[0].contains("MENU OF")) << what;
    // After the demonstration the menu is drawn and waits for the user.
    EXPECT_TRUE(p.run.shot("after").contains(" MENU OF ZANTRELL ")) << what;
    EXPECT_GT(p.run.endSeconds(), 4.0) << what;
  }
}

TEST(Script, TimedStepsWaitAndKeysHoldOrSkipThem) {
  struct Case {
    const char* what;
    const char* tail;
    const char* key;  // typed at 2 s ("" for none)
    double xAt;       // when the probe receives the script's X
  } cases[] = {
      {"9 waits nine seconds", "A9X", "", 9},
      {"94 waits nine and four", "A94X", "", 13},
      {"Tab skips both", "A94X", "Tab", 2},
      {"a key postpones the next step by 45 s", "A94X", "Q", 2 + 45 + 4},
      {"Space without a pause holds the script too", "A94X", "Space", 2 + 45 + 4},
      {"a typed digit is only a key", "A94X", "7", 13},
      {"Space releases a pause", "A-9X", "Space", 2 + 9},
  };
  for (const auto& c : cases) {
    ProbedRun p;
    p.run.tail = c.tail;
    p.run.until = 120;
    if (*c.key) p.run.key(2.0, c.key);
    p.go();
    EXPECT_NEAR(p.timeOf("X"), c.xAt, 0.15) << c.what;
  }
}

TEST(Script, PauseAtTheMenuWaitsForSpace) {
  ProbedRun p;
  p.run.tail = "-A";
  p.run.capture(1.0, "menu").key(3.0, "Space").key(5.0, "X").key(6.0, "Esc");
  EXPECT_EQ(p.go(), 0);
  EXPECT_TRUE(p.run.shot("menu").contains(" MENU OF ZANTRELL "));
  ASSERT_EQ(p.probe->starts, 1);
  EXPECT_NEAR(p.probe->startTimes[0], 3.0, 0.2);
}

TEST(Script, EscTypedDuringAScriptCancelsIt) {
  for (const char* key : {"Esc", "Ctrl+C"}) {
    ProbedRun p;
    p.run.tail = "A99XA";
    p.run.key(3.0, key).capture(30.0, "menu");
    p.run.key(31.0, "Esc");
    EXPECT_EQ(p.go(), 0) << key;
    EXPECT_EQ(p.probe->starts, 1) << key;
    EXPECT_EQ(p.probe->keyString(), "<Esc>") << key;
    EXPECT_TRUE(p.run.shot("menu").contains(" MENU OF ZANTRELL ")) << key;
  }
}

TEST(Script, TypedEPutsAnXAheadSoTheScriptClosesTheExplanation) {
  ProbedRun p;
  p.run.tail = "A9VQ";
  p.run.key(2.0, "E");
  p.run.key(60.0, "Esc");
  EXPECT_EQ(p.go(), 0);
  // E postpones the script by 45 s; then the inserted X comes before the script's V.
  EXPECT_EQ(p.probe->keyString(), "EX");
  EXPECT_NEAR(p.timeOf("X"), 2 + 45, 0.15);
}

TEST(Script, F5LoadsTheAutoScriptWhichStartsAtOnce) {
  // Its "@" is F3 for the menu, which takes it at once on every display: the title screen.
  for (const char* machine : {"", "display=mono"}) {
    ProbedRun p;
    p.run.machine = machine;
    p.run.key(1.0, "F5").capture(2.0, "title");
    p.run.key(3.0, "Esc").key(4.0, "Esc");
    EXPECT_EQ(p.go(), 0) << machine;
    const support::Screen& title = p.run.shot("title");
    EXPECT_FALSE(title.contains(" MENU OF ZANTRELL ")) << machine;
    EXPECT_TRUE(title.contains("IBM PC Version 2.0")) << machine;
    EXPECT_EQ(p.probe->starts, 0) << machine;  // Esc cancelled the script on the title screen
  }
}

TEST(Script, RepeatModeResetsTheGraphicsBetweenPasses) {
  struct Case {
    const char* tail;
    int secondMode, secondRemembered;
  } cases[] = {
      // Repeat mode: the next step (the Esc backing out) is due at once: back to mode 12.
      {"A1R", 12, -1},
      // Otherwise the settings carry into the next demonstration.
      {"A1XA", 1, 5},
  };
  for (const auto& c : cases) {
    ProbedRun p;
    p.run.tail = c.tail;
    p.run.until = 30;
    std::vector<std::pair<int, int>> seen;
    p.probe->onStart = [&](shell::Shell& sh) {
      seen.emplace_back(sh.state.screenMode, sh.state.rememberedCgaColour);
      sh.state.screenMode = 1;        // as after a demonstration on a CGA screen ...
      sh.state.foregroundColour = 5;  // ... whose C command chose colour 5
    };
    p.run.key(5.0, "X").key(6.0, "Esc");
    p.go();
    ASSERT_GE(seen.size(), 2u) << c.tail;
    EXPECT_EQ(seen[0], std::make_pair(12, -1)) << c.tail;
    EXPECT_EQ(seen[1], std::make_pair(c.secondMode, c.secondRemembered)) << c.tail;
  }
}

TEST(Script, XTypedSkipsToTheScriptsNextX) {
  ProbedRun p;
  // The typed X ends the first start and skips "QQ9" to the script's X, which the menu then
  // takes (an item letter beyond V: nothing), so the second A starts at once.
  p.run.tail = "A9QQ9XA";
  p.run.key(2.0, "X").key(5.0, "X").key(6.0, "Esc");
  EXPECT_EQ(p.go(), 0);
  ASSERT_EQ(p.probe->starts, 2);
  EXPECT_NEAR(p.probe->startTimes[1], 2.0, 0.1);
  EXPECT_EQ(p.probe->keyString(), "XX");
}

TEST(Script, RepeatModeReplaysTheAutoScriptForever) {
  ProbedRun p;
  p.run.tail = "R";
  p.run.until = 260;
  p.run.capture(0.05, "opening").capture(3.0, "title");
  EXPECT_EQ(p.go(), 124);
  // Title screen from the start for 6 s (closed by the X after the transition), then the
  // pendulum with A, A and eight views 13 s apart, then X; the Esc characters back out and it
  // starts over.
  for (const char* shot : {"opening", "title"}) {
    EXPECT_EQ(p.run.shot(shot).info.columns, 40) << shot;
    EXPECT_TRUE(p.run.shot(shot).contains("ZANTRELL")) << shot;
    EXPECT_FALSE(p.run.shot(shot).contains("MENU OF")) << shot;
  }
  ASSERT_GE(p.probe->starts, 2);
  EXPECT_NEAR(p.probe->startTimes[0], 6.0, 0.2);
  std::string firstPass;
  std::vector<double> views;
  for (const auto& k : p.probe->keys) {
    if (k.seconds > p.probe->startTimes[1]) break;
    firstPass += k.key;
    if (k.key == "V") views.push_back(k.seconds);
  }
  EXPECT_EQ(firstPass, "AAVVVVVVVVX");
  ASSERT_EQ(views.size(), 8u);
  EXPECT_NEAR(views[0], 6.0 + 13, 0.3);
  for (std::size_t i = 1; i < views.size(); ++i) EXPECT_NEAR(views[i] - views[i - 1], 13.0, 0.2);
  // One pass: the pendulum's 8 x 13 s and the final 13 s, then the next title screen's 6 s.
  EXPECT_NEAR(p.probe->startTimes[1] - p.probe->startTimes[0], 8 * 13 + 13 + 6, 1.0);
}

TEST(Script, RepeatModeResumesItsScriptWhenTheVisitorLeaves) {
  ProbedRun p;
  p.run.tail = "A9R";
  p.run.until = 70;
  p.run.key(3.0, "Esc");  // the visitor cancels the script and then walks away
  p.run.capture(47.0, "before");
  EXPECT_EQ(p.go(), 124);
  // The Esc leaves the pendulum for the menu, which waits; 45 s after the last key the
  // program backs out of it and starts over, with the script's A at once.
  EXPECT_TRUE(p.run.shot("before").contains(" MENU OF ZANTRELL "));
  ASSERT_GE(p.probe->starts, 2);
  EXPECT_NEAR(p.probe->startTimes[1], 3.0 + 45, 0.3);
}

TEST(Script, QuitKeyEndsRepeatModeAndRestoresNumLockOnlyThen) {
  ProbedRun p;
  p.run.machine = "numlock=on";
  p.run.tail = "A9R";
  std::vector<bool> numLockDuring;
  for (double t : {1.0, 12.0})
    p.run.at(t, [&](pc::Pc& pc) { numLockDuring.push_back((pc.peek(0x40, 0x17) & 0x20) != 0); });
  p.run.key(14.0, "Ctrl+Home").key(14.2, "Esc");
  EXPECT_EQ(p.go(), 0);
  EXPECT_NEAR(p.run.endSeconds(), 14.5, 0.1);
  EXPECT_EQ(p.probe->starts, 2);  // restarted once at 9 s
  EXPECT_EQ(numLockDuring, (std::vector<bool>{false, false}));
  EXPECT_NE(p.run.pc().peek(0x40, 0x17) & 0x20, 0);
  EXPECT_EQ(p.run.screen().text().find_first_not_of('\n'), std::string::npos);  // cleared
}

TEST(Script, CtrlHomeWithoutEscStopsTheScript) {
  ProbedRun p;
  p.run.tail = "A99ZR";  // repeat mode: only Ctrl+Home, Esc ends it
  p.run.key(2.0, "Ctrl+Home").key(2.2, "Q");
  p.run.capture(100.0, "menu");
  p.run.until = 101;
  EXPECT_EQ(p.go(), 124);
  EXPECT_EQ(p.probe->keyString().substr(0, 1), "X");
  EXPECT_NEAR(p.timeOf("X"), 2.5, 0.1);
}

TEST(Script, EndingNumLockIsRestoredAtANormalEndOnly) {
  HeadlessRun run;
  run.machine = "numlock=on";
  bool during = true;
  run.at(1.0, [&](pc::Pc& pc) { during = (pc.peek(0x40, 0x17) & 0x20) != 0; });
  run.key(2.0, "Esc");
  EXPECT_EQ(run.run(programs::zantrellMain), 0);
  EXPECT_FALSE(during);
  EXPECT_NE(run.pc().peek(0x40, 0x17) & 0x20, 0);
  // fenwire leaves the keyboard flags alone.
  HeadlessRun fen;
  fen.machine = "numlock=on";
  fen.at(1.0, [&](pc::Pc& pc) { during = (pc.peek(0x40, 0x17) & 0x20) != 0; });
  fen.key(2.0, "Esc");
  EXPECT_EQ(fen.run(programs::fenwireMain), 0);
  EXPECT_TRUE(during);
}

TEST(Script, TheLastSecondBeforeMidnightEndsTheRunningStep) {
  ProbedRun p;
  p.run.startSecondsOfDay = 86390;  // 23:59:50
  p.run.tail = "A999";
  p.run.key(15.0, "Esc");
  EXPECT_EQ(p.go(), 0);
  // Past 86399 s the hook waits a second and makes the key X.
  EXPECT_NEAR(p.timeOf("X"), 10.0, 0.2);
}

TEST(Script, UsageLogRecordsVisitsInTheNamedFile) {
  ProbedRun p;
  p.run.tail = "{VISITORS}R";
  p.run.until = 200;
  // A visitor presses keys at 10, 50 and 90 s while the pendulum (A) runs; the visit ends
  // 45 s after the last key: about two minutes.
  for (double t : {10.0, 50.0, 90.0}) p.run.key(t, "Q");
  EXPECT_EQ(p.go(), 124);
  const std::string log = p.run.dir.read("VISITORS");
  EXPECT_TRUE(matchesDigits(log, "01-04-1993 09:02:1#  2 A\r\n")) << log;
  EXPECT_FALSE(p.run.dir.exists("USE.LOG"));
}

TEST(Script, UsageLogVisitEndsAtTheIdleTimeAfterTheVisitorsLastKey) {
  // The visitor cancels the script with Esc and walks away: the visit ends 45 s later, when
  // the program backs out on its own (that Esc is not the visitor's).
  ProbedRun p;
  p.run.tail = "{}R";
  p.run.until = 200;
  p.run.key(10.0, "Esc");
  EXPECT_EQ(p.go(), 124);
  const std::string log = p.run.dir.read("USE.LOG");
  EXPECT_TRUE(matchesDigits(log, "01-04-1993 09:00:5#  1 A\r\n")) << log;
}

TEST(Script, UsageLogThatCannotBeWrittenIsDroppedSilently) {
  ProbedRun p;
  p.run.tail = "{NOFOLDER\\USE.LOG}R";
  p.run.until = 400;
  p.run.key(10.0, "Q");
  EXPECT_EQ(p.go(), 124);
  EXPECT_GE(p.probe->starts, 3);  // kept running passes after the failed write at ~55 s
  EXPECT_TRUE(p.run.screen().text().find("error") == std::string::npos);
}

TEST(Script, DosCommandRunsAtTheMenuAndInsideADemonstration) {
  ProbedRun p;
  // The menu takes the "[" at once and runs the command, then the A at once; inside the
  // demonstration the command runs at once too.
  p.run.tail = "[echo menu > MENU.TXT]A[echo demo > DEMO.TXT]X";
  int rebuilds = 0;
  p.probe->onStart = [&](shell::Shell& sh) { sh.rebuildDemoScreen = [&] { ++rebuilds; }; };
  p.run.key(5.0, "Esc");
  EXPECT_EQ(p.go(), 0);
  EXPECT_EQ(p.run.dir.read("MENU.TXT"), "menu\n");
  EXPECT_EQ(p.run.dir.read("DEMO.TXT"), "demo\n");
  EXPECT_EQ(p.probe->keyString(), "X");
  EXPECT_EQ(rebuilds, 1);  // the demonstration's screen came back after the command
  ASSERT_EQ(p.probe->starts, 1);
  EXPECT_LT(p.probe->startTimes[0], 0.01);
}

TEST(Script, DigitsAfterADosCommandHoldItsScreen) {
  ProbedRun p;
  p.run.tail = "[echo hi > OUT.TXT]3A";
  p.run.capture(2.0, "held");
  p.run.key(5.0, "X").key(6.0, "Esc");
  EXPECT_EQ(p.go(), 0);
  EXPECT_EQ(p.run.dir.read("OUT.TXT"), "hi\n");
  // The command's screen stays for the 3 s, then the menu takes the A at once.
  EXPECT_FALSE(p.run.shot("held").contains("MENU OF"));
  ASSERT_EQ(p.probe->starts, 1);
  EXPECT_NEAR(p.probe->startTimes[0], 3.0, 0.1);
  EXPECT_FALSE(p.probe->screensAtStart[0].contains("MENU OF"));
}

TEST(Script, DosCommandFromTheMenuIsHeldOnScreenByAPause) {
  // Space at 1 s releases the first pause and the menu runs the command; the "-" after it
  // holds the command's screen until Space or the idle time of 45 s has passed. Then the
  // menu is drawn (the script is empty, or begins with the pause the deadline ended).
  struct Case {
    const char* what;
    double secondSpace;  // 0: none
    double menuBackBy;
  } cases[] = {{"held for the idle time", 0, 46.2}, {"released by Space", 20, 20.2}};
  for (const auto& c : cases) {
    HeadlessRun run;
    run.tail = "-[echo hi >OUT.TXT]-";
    run.until = 60;
    run.key(1.0, "Space");
    if (c.secondSpace > 0) run.key(c.secondSpace, "Space");
    std::vector<std::pair<double, bool>> menuShown;
    for (double t = 2; t < 60; t += 0.5)
      run.at(t, [&menuShown, t](pc::Pc& pc) {
        menuShown.emplace_back(t, support::capture(pc).contains(" MENU OF ZANTRELL "));
      });
    EXPECT_EQ(run.run(programs::zantrellMain), 124) << c.what;
    EXPECT_EQ(run.dir.read("OUT.TXT"), "hi\n") << c.what;
    for (const auto& [t, shown] : menuShown) {
      if (t < c.menuBackBy - 0.5) {
        EXPECT_FALSE(shown) << c.what << " at " << t;
      }
      if (t > c.menuBackBy) {
        EXPECT_TRUE(shown) << c.what << " at " << t;
      }
    }
  }
}

TEST(Script, UnterminatedBracketRunsNoCommand) {
  // Without a "]" there is no command: nothing runs, in a demonstration or at the menu, and
  // the repeat run's closing Esc characters stay keys that back out of every screen.
  for (const char* tail : {"A[echo x >> LOG1R", "[echo x >> LOG1", "A[echo x >> LOG1"}) {
    HeadlessRun run;
    run.tail = tail;
    run.until = 20;
    const int code = run.run(programs::zantrellMain);
    EXPECT_TRUE(code == 0 || code == 124) << tail << " " << code << run.errors;
    EXPECT_TRUE(std::filesystem::is_empty(run.dir.path())) << tail;
  }
}

TEST(Script, DataFileFromTheScriptIsCreatedAndClosedAfterTheDemonstration) {
  struct Case {
    const char* what;
    bool mirbolt;
    const char* tail;
    const char* file;
    const char* secondStartName;  // dataFileName when the probe starts the second time
  } cases[] = {
      {"head group stays open", false, "{REC}AXA", "REC.DAT", "REC.DAT"},
      {"group inside is closed at the menu", false, "A{REC}XA", "REC.DAT", ""},
      {"default name", false, "A{}XA", "ZANTRELL.DAT", ""},
      {"mirbolt default name", true, ",B{}XB", "MBT.DAT", ""},
      {"a name with a dot keeps it", false, "A{run.txt}XA", "run.txt", ""},
  };
  for (const auto& c : cases) {
    auto probe = std::make_shared<Probe>();
    std::vector<std::string> names;
    probe->onStart = [&](shell::Shell& sh) { names.push_back(sh.state.dataFileName); };
    HeadlessRun run;
    run.tail = c.tail;
    run.key(3.0, "X").key(4.0, "Esc");
    auto tables = c.mirbolt ? programs::mirboltTables() : programs::zantrellTables();
    EXPECT_EQ(run.run(shelltest::mainOf(shelltest::withProbe(tables, probe))), 0) << c.what;
    EXPECT_TRUE(run.dir.exists(c.file)) << c.what;
    ASSERT_EQ(names.size(), 2u) << c.what;
    EXPECT_EQ(names[1], c.secondStartName) << c.what;
  }
}

TEST(Script, DataFileThatCannotBeCreatedBacksOutOfTheScript) {
  ProbedRun p;
  p.run.tail = "{A:DATA}A";
  p.run.capture(1.0, "message");
  EXPECT_EQ(p.go(), 0);
  EXPECT_EQ(p.run.shot("message").trimmedRow(1), "Unable to open file A:DATA.DAT.");
  // Two seconds of message, then the three Esc leave the menu and the program.
  EXPECT_NEAR(p.run.endSeconds(), 2.0, 0.3);
  EXPECT_EQ(p.probe->starts, 0);
}

}  // namespace

namespace {

TEST(FenwireScript, KnowsNoDosCommandNorDataFileGroups) {
  for (const char* tail : {"[echo x > F.TXT]A", "{DATA}A"}) {
    auto probe = std::make_shared<Probe>();
    HeadlessRun run;
    run.tail = tail;
    run.until = 20;
    run.run(shelltest::mainOf(shelltest::withProbe(programs::fenwireTables(), probe)));
    EXPECT_FALSE(run.dir.exists("F.TXT")) << tail;
    EXPECT_FALSE(run.dir.exists("DATA.DAT")) << tail;
    EXPECT_TRUE(run.errors.empty()) << tail;
  }
}

TEST(FenwireScript, RepeatsItsAutoScriptAndQuitsWithCtrlHomeEsc) {
  auto probe = std::make_shared<Probe>();
  HeadlessRun run;
  run.machine = "numlock=on";
  run.tail = "R";
  run.key(40.0, "Ctrl+Home").key(40.2, "Esc");
  EXPECT_EQ(run.run(shelltest::mainOf(shelltest::withProbe(programs::fenwireTables(), probe))), 0);
  // "@6XA9X": the title for 6 s, then the reaction test until the X 9 s later, and again.
  ASSERT_GE(probe->starts, 2);
  EXPECT_NEAR(probe->startTimes[0], 6.0, 0.2);
  EXPECT_NEAR(probe->startTimes[1] - probe->startTimes[0], 15.0, 0.5);
  EXPECT_NE(run.pc().peek(0x40, 0x17) & 0x20, 0);  // fenwire never touched Num Lock
}

}  // namespace
