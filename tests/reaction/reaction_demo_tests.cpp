// SPDX-License-Identifier: MIT
// The reaction-time demonstration as a person meets it, on the headless host: the screen, the
// fall, catches early and in time, the histogram, the delay and colour keys, the key mark
// with keys and mouse, the explanation page, midnight and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host_port.h"
#include "platform/keys.h"
#include "reaction/reaction_demo.h"
#include "reaction/reaction_random.h"
#include "shell/shell.h"
#include "tests/support/headless_run.h"

namespace {

using reaction::ReactionDemo;

shell::ProgramTables fenwireTables() {
  shell::ProgramTables t;
  t.programName = "fenwire";
  t.script.midnightEndsDemonstration = true;
  t.menuItems = {"", "Reaction Time", "Ballistics Car"};
  t.idleSeconds = 30;
  t.lastMenuIndex = 10;
  return t;
}

void pushKey(pc::Pc& pc, const std::string& name) {
  const auto code = pc::keyFromName(name);
  ASSERT_TRUE(code.has_value()) << name;
  pc::HostPort::push(pc.keyboard(), *code);
}

// Cells of the 40 x 25 grid of mode 1 as pixels: the top-left pixel of (row, column).
int cellX(int column) { return 8 * (column - 1); }
int cellY(int row) { return 8 * (row - 1); }

// One headless run of the demonstration, entered as the menu of fenwire would enter it.
struct ReactionHarness {
  shell::ProgramTables tables = fenwireTables();
  support::HeadlessRun run;
  ReactionDemo* demo = nullptr;  // the running demonstration, for callbacks
  shell::Shell* shell = nullptr;

  // The shell of a fenwire run entering item 1, as the menu leaves it.
  void prepare(shell::Shell& sh) {
    sh.state.mousePresent = sh.pc.mouseReset() != 0;
    sh.state.idleSeconds = 30;
    sh.state.lastMenuIndex = 10;
    sh.state.menuItems = tables.menuItems;
    sh.state.currentItem = 1;
  }

  // Runs the whole demonstration (its own loop) with the timed input given to `run`.
  int runDemo() {
    return run.run([this](pc::Pc& pc) {
      shell::Shell sh(pc, tables);
      prepare(sh);
      ReactionDemo d(sh);
      demo = &d;
      shell = &sh;
      d.run();
      demo = nullptr;
      shell = nullptr;
    });
  }

  // Drives the demonstration pass by pass from the test body.
  void drive(const std::function<void(pc::Pc&, shell::Shell&, ReactionDemo&)>& body) {
    run.run([&](pc::Pc& pc) {
      shell::Shell sh(pc, tables);
      prepare(sh);
      ReactionDemo d(sh);
      body(pc, sh, d);
    });
    EXPECT_EQ(run.exitCode, 0) << run.errors;
  }

  // Fields of the running demonstration, -1 once it has ended.
  int mark() const { return demo ? demo->state.keyMarkRow : -1; }
  int delay() const { return demo ? demo->state.delay : -1; }

  // The notes played, as (Hz) in order.
  std::vector<int> tones() {
    std::istringstream in(support::readFile(run.dir / "tones.txt"));
    std::vector<int> hz;
    double seconds, frequency, ticks;
    while (in >> seconds >> frequency >> ticks) hz.push_back(static_cast<int>(frequency));
    return hz;
  }
};

class ReactionTest : public ::testing::Test, protected ReactionHarness {};

TEST_F(ReactionTest, ScreenShowsRulerScaleNoteHistogramAndKeyList) {
  drive([](pc::Pc& pc, shell::Shell&, ReactionDemo& d) {
    ASSERT_TRUE(d.begin());
    const support::Screen s = support::capture(pc);
    EXPECT_EQ(s.info.mode, 1);
    EXPECT_EQ(s.trimmedRow(1), "REACTION TIME");
    EXPECT_EQ(s.trimmedRow(3), "Av = 0.00 sec");
    EXPECT_EQ(s.row(12).substr(2, 12), "0   sec  0.5");
    EXPECT_EQ(s.row(13).substr(33, 7), "1 meter");
    const std::string trials = "Trials";
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s.charAt(5 + i, 2), trials[i]);
    EXPECT_EQ(s.trimmedRow(17), "Active keys:");
    const char* keys[] = {"A: Catch",          "E: Explain",        "C: Change color", "R: Reset",
                          "D: Decrease delay", "I: Increase delay", "X: Exit demo"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(s.trimmedRow(19 + i).substr(0, 20), keys[i]);

    EXPECT_EQ(s.pixel(104, 0), 3);   // the top line in the drawing colour
    EXPECT_EQ(s.pixel(290, 50), 1);  // the scale arrow
    EXPECT_EQ(s.pixel(286, 6), 1);
    EXPECT_EQ(s.pixel(294, 194), 1);
    EXPECT_EQ(s.pixel(240, 100), 1);  // the ruler and its ticks
    EXPECT_EQ(s.pixel(250, 100), 1);
    EXPECT_EQ(s.pixel(243, 20), 1);
    EXPECT_EQ(s.pixel(246, 40), 1);
    EXPECT_EQ(s.pixel(245, 42), 0);  // only decimetre ticks reach x = 245
    EXPECT_EQ(s.pixel(200, 1), 3);   // the note: outline, body, circle
    EXPECT_EQ(s.pixel(216, 32), 3);
    EXPECT_EQ(s.pixel(203, 10), 1);
    EXPECT_EQ(s.pixel(210, 4), 3);
    EXPECT_EQ(s.pixel(212, 16), 3);
    EXPECT_EQ(s.pixel(20, 30), 1);  // the histogram frame and base ticks
    EXPECT_EQ(s.pixel(100, 80), 1);
    EXPECT_EQ(s.pixel(36, 77), 1);
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(s.pixel(10 * k + 15, 79), 0) << k;  // empty bins
    // The key mark: the cell of "A" in inverse, the cell of "E" as printed.
    EXPECT_EQ(s.pixel(cellX(1) + 7, cellY(19)), 3);
    EXPECT_EQ(s.pixel(cellX(1) + 7, cellY(20)), 0);
  });
}

TEST_F(ReactionTest, FreeFallLeavesNoTraceOnceTheNoteHasLeft) {
  drive([](pc::Pc& pc, shell::Shell&, ReactionDemo& d) {
    ASSERT_TRUE(d.begin());
    const float release = d.state.dropTime;
    while (pc.timer() < release + 0.2) d.pass();
    EXPECT_GT(d.state.noteTop, 1);
    EXPECT_EQ(d.state.noteTop, reaction::fallTop(d.state.elapsed));
    EXPECT_EQ(pc.video().pixel(200, d.state.noteTop), 3);
    while (d.state.falling) d.pass();
    EXPECT_GT(d.state.elapsed, 0.4f);
    EXPECT_LT(d.state.elapsed, 0.5f);
    int lit = 0;
    for (int y = 1; y <= 199; ++y)
      for (int x = 200; x <= 216; ++x) lit += pc.video().pixel(x, y) != 0;
    EXPECT_EQ(lit, 0);
    // About 1.01 s after the release the next trial puts the note back at the top.
    while (!d.state.falling) d.pass();
    EXPECT_GE(pc.timer(), release + 1.0);
    EXPECT_LT(pc.timer(), release + 1.1);
    EXPECT_EQ(pc.video().pixel(203, 10), 1);
  });
}

TEST_F(ReactionTest, CatchAfter023SecondsShowsTheTimeAndFillsBin4AtTheNextTrial) {
  drive([](pc::Pc& pc, shell::Shell&, ReactionDemo& d) {
    ASSERT_TRUE(d.begin());
    // A release 0.23 s before the clock reading of the next fall pass (a pass that only
    // waits sees the next tick, so aim at this tick and at the next one in turn).
    for (int attempt = 0; attempt < 10; ++attempt) {
      const double aim = pc.timer() + (attempt % 2) * pc::kTickSeconds;
      d.state.dropTime = static_cast<float>(aim) - 0.23f;
      d.pass();
      if (std::fabs(d.state.elapsed - 0.23f) < 0.003f) break;
    }
    ASSERT_NEAR(d.state.elapsed, 0.23f, 0.003f);
    pushKey(pc, "a");
    d.pass();
    EXPECT_EQ(support::capture(pc).trimmedRow(14), "0.23 seconds");
    EXPECT_EQ(d.state.bins[4], 1);
    EXPECT_EQ(d.state.trials, 1);
    EXPECT_NEAR(d.state.meanTime, 0.23f, 0.003f);
    EXPECT_FALSE(d.state.falling);  // the note stops where it was caught
    const int caughtAt = d.state.noteTop;
    EXPECT_EQ(pc.video().pixel(55, 60), 0);  // the histogram waits for the next trial
    while (!d.state.falling) d.pass();
    EXPECT_GE(caughtAt, 50);
    const support::Screen s = support::capture(pc);
    EXPECT_EQ(s.pixel(55, 60), 2);  // bin 4: x 50..60, full height 40 with maxBin 1
    EXPECT_EQ(s.pixel(55, 41), 2);
    EXPECT_EQ(s.pixel(50, 60), 3);
    EXPECT_EQ(s.pixel(45, 60), 0);  // bin 3 stays empty
    EXPECT_EQ(s.trimmedRow(3), "Av = 0.23 sec");
    EXPECT_EQ(s.trimmedRow(14), "0.23 seconds");
  });
}

// Catches the note `seconds` after a release placed just before the next fall pass, then lets
// the trial run out until the next one has drawn the histogram.
void catchAfter(pc::Pc& pc, ReactionDemo& d, float seconds) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    const double aim = pc.timer() + (attempt % 2) * pc::kTickSeconds;
    d.state.dropTime = static_cast<float>(aim) - seconds;
    d.pass();
    if (std::fabs(d.state.elapsed - seconds) < 0.003f) break;
  }
  ASSERT_NEAR(d.state.elapsed, seconds, 0.003f);
  pushKey(pc, "A");
  d.pass();
  while (!d.state.falling) d.pass();
}

TEST_F(ReactionTest, HistogramBarsScaleToTheFullestBin) {
  drive([](pc::Pc& pc, shell::Shell&, ReactionDemo& d) {
    ASSERT_TRUE(d.begin());
    catchAfter(pc, d, 0.23f);  // bin 4
    catchAfter(pc, d, 0.23f);
    catchAfter(pc, d, 0.1f);  // bin 2
    EXPECT_EQ(d.state.maxBin, 2);
    const support::Screen s = support::capture(pc);
    EXPECT_EQ(s.pixel(55, 41), 2);  // bin 4: full height
    EXPECT_EQ(s.pixel(35, 65), 2);  // bin 2: half height, from y = 60
    EXPECT_EQ(s.pixel(35, 60), 3);
    EXPECT_EQ(s.pixel(35, 55), 0);
    EXPECT_EQ(s.pixel(45, 79), 0);  // bin 3 empty
    EXPECT_EQ(s.trimmedRow(3), "Av = 0.19 sec");
    EXPECT_EQ(s.trimmedRow(14), "0.10 seconds");
  });
}

TEST_F(ReactionTest, CatchAfterTheNoteHasLeftTheScreenStillCounts) {
  drive([](pc::Pc& pc, shell::Shell&, ReactionDemo& d) {
    ASSERT_TRUE(d.begin());
    catchAfter(pc, d, 0.45f);  // the note was erased at y > 167
    EXPECT_EQ(d.state.trials, 1);
    EXPECT_EQ(d.state.bins[8], 1);  // 16 x 0.45 + 0.5 = 7.7
    EXPECT_EQ(support::capture(pc).trimmedRow(14), "0.45 seconds");
  });
}

TEST_F(ReactionTest, EarlyPressCountsNothingAndReschedulesTheRelease) {
  drive([](pc::Pc& pc, shell::Shell&, ReactionDemo& d) {
    ASSERT_TRUE(d.begin());
    const float firstRelease = d.state.dropTime;
    pushKey(pc, "A");
    d.pass();
    EXPECT_EQ(d.state.trials, 0);
    EXPECT_EQ(d.state.bins, (std::array<int, 9>{}));
    const float newRelease = d.state.dropTime;
    EXPECT_NE(newRelease, firstRelease);
    EXPECT_GE(newRelease, pc.timer() + 0.5 - 0.06);
    EXPECT_EQ(support::capture(pc).trimmedRow(14), "");
    // The note stays at the top through the new release ...
    while (pc.timer() < newRelease + 0.6) d.pass();
    EXPECT_EQ(pc.video().pixel(203, 10), 1);
    EXPECT_EQ(pc.video().pixel(203, 100), 0);
    // ... until about 1.01 s after it, when a fresh trial begins.
    while (!d.state.falling) d.pass();
    EXPECT_GE(pc.timer(), newRelease + 1.0);
    EXPECT_LT(pc.timer(), newRelease + 1.1);
    EXPECT_NE(d.state.dropTime, newRelease);
  });
}

TEST_F(ReactionTest, CatchRightAfterANewTrialIsEarlyNotTheAbandonedTrialsTime) {
  drive([](pc::Pc& pc, shell::Shell&, ReactionDemo& d) {
    ASSERT_TRUE(d.begin());
    while (pc.timer() < d.state.dropTime + 0.2) d.pass();
    ASSERT_GT(d.state.elapsed, 0.0f);
    pushKey(pc, "R");  // a new trial while the note falls ...
    pushKey(pc, "A");  // ... and A typed before the next pass
    d.pass();
    d.pass();
    EXPECT_EQ(d.state.trials, 0);
  });
}

TEST_F(ReactionTest, DelayKeysWalkThroughTheRangeAndBeepAtTheEnds) {
  run.tones = true;
  std::vector<std::pair<int, int>> seen;  // (delay, keyMarkRow) after each key
  double t = 1;
  for (int i = 0; i < 4; ++i, t += 0.5) run.key(t, "D");
  for (int i = 0; i < 7; ++i, t += 0.5) run.key(t, "I");
  for (double s = 1.25; s < t; s += 0.5)
    run.at(s, [&](pc::Pc&) { seen.emplace_back(delay(), mark()); });
  run.key(t, "X");
  EXPECT_EQ(runDemo(), 0) << run.errors;
  const std::vector<std::pair<int, int>> expected = {
      {4, 23}, {2, 23}, {1, 23}, {1, 24},                       // D, then the warning
      {2, 24}, {4, 24}, {8, 24}, {16, 24}, {32, 24}, {64, 24},  // I
      {64, 23}};                                                // I refused
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(tones(), (std::vector<int>{1000, 750, 1000, 750}));
}

TEST(ReactionRuns, TwoRunsWithTheSameEventsReleaseAtTheSameTimes) {
  auto releases = [](ReactionHarness& self) {
    std::vector<float> times;
    self.run.key(2.0, "A").key(3.1, "A").key(4.0, "D").key(6.0, "R").key(9.5, "I");
    for (double s = 0.5; s < 14; s += 0.25)
      self.run.at(s, [&](pc::Pc&) {
        if (self.demo && (times.empty() || times.back() != self.demo->state.dropTime))
          times.push_back(self.demo->state.dropTime);
      });
    self.run.key(14, "X");
    EXPECT_EQ(self.runDemo(), 0);
    return times;
  };
  ReactionHarness one, other;
  const std::vector<float> first = releases(one);
  const std::vector<float> second = releases(other);
  EXPECT_GE(first.size(), 5u);
  EXPECT_EQ(first, second);
  // The first wait is 0.5 s plus the first number of the fixed-start sequence times 8 / 2.
  reaction::ReactionRandom r;
  const float startClock = static_cast<float>(pc::ticksOf(9 * 3600) * pc::kTickSeconds);
  EXPECT_NEAR(first[0], r.next() * 4.0f + startClock + 0.5f, 0.06f);
}

TEST_F(ReactionTest, KeyMarkFollowsArrowsAndEnterRunsTheMarkedKey) {
  std::vector<int> rows;
  run.key(1.0, "Up").key(1.5, "Down").key(2.0, "End").key(2.5, "Home").key(3.0, "Down");
  for (double s = 1.25; s < 3.5; s += 0.5) run.at(s, [&](pc::Pc&) { rows.push_back(mark()); });
  run.key(3.5, "Down").key(3.6, "Down").key(3.7, "Down").key(3.8, "Enter");  // row 23: D
  run.at(4.0, [&](pc::Pc& pc) {
    EXPECT_EQ(delay(), 4);
    EXPECT_EQ(pc.video().pixel(cellX(1) + 7, cellY(23)), 3);
    EXPECT_EQ(pc.video().pixel(cellX(1) + 7, cellY(19)), 0);
  });
  run.key(5.0, "End").key(5.5, "Enter");  // X: Exit demo
  EXPECT_EQ(runDemo(), 0) << run.errors;
  EXPECT_EQ(rows, (std::vector<int>{25, 19, 25, 19, 20}));
  EXPECT_LT(run.endSeconds(), 6.0);
}

TEST_F(ReactionTest, MouseMovesTheMarkClicksChooseAndRightClickLeaves) {
  std::vector<int> rows;
  // The pointer starts at the centre (320, 100); 12 pixels down are 24 mickeys.
  run.mouse(1.0, 320, 112);
  run.at(1.2, [&](pc::Pc&) { rows.push_back(mark()); });
  run.mouse(1.5, 320, 100);
  run.at(1.7, [&](pc::Pc&) { rows.push_back(mark()); });
  run.mouse(2.0, 320, 112);
  run.click(2.5, "left");  // Enter on "E: Explain"
  run.capture(3.0, "explain");
  run.click(3.5, "right");  // any button closes the page
  run.at(4.0, [&](pc::Pc& pc) {
    rows.push_back(mark());
    EXPECT_EQ(pc.video().mode(), 1);
  });
  run.click(4.5, "right");  // Esc: the demonstration ends
  EXPECT_EQ(runDemo(), 0) << run.errors;
  EXPECT_EQ(rows, (std::vector<int>{20, 19, 20}));
  EXPECT_EQ(run.shot("explain").info.columns, 40);
  EXPECT_LT(run.endSeconds(), 5.0);
}

TEST_F(ReactionTest, ExplanationPageFillsFortyColumnLinesAndReturnsToANewTrial) {
  run.key(1.0, "E").capture(1.5, "page").key(2.0, "Space").capture(2.5, "back");
  run.key(3.0, "X");
  EXPECT_EQ(runDemo(), 0) << run.errors;
  const support::Screen& page = run.shot("page");
  EXPECT_EQ(page.info.mode, 0);
  EXPECT_EQ(page.info.columns, 40);
  const std::vector<std::string> expected = {
      "       REACTION TIME EXPLANATION",
      "",
      "Your reaction time can be measured by",
      "having someone release an object such as",
      "a meter stick or a dollar bill while you",
      "try to catch it as quickly as possible.",
      "",
      "Your reaction time (in seconds) is found",
      "by dividing the distance (in meters)",
      "that it falls by 4.9 and taking the",
      "square root of the result as this demon-",
      "stration does for you automatically.",
      "",
      "Of course, your reaction is not always",
      "the same, and so you will want to try a",
      "number of times and take the average.",
      "",
      "A histogram of the result of many trials",
      "illustrates the range over which your",
      "reaction time varies.",
  };
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(page.trimmedRow(static_cast<int>(i) + 1), expected[i]) << "row " << i + 1;
  EXPECT_EQ(page.find("PRESS ANY KEY TO CONTINUE"), std::make_pair(25, 8));
  EXPECT_EQ(page.attrAt(3, 1) & 0x0F, 15);
  const support::Screen& back = run.shot("back");
  EXPECT_EQ(back.info.mode, 1);
  EXPECT_EQ(back.trimmedRow(1), "REACTION TIME");
  EXPECT_EQ(back.pixel(cellX(1) + 7, cellY(20)), 3);  // the mark stands on "E: Explain"
}

TEST_F(ReactionTest, ColourKeyCyclesTheSharedBackgroundThroughSixteenColours) {
  std::vector<int> backgrounds;
  for (int i = 0; i < 16; ++i) {
    run.key(1.0 + 0.2 * i, "c");
    run.at(1.1 + 0.2 * i, [&](pc::Pc&) { backgrounds.push_back(shell->state.backgroundColour); });
  }
  run.at(4.5, [&](pc::Pc&) { EXPECT_EQ(mark(), 21); });
  run.key(5.0, "X");
  EXPECT_EQ(runDemo(), 0) << run.errors;
  std::vector<int> expected;
  for (int i = 0; i < 16; ++i) expected.push_back((2 + i) % 16);
  EXPECT_EQ(backgrounds, expected);
}

TEST_F(ReactionTest, WithoutColourGraphicsTheDemonstrationRefusesAndReturns) {
  run.machine = "adapter=mda";
  EXPECT_EQ(runDemo(), 0) << run.errors;
  EXPECT_TRUE(run.screen().contains("This program requires at least a color graphics adapter"));
  EXPECT_GE(run.endSeconds(), 2.0);
  EXPECT_LT(run.endSeconds(), 3.0);
}

TEST_F(ReactionTest, JustBeforeMidnightTheDemonstrationEndsByItself) {
  run.startSecondsOfDay = 86399.0 - 3.0;
  EXPECT_EQ(runDemo(), 0) << run.errors;
  EXPECT_GE(run.endSeconds(), 5.0);  // 3 s to the last second, then the 2 s wait
  EXPECT_LT(run.endSeconds(), 6.5);
}

TEST_F(ReactionTest, KeysTypedFarAheadAndClicksAnywhereKeepItRunning) {
  const char* keys[] = {"F1",  "Tab", "Backspace", "PgUp", "Ctrl+Break", "z", "9", "Enter", "Left",
                        "Ins", "Del", "F10",       "q",    "~",          "i", "d", "F5",    "Up"};
  for (const char* k : keys) run.key(0.5, k);  // more than the 15 the ring holds
  bool aliveAfterKeys = false;
  run.at(0.9, [&](pc::Pc&) { aliveAfterKeys = demo != nullptr; });
  for (int i = 0; i < 20; ++i) {
    run.mouse(1.0 + 0.1 * i, (i * 137) % 700 - 20, (i * 71) % 260 - 20);
    run.click(1.05 + 0.1 * i, i % 7 == 6 ? "right" : "left");
  }
  run.type(4.0, "AAAAAAAAAAAAAAAAAAAA");
  run.key(8.0, "Esc");
  EXPECT_EQ(runDemo(), 0) << run.errors;
  EXPECT_TRUE(aliveAfterKeys);
  EXPECT_LT(run.endSeconds(), 9.0);  // it ended through its own exit, not the time limit
}

}  // namespace
