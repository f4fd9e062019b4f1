// SPDX-License-Identifier: MIT
// The command line shared by every program: the host options, the settings file, and every
// program run through them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "brakemoor_version.h"
#include "platform/cp437.h"
#include "platform/host/cli.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/headless/snapshot.h"
#include "platform/host_port.h"
#include "platform/speaker.h"
#include "tests/support/headless_run.h"

namespace {

// ---- the shared command line ---------------------------------------------------------------

TEST(CommandLine, HostOptionsComeFirstAndTheRestIsTheCommandTail) {
  struct Case {
    std::vector<std::string> args;
    const char* tail;
  };
  // The tail starts at the first argument that is neither an option nor the value of one: in the
  // second row --until takes the 1, so A opens the tail. From there on nothing is read as an
  // option, which is why the second --until in the third row is kept as text. A -- ends the
  // options and is itself dropped.
  const Case cases[] = {
      {{}, ""},
      {{"--until", "1", "A", "B"}, "A B"},
      {{"--until=1", "-x", "--until"}, "-x --until"},
      {{"--speed", "max", "--", "--bogus", "y"}, "--bogus y"},
      {{"R"}, "R"},
      {{"--", ""}, ""},
  };
  for (const Case& c : cases) {
    auto cl = pc::host::parseHostOptions(c.args);
    EXPECT_EQ(cl.commandTail, c.tail);
  }
}

TEST(CommandLine, ReadsOptionValues) {
  // --machine may be repeated, and each one adds its key to the same profile, so the adapter and
  // the mouse setting both hold afterwards.
  auto cl = pc::host::parseHostOptions({"--display=headless", "--machine", "adapter=ega",
                                        "--machine", "mouse=no", "--speed", "30", "--until", "2.5",
                                        "--scale", "3", "--fullscreen"});
  EXPECT_EQ(cl.display, "headless");
  EXPECT_EQ(cl.profile.adapter, pc::Adapter::ega);
  EXPECT_FALSE(cl.profile.mouse);
  // mouseGiven records that the mouse key was named, not its value: it is true here with mouse=no,
  // and false in the last check, where only the adapter is named.
  EXPECT_TRUE(cl.mouseGiven);
  EXPECT_EQ(cl.passesPerSecond, 30);
  EXPECT_EQ(cl.untilSeconds, 2.5);
  EXPECT_EQ(cl.scale, 3);
  EXPECT_TRUE(cl.fullscreen);
  // max is stored as 0 passes per second. A literal --speed 0 is refused among the bad options
  // below, so the two cannot be confused.
  EXPECT_EQ(pc::host::parseHostOptions({"--speed", "max"}).passesPerSecond, 0);
  EXPECT_FALSE(pc::host::parseHostOptions({"--machine", "adapter=cga"}).mouseGiven);
}

// chooseDisplay gets the parsed options and two flags, whether a window and whether a terminal can
// be had. With nothing asked for it prefers the window, then the terminal, then gives an empty
// name.
TEST(CommandLine, ChoosesTheHostAndFallsBackOnlyWhenNoneWasAsked) {
  struct Case {
    std::vector<std::string> args;
    bool window, terminal;
    const char* chosen;
  };
  // --until, --tones and --events belong to a headless run, so naming one of them selects headless
  // even where a window could be had. An explicit --display is taken at its word: the sixth row
  // gets the terminal although its terminal flag is false.
  const Case cases[] = {
      {{}, true, true, "window"},
      {{}, false, true, "terminal"},
      {{}, false, false, ""},  // neither: the run says so, it never goes headless unasked
      {{"--until", "3"}, true, true, "headless"},
      {{"--tones", "t.txt"}, true, true, "headless"},
      {{"--display", "terminal"}, true, false, "terminal"},
      {{"--display", "headless", "--events", "e"}, true, true, "headless"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    auto cl = pc::host::parseHostOptions(c.args);
    EXPECT_EQ(pc::host::chooseDisplay(cl, c.window, c.terminal), c.chosen);
  }
  // The expression covers parsing and choosing, so the check holds whichever of the two calls
  // finds the conflict.
  EXPECT_THROW(
      pc::host::chooseDisplay(
          pc::host::parseHostOptions({"--display", "window", "--snapshots", "d"}), true, true),
      pc::host::UsageError);
  // The fallback goes one way only, from window to terminal, and only if there is a terminal. An
  // empty name means there is nothing left to try; headless is not offered.
  EXPECT_EQ(pc::host::fallbackDisplay("window", true), "terminal");
  EXPECT_EQ(pc::host::fallbackDisplay("window", false), "");
  EXPECT_EQ(pc::host::fallbackDisplay("terminal", true), "");
}

TEST(CommandLine, BadOptionsGiveOneLineAndExitCode2WithoutRunning) {
  support::TempDir dir;
  dir.write("bad.ev", "0 key A\n1 fly away\n");
  dir.write("afile", "");
  // Both events are valid, but neither is a quit, so without --until this run has no certain end.
  dir.write("keys.ev", "0 key A\n1 key Esc\n");
  dir.write("long.ev",
            "1 snapshot " + std::string(251, 'n') + "\n2 snapshot " + std::string(250, 'n') + "\n");
  struct Case {
    std::vector<std::string> args;
    std::string mentions;
  };
  // The same string is passed as an argument and expected back in the message, before the line
  // number.
  const std::string bad = (dir / "bad.ev").string();
  // Control bytes from an argument must come back in visible form, or printing the message would
  // send them to the terminal: the escape byte in --\x1b[2J has to read as the four characters
  // \x1B. In the row on C1 controls, C2 9B is the UTF-8 form of such a control and the second 9B a
  // lone byte, and both are spelled out.
  const Case cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--\x1b[2J"}, "unknown option --\\x1B[2J"},
      {{"--display", "tv"}, "--display"},
      {{"--display"}, "--display needs a value"},
      {{"--machine", "adapter=xyz"}, "--machine"},
      {{"--speed", "0"}, "--speed"},
      {{"--speed", "fast"}, "--speed"},
      {{"--until", "-1"}, "--until"},
      {{"--until", "soon"}, "--until"},
      {{"--time", "noon"}, "--time"},
      {{"--date", "yesterday"}, "--date"},
      {{"--scale", "0"}, "--scale"},
      {{"--scale", "2.5"}, "--scale"},
      {{"--fullscreen=maybe"}, "bad value 'maybe' for --fullscreen (yes or no)"},
      {{"--kiosk=1"}, "--kiosk"},
      {{"--scale", "fits"}, "--scale"},
      {{"--machine", "adapter=\x1b[2J"}, "\\x1B[2J"},
      {{"--events", (dir / "\x1b]0;owned\x07.ev").string()}, "\\x1B]0;owned\\x07.ev"},
      {{"--snapshots", (dir / "afile").string() + "/\x1b[31m"}, "afile/\\x1B[31m"},
      {{"--machine", "adapter=\xc2\x9b\x9bx"}, "\\xC2\\x9B\\x9Bx"},  // C1 controls
      {{"--events", (dir / "long.ev").string()}, "long.ev:1: snapshot: bad name"},
      {{"--events", (dir / "missing.ev").string()}, "missing.ev: the event file cannot be opened"},
      {{"--events", bad}, bad + ":2: unknown verb 'fly'"},
      {{"--display", "window", "--until", "1"}, "--until needs --display headless"},
      {{"--display", "terminal", "--events", bad}, "--events needs --display headless"},
      {{"--snapshots", (dir / "afile").string()}, "snapshot folder"},
      {{"--until", "1", "--tones", (dir / "no" / "such" / "t.txt").string()}, "tones"},
      // A headless run that nothing could ever end: keys may end a program, or may not.
      {{"--display", "headless"}, "needs --until SECONDS or an event file with a quit event"},
      {{"--events", (dir / "keys.ev").string()}, "could never end"},
      {{"--tones", (dir / "t.txt").string()}, "could never end"},
  };
  for (const Case& c : cases) {
    // The trace uses the first argument, so a new row must have at least one: front() on an empty
    // vector is undefined.
    SCOPED_TRACE(c.args.front());
    bool ran = false;
    // The program does nothing but set the flag, so a flag still false proves that the error was
    // found before the program was entered.
    auto r = support::runCli(c.args, [&](pc::Pc&) { ran = true; });
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(ran);
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(support::linesOf(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("testprog: ", 0), 0u) << r.err;
    // The loop stops before the last byte, the newline that ends the message, because that byte
    // would fail the check for control characters. It also keeps r.err[i + 1] inside the string.
    for (std::size_t i = 0; i + 1 < r.err.size(); ++i) {
      const auto u = static_cast<unsigned char>(r.err[i]);
      // ASCII must be printable, from 32 up and not 127. Higher bytes pass as UTF-8 with two
      // exceptions: C2 followed by 80 to 9F, which encodes a C1 control, and a continuation byte
      // with no high byte before it. So C2 9B fails at the C2, and a 9B right after a letter fails
      // by itself.
      EXPECT_TRUE(u >= 32 && u != 127 && !(u == 0xC2 && (r.err[i + 1] & 0xE0) == 0x80) &&
                  !(u >= 0x80 && u < 0xC0 && (i == 0 || (r.err[i - 1] & 0x80) == 0)))
          << "raw byte " << int{u} << " in " << r.err;
    }
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
  }
  // Here the whole message is compared, with the program's name in front and the newline behind,
  // where the table above looks only for a part.
  EXPECT_EQ(support::runCli({"--bogus"}, support::waitForever).err,
            "testprog: unknown option --bogus\n");
}

TEST(CommandLine, HelpAndVersion) {
  // --version is met before --bogus and wins: the text is printed, the exit code is 0 and the bad
  // option is not mentioned.
  auto v = support::runCli({"--version", "--bogus"}, support::waitForever);
  EXPECT_EQ(v.exitCode, 0);
  // The program's own version, then the package's, from project(... VERSION).
  EXPECT_EQ(v.out, std::string("testprog 9.9 (Brakemoor ") + brakemoor::kPackageVersion + ")\n");
  EXPECT_EQ(v.err, "");

  auto h = support::runCli({"--help"}, support::waitForever);
  EXPECT_EQ(h.exitCode, 0);
  // rfind with position 0 can match only at the start of the text, so the usage line has to come
  // first and not just appear somewhere. The tests use this form wherever they check a prefix.
  EXPECT_EQ(h.out.rfind("Usage: testprog [HOST OPTIONS] [--] [COMMAND TAIL]\n", 0), 0u);
  // Besides the options, the help has to name the settings file and the environment variables that
  // lead to it.
  for (const char* option :
       {"--display", "--machine", "--time", "--date", "--speed", "--events", "--snapshots",
        "--until", "--tones", "--fullscreen", "--scale", "--kiosk", "--help", "--version",
        "brakemoor.conf", "BRAKEMOOR_CONFIG", "XDG_CONFIG_HOME"}) {
    EXPECT_NE(h.out.find(option), std::string::npos) << option;
  }
}

TEST(CommandLine, ExitCodesOfAHeadlessRun) {
  // The limit of one second is what ends the run when the program itself never returns.
  const std::vector<std::string> args{"--display", "headless", "--until", "1"};
  // The exit code tells how the run ended: 124 when --until ran out, the program's own number
  // after exit(3), and 0 when the program simply returned.
  EXPECT_EQ(support::runCli(args, support::waitForever).exitCode, 124);
  EXPECT_EQ(support::runCli(args, [](pc::Pc& p) { p.exit(3); }).exitCode, 3);
  EXPECT_EQ(support::runCli(args, [](pc::Pc&) {}).exitCode, 0);

  // An exception that escapes the program becomes exit code 70, and the text from what() goes into
  // the one line on standard error.
  auto boom = support::runCli(args, [](pc::Pc&) { throw std::runtime_error("boom"); });
  EXPECT_EQ(boom.exitCode, 70);
  EXPECT_EQ(boom.err, "testprog: internal error: boom\n");
  // For a DosError only the exit code and the single line are fixed; the wording is left open.
  auto dos = support::runCli(args, [](pc::Pc&) { throw pc::DosError(53); });
  EXPECT_EQ(dos.exitCode, 70);
  EXPECT_EQ(support::linesOf(dos.err).size(), 1u);
  // An int is not a std::exception, so a handler for that class alone would miss it. Even this has
  // to end in one line and 70.
  auto odd = support::runCli(args, [](pc::Pc&) { throw 42; });
  EXPECT_EQ(odd.exitCode, 70);
  EXPECT_EQ(support::linesOf(odd.err).size(), 1u);
}

TEST(CommandLine, HeadlessOptionsSelectTheHeadlessHostAndReachThePc) {
  support::TempDir dir;
  // No --display is given below, so the event file alone has to select the headless host. Its quit
  // event at 1 second ends the run, which therefore needs no --until.
  dir.write("in.ev", "0.5 text x\n1 quit\n");
  std::string tail, keys;
  pc::Profile profile;
  double startTimer = 0;
  auto r = support::runCli({"--events", (dir / "in.ev").string(), "--machine", "adapter=cga",
                            "--time", "23:59:59", "--date", "12-31-1999", "A", "B"},
                           [&](pc::Pc& p) {
                             tail = p.commandTail();
                             profile = p.profile();
                             startTimer = p.timer();
                             // The loop has no exit of its own; the quit event ends the run from
                             // inside inkey(). While no key waits, inkey() gives an empty string,
                             // so keys collects only what was typed.
                             for (;;) keys += p.inkey();
                           });
  EXPECT_EQ(r.exitCode, 0);  // the quit event
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(tail, "A B");
  EXPECT_EQ(profile.adapter, pc::Adapter::cga);
  EXPECT_TRUE(profile.mouse);  // the headless host can move the pointer
  // 23:59:59 is 23 * 3600 + 59 * 60 + 59 = 86399 seconds after midnight. The tolerance allows for
  // the clock having moved a little before the program reads it.
  EXPECT_NEAR(startTimer, 86399, 0.1);
  EXPECT_EQ(keys, "x");
}

TEST(CommandLine, AnOutputFileThatCannotBeWrittenGives70HoweverTheRunEnds) {
  support::TempDir dir;
  // Snapshot s needs the name s.txt for its text file, so its writing fails although the folder
  // around it can be written.
  std::filesystem::create_directories(dir / "shots" / "s.txt");  // a folder where a file goes
  // The snapshot is due at 0.5 seconds, before --until 1 ends the run, so the failure is already
  // there when the exit code is settled.
  dir.write("shot.ev", "0.5 snapshot s\n");
  auto beeper = [](pc::Pc& p) {
    p.beep();
    for (;;) p.inkey();
  };
  // On Linux /dev/full can be opened, but writes to it fail for lack of space, so the failure
  // shows only when the log is written and not when it is opened.
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string mentions;
  } cases[] = {
      {"tones log on a full disk, --until ends the run",
       {"--until", "1", "--tones", "/dev/full"},
       "cannot write the tones log /dev/full"},
      {"tones log on a full disk, the program ends",
       {"--until", "100", "--tones", "/dev/full"},
       "/dev/full"},
      {"snapshot, --until ends the run",
       {"--until", "1", "--events", (dir / "shot.ev").string(), "--snapshots",
        (dir / "shots").string()},
       "s.txt"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // args[1] is the value after --until, and 100 marks the case whose program returns by itself.
    // A new row must therefore begin with --until as well, and use 100 only for that purpose.
    const bool programEnds = args[1] == "100";
    auto r = support::runCli(args, programEnds ? pc::host::ProgramMain([](pc::Pc& p) { p.beep(); })
                                               : pc::host::ProgramMain(beeper));
    // 70 takes the place of the code the run would have had otherwise: 124 where --until ends it,
    // 0 where the program returns.
    EXPECT_EQ(r.exitCode, 70) << c.what;
    ASSERT_EQ(support::linesOf(r.err).size(), 1u) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << c.what << ": " << r.err;
  }
}

// ---- the settings file -----------------------------------------------------------------------

pc::host::Settings settingsOf(const std::string& text) {
  std::istringstream in(text);
  // The text comes from the stream; the second argument is the name that messages put before the
  // line number.
  return pc::host::parseSettings(in, "brakemoor.conf");
}

TEST(SettingsFile, ReadsEveryKeyWithCommentsAndBlankLines) {
  // The text mixes what the parser has to put up with: a byte order mark before the first comment,
  // both kinds of line end, blanks before a key, a capital letter in a key, and an equals sign
  // with or without blanks around it.
  const auto s = settingsOf(
      "\xEF\xBB\xBF# the exhibit\r\n"
      "display = terminal\r\n"
      "\n"
      "  Scale=3   # whole steps\n"
      "fullscreen = yes\n"
      "speed = max\n"
      "machine = adapter=ega, printer=lpr\n"
      "kiosk = no\n");
  EXPECT_EQ(s.display, "terminal");
  EXPECT_EQ(s.scale, 3);
  EXPECT_FALSE(s.scaleFit);
  EXPECT_EQ(s.fullscreen, true);
  EXPECT_EQ(s.passesPerSecond, 0);
  // The machine value is kept as text, though it is checked on reading, as the adapter=xyz line in
  // the next test shows. applySettings carries it into the profile later.
  EXPECT_EQ(s.machine, "adapter=ega, printer=lpr");
  EXPECT_EQ(s.kiosk, false);
  EXPECT_TRUE(settingsOf("scale = fit\n").scaleFit);
  EXPECT_EQ(settingsOf("speed = 30\nspeed = 20\n").passesPerSecond, 20);  // the last one
  // A key that is not in the file leaves its member empty, so applySettings can tell "not given"
  // from a value.
  EXPECT_FALSE(settingsOf("").display);
}

TEST(SettingsFile, ABadLineIsNamedWithItsLineNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"scale = 2\nfullscreen\n", "brakemoor.conf:2: expected \"key = value\""},
      {"fullsceen = yes\n", "brakemoor.conf:1: unknown key 'fullsceen'"},
      {"display = headless\n", "brakemoor.conf:1: bad value 'headless' for display"},
      {"\n\nscale = 0\n", "brakemoor.conf:3: bad value '0' for scale"},
      {"speed = fast\n", "brakemoor.conf:1: bad value 'fast' for speed"},
      {"kiosk = on\n", "brakemoor.conf:1: bad value 'on' for kiosk (yes or no)"},
      {"machine = adapter=xyz\n", "brakemoor.conf:1: machine: "},
      {"speed =\n", "brakemoor.conf:1: no value for speed"},
  };
  for (const auto& [text, message] : cases) {
    try {
      settingsOf(text);
      // Reached only when no UsageError came; without it a bad line that was accepted would pass
      // unnoticed.
      ADD_FAILURE() << text;
    } catch (const pc::host::UsageError& e) {
      EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
    }
  }
}

TEST(SettingsFile, TheCommandLineTakesPrecedence) {
  const auto file = settingsOf(
      "display = terminal\nscale = 4\nfullscreen = yes\nspeed = 20\nkiosk = yes\n"
      "machine = adapter=ega,printer=lpr,mouse=no\n");
  auto filled = [&](const std::vector<std::string>& args) {
    auto cl = pc::host::parseHostOptions(args);
    // The command line is parsed first, because applySettings fills in only what the options left
    // open.
    pc::host::applySettings(cl, file);
    return cl;
  };
  const auto none = filled({});
  EXPECT_EQ(none.display, "terminal");
  EXPECT_EQ(none.scale, 4);
  EXPECT_TRUE(none.fullscreen);
  EXPECT_TRUE(none.kiosk);
  EXPECT_EQ(none.passesPerSecond, 20);
  EXPECT_EQ(none.profile.adapter, pc::Adapter::ega);
  EXPECT_EQ(none.profile.printer, "lpr");
  // A mouse key in the file counts as given, just like one from --machine.
  EXPECT_TRUE(none.mouseGiven);
  EXPECT_FALSE(none.profile.mouse);

  // Each value in the file is contradicted here except the printer, which must survive. The two
  // =no options show that a "no" from the command line is not mistaken for an option left out.
  const auto given =
      filled({"--display", "window", "--scale", "fit", "--fullscreen=no", "--speed", "max",
              "--kiosk=no", "--machine", "adapter=cga", "--machine", "mouse=yes"});
  EXPECT_EQ(given.display, "window");
  // fit is held as scale 0 together with the scaleFit flag, and the file's 4 must not slip in
  // beside it.
  EXPECT_EQ(given.scale, 0);
  EXPECT_TRUE(given.scaleFit);
  EXPECT_FALSE(given.fullscreen);
  EXPECT_FALSE(given.kiosk);
  EXPECT_EQ(given.passesPerSecond, 0);
  // --machine goes over the file's machine key by key.
  EXPECT_EQ(given.profile.adapter, pc::Adapter::cga);
  EXPECT_EQ(given.profile.printer, "lpr");
  EXPECT_TRUE(given.profile.mouse);

  // A run that asks for headless takes no display from the file.
  EXPECT_FALSE(filled({"--until", "5"}).display);
}

TEST(SettingsFile, WhereItIsAndWhenAHeadlessRunReadsIt) {
  // settingsFiles looks its variables up through the callback below, so this map is the whole
  // environment for the test and the real one plays no part.
  std::map<std::string, std::string> vars;
  auto env = [&](const char* name) -> const char* {
    auto it = vars.find(name);
    // Null means "not set", as with getenv. The pointer leads into the map, so it holds only until
    // that entry is changed.
    return it == vars.end() ? nullptr : it->second.c_str();
  };
  // The files in the order they are read (each over the ones before it).
  auto where = [&](const std::vector<std::string>& args) {
    // settingsFiles sets this through its third argument when BRAKEMOOR_CONFIG has chosen the
    // file.
    bool named = false;
    std::string files;
    for (const auto& file : pc::host::settingsFiles(pc::host::parseHostOptions(args), env, named))
      files += (files.empty() ? "" : " ") + file.string();
    return files.empty() ? std::string("none") : files + (named ? " (named)" : "");
  };
  EXPECT_EQ(where({}), "/etc/xdg/brakemoor.conf");  // no HOME: the site's alone
  vars["HOME"] = "/home/visitor";
  EXPECT_EQ(where({}), "/etc/xdg/brakemoor.conf /home/visitor/.config/brakemoor.conf");
  // Relative paths in these variables are ignored: the user's folder falls back to .config under
  // HOME, and the middle entry of the list is dropped. The list has the most important folder
  // first, so it is read from the end, and /srv/lab goes over /etc/museum.
  vars["XDG_CONFIG_HOME"] = "relative/ignored";
  vars["XDG_CONFIG_DIRS"] = "/srv/lab:relative:/etc/museum";
  EXPECT_EQ(where({}),
            "/etc/museum/brakemoor.conf /srv/lab/brakemoor.conf "
            "/home/visitor/.config/brakemoor.conf");
  // An absolute XDG_CONFIG_HOME takes the place of .config under HOME, and an empty
  // XDG_CONFIG_DIRS counts as not set, which brings /etc/xdg back.
  vars["XDG_CONFIG_HOME"] = "/etc/xdg-visitor";
  vars["XDG_CONFIG_DIRS"] = "";
  EXPECT_EQ(where({"--display", "window"}),
            "/etc/xdg/brakemoor.conf /etc/xdg-visitor/brakemoor.conf");
  // A headless run, whether asked for by name or implied by --until, reads no settings file from
  // the usual places. One named in BRAKEMOOR_CONFIG is read even then, and in every case it
  // replaces the usual files instead of joining them.
  EXPECT_EQ(where({"--display", "headless"}), "none");
  EXPECT_EQ(where({"--until", "3"}), "none");
  vars["BRAKEMOOR_CONFIG"] = "/srv/exhibit.conf";
  EXPECT_EQ(where({"--until", "3"}), "/srv/exhibit.conf (named)");
  EXPECT_EQ(where({}), "/srv/exhibit.conf (named)");
  // Here none is a word with a meaning of its own, not a file name: it turns the settings files
  // off.
  vars["BRAKEMOOR_CONFIG"] = "none";
  EXPECT_EQ(where({}), "none");
}

TEST(SettingsFile, TheUsersFileGoesOverTheSitesKeyByKey) {
  // The second argument goes over the first. kiosk stays because only the first sets it, fit
  // replaces 3, and the machine value is merged inside: the adapter comes from the second, the
  // printer from the first.
  const auto merged = pc::host::mergeSettings(
      settingsOf("kiosk = yes\nscale = 3\nmachine = adapter=ega,printer=lpr\n"),
      settingsOf("scale = fit\nmachine = adapter=cga\n"));
  EXPECT_EQ(merged.kiosk, true);
  EXPECT_TRUE(merged.scaleFit);
  auto cl = pc::host::parseHostOptions({});
  pc::host::applySettings(cl, merged);
  EXPECT_EQ(cl.profile.adapter, pc::Adapter::cga);
  EXPECT_EQ(cl.profile.printer, "lpr");
}

// Runs `body` with the environment variable `name` set to `value`, then restores it.
void withEnv(const char* name, const std::string& value, const std::function<void()>& body) {
  const char* old = std::getenv(name);
  // The old value is copied because setenv may invalidate the pointer from getenv. The optional
  // keeps "was not set" apart from "was set but empty", so that the variable can be removed again
  // afterwards.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv(name, value.c_str(), 1);
  body();
  if (saved)
    ::setenv(name, saved->c_str(), 1);
  else
    ::unsetenv(name);
}

TEST(SettingsFile, AProgramRunReadsItAndTheCommandLineOverridesIt) {
  support::TempDir dir;
  // This display=mono is a key of the machine value and describes the monitor; it is not the
  // display key that picks the host.
  dir.write("brakemoor.conf", "machine = adapter=cga, display=mono\nspeed = 30\n");
  const std::string conf = (dir / "brakemoor.conf").string();
  pc::Profile profile;
  double speed = 0;
  // Copies out what the program sees and returns at once, so the run ends with 0 and not with the
  // 124 of --until.
  auto look = [&](pc::Pc& p) {
    profile = p.profile();
    speed = p.pacer().passesPerSecond();
  };
  withEnv("BRAKEMOOR_CONFIG", conf, [&] {
    auto r = support::runCli({"--display", "headless", "--until", "1", "--machine", "adapter=ega"},
                             look);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(profile.adapter, pc::Adapter::ega);
    EXPECT_FALSE(profile.colourDisplay);  // the file's key that the command line left alone
    EXPECT_EQ(speed, 30);
  });
  dir.write("bad.conf", "speed = 30\nscale = huge\n");
  withEnv("BRAKEMOOR_CONFIG", (dir / "bad.conf").string(), [&] {
    bool ran = false;
    // Neither this run nor the next gives --until, which by itself would be refused as a run that
    // could never end. The messages expected here show that the settings file is read before that
    // check.
    auto r = support::runCli({"--display", "headless"}, [&](pc::Pc&) { ran = true; });
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(ran);
    EXPECT_EQ(r.err, "testprog: " + (dir / "bad.conf").string() +
                         ":2: bad value 'huge' for scale (a whole number from 1 to 16, or fit)\n");
  });
  // A file named in BRAKEMOOR_CONFIG has to exist; a missing one is a usage error and is not
  // passed over.
  withEnv("BRAKEMOOR_CONFIG", (dir / "missing.conf").string(), [&] {
    auto r = support::runCli({"--display", "headless"}, [](pc::Pc&) {});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(
        r.err.find("missing.conf: the settings file cannot be opened (No such file or directory)"),
        std::string::npos);
  });
}

// The built programs themselves, when they have been built beside this test.
struct Execution {
  int exitCode = -1;
  std::string out, err;
};
// `environment` goes before the program (for example "env -u DISPLAY").
std::optional<Execution> execute(const std::string& program, const std::string& args,
                                 const std::string& environment = "") {
  const std::filesystem::path exe =
      std::filesystem::path(BRAKEMOOR_BINARY_DIR) / "programs" / program;
  // A program that was not built gives no result instead of a failure, so that the callers can
  // skip it.
  if (!std::filesystem::exists(exe)) return std::nullopt;
  // Each run gets a fresh working folder that also takes its output, so a path in args must not be
  // relative to the caller's folder.
  support::TempDir dir;
  // args and environment are left unquoted so that the shell splits them into words. With input
  // from /dev/null and both outputs in files, the program finds no terminal on any of the three.
  const std::string command = "cd '" + dir.path().string() + "' && " + environment + " '" +
                              exe.string() + "' " + args + " >out.txt 2>err.txt </dev/null";
  int status = std::system(command.c_str());
  Execution e;
  // system() returns a wait status, not an exit code, and WEXITSTATUS means something only after
  // WIFEXITED. Any other end gives -1, which no expected code equals.
  e.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  e.out = dir.read("out.txt");
  e.err = dir.read("err.txt");
  return e;
}

TEST(Programs, EveryProgramSharesTheCommandLine) {
  // One program found is enough to make the test count; it is skipped only when none is there.
  bool any = false;
  for (const std::string name : {"zantrell", "mirbolt", "fenwire", "launcher"}) {
    SCOPED_TRACE(name);
    auto bogus = execute(name, "--bogus");
    if (!bogus) continue;
    any = true;
    EXPECT_EQ(bogus->exitCode, 2);
    EXPECT_EQ(bogus->err, name + ": unknown option --bogus\n");
    auto version = execute(name, "--version");
    EXPECT_EQ(version->exitCode, 0);
    // Each program has a version of its own, so any two numbers joined by a dot will do, while the
    // package version must be the one this test was built with.
    EXPECT_TRUE(std::regex_match(version->out, std::regex(name + " [0-9]+\\.[0-9]+ \\(Brakemoor " +
                                                          brakemoor::kPackageVersion + "\\)\n")))
        << version->out;
    // A text that cannot be written (a full disk) is a failure, said on standard error.
    for (const std::string option : {"--version", "--help"}) {
      support::TempDir dir;
      // execute() cannot serve here because it sends standard output to a file, and this check
      // needs it to go to /dev/full.
      const int status = std::system(
          ("'" + (std::filesystem::path(BRAKEMOOR_BINARY_DIR) / "programs" / name).string() + "' " +
           option + " >/dev/full 2>'" + (dir / "err").string() + "'")
              .c_str());
      EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 70) << option;
      EXPECT_EQ(dir.read("err"), name + ": cannot write the " + option +
                                     " text to standard output: No space left on device\n");
    }
  }
  if (!any) GTEST_SKIP() << "the programs are not built";
  auto until = execute("zantrell", "--display headless --until 1");
  // Some program was found if the test gets this far, since GTEST_SKIP returns; now zantrell has
  // to be among them.
  ASSERT_TRUE(until);
  EXPECT_EQ(until->exitCode, 124) << until->err;
}

TEST(Programs, WithNoDisplayAndNoTerminalTheySaySoInsteadOfRunningUnseen) {
  // As from cron or "ssh host zantrell" without a terminal: no DISPLAY, input and output not
  // a terminal. (A program that ran headless for ever would be stopped by timeout: 124.)
  const std::string environment =
      "timeout 20 env -u DISPLAY -u WAYLAND_DISPLAY BRAKEMOOR_CONFIG=none";
  bool any = false;
  for (const std::string name : {"zantrell", "mirbolt", "fenwire", "launcher"}) {
    SCOPED_TRACE(name);
    // BRAKEMOOR_CONFIG=none in the environment keeps a display key in this machine's own settings
    // from choosing a host.
    auto r = execute(name, "", environment);
    if (!r) continue;
    any = true;
    EXPECT_EQ(r->exitCode, 2);
    EXPECT_EQ(support::linesOf(r->err).size(), 1u) << r->err;
    EXPECT_EQ(r->err.rfind(name + ": found no display and no terminal", 0), 0u) << r->err;
    EXPECT_NE(r->err.find("--display window|terminal|headless"), std::string::npos) << r->err;
  }
  if (!any) GTEST_SKIP() << "the programs are not built";
  // Asked for, headless still runs.
  auto asked = execute("zantrell", "--display headless --until 1", environment);
  EXPECT_EQ(asked->exitCode, 124) << asked->err;
}

// What a user may point the settings and event files at by mistake: a device that never
// ends, a FIFO nobody writes, a folder, a file over the limit. Each is refused at once in one
// line naming it, exit code 2, before anything runs (a run that hung or grew would be stopped
// by timeout, or by the limit on its memory).
TEST(Programs, SettingsAndEventFilesAreReadWithinLimitsWithoutBlocking) {
  support::TempDir dir;
  // A plain open for reading waits until a FIFO has a writer, and here none ever comes, so the
  // program must look at the kind of file without blocking.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  // Each file is one byte over its limit: 64 * 1024 + 1 = 65537 and, below, 8 * 1048576 + 1 =
  // 8388609. Filled with # they would be plain comments, so only the size can be the reason to
  // refuse them.
  dir.write("big.conf", std::string(64 * 1024 + 1, '#'));
  dir.write("big.ev", std::string((8u << 20) + 1, '#'));
  const std::string d = dir.path().string() + "/";
#if defined(__SANITIZE_ADDRESS__)
  // GCC defines the macro tested above, while Clang answers through __has_feature. That test is
  // nested because a compiler without __has_feature could not parse it in the same condition.
  const bool addressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  const bool addressSanitizer = true;
#else
  const bool addressSanitizer = false;
#endif
#else
  const bool addressSanitizer = false;
#endif
  // AddressSanitizer reserves more address space than any such limit allows.
  const std::string limits =
      std::string("timeout -s KILL 20 ") + (addressSanitizer ? "" : "prlimit --as=2000000000 ");
  struct Case {
    std::string environment, args, mentions;
  } cases[] = {
      {"BRAKEMOOR_CONFIG=/dev/zero", "", "/dev/zero: the settings file is not a regular file"},
      {"BRAKEMOOR_CONFIG=" + d + "fifo", "", "fifo: the settings file is not a regular file"},
      {"BRAKEMOOR_CONFIG=" + d + "folder", "", "folder: the settings file is a folder"},
      {"BRAKEMOOR_CONFIG=" + d + "big.conf", "",
       "big.conf: the settings file is larger than 64 kB"},
      {"", "--events /dev/zero", "/dev/zero: the event file is not a regular file"},
      {"", "--events " + d + "fifo", "fifo: the event file is not a regular file"},
      {"", "--events " + d + "big.ev", "big.ev: the event file is larger than 8 MB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment + c.args);
    // env hands the variable through timeout and prlimit to the program. --until 1 makes the
    // command line itself valid, so exit code 2 has to come from the file.
    auto r = execute("zantrell", "--display headless --until 1 " + c.args,
                     "env " + c.environment + " " + limits);
    if (!r) GTEST_SKIP() << "the programs are not built";
    EXPECT_EQ(r->exitCode, 2);
    EXPECT_EQ(support::linesOf(r->err).size(), 1u) << r->err;
    EXPECT_NE(r->err.find(c.mentions), std::string::npos) << r->err;
  }
}

}  // namespace
