// The headless host, its event files and snapshots, and the command line shared by every
// program.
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

using pc::headless::Event;
using Kind = pc::headless::Event::Kind;

std::vector<Event> parse(const std::string& text) {
  std::istringstream in(text);
  return pc::headless::parseEvents(in, "ev.txt");
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A program that only waits for keys, forever (the run ends by --until or quit).
void waitForever(pc::Pc& p) {
  for (;;) p.inkey();
}

// ---- event files ---------------------------------------------------------------------------

TEST(EventFile, ReadsEveryVerbWithCommentsAndBlankLines) {
  auto ev = parse(
      "# a whole-line comment\n"
      "\n"
      "0 key A\n"
      "0.5 key Ctrl+Home   # a trailing comment\n"
      "0.5 key #\n"
      "1 text Hello # world\n"
      "1.25 mouse 100 -3\n"
      "2 press left\n"
      "2 release right\n"
      "2 click right\n"
      "3 snapshot menu-1.a\n"
      "   4 quit\n");
  ASSERT_EQ(ev.size(), 10u);
  EXPECT_EQ(ev[0].kind, Kind::key);
  EXPECT_EQ(ev[0].key, *pc::keyFromName("A"));
  EXPECT_EQ(ev[0].line, 3);
  EXPECT_EQ(ev[1].key, *pc::keyFromName("Ctrl+Home"));
  EXPECT_DOUBLE_EQ(ev[1].seconds, 0.5);
  EXPECT_EQ(ev[2].key, pc::keyForChar('#'));
  EXPECT_EQ(ev[3].kind, Kind::text);
  EXPECT_EQ(ev[3].text, "Hello");
  EXPECT_EQ(ev[4].kind, Kind::mouse);
  EXPECT_EQ(ev[4].x, 100);
  EXPECT_EQ(ev[4].y, -3);
  EXPECT_EQ(ev[5].kind, Kind::press);
  EXPECT_EQ(ev[5].button, 0);
  EXPECT_EQ(ev[6].kind, Kind::release);
  EXPECT_EQ(ev[6].button, 1);
  EXPECT_EQ(ev[7].kind, Kind::click);
  EXPECT_EQ(ev[8].kind, Kind::snapshot);
  EXPECT_EQ(ev[8].text, "menu-1.a");
  EXPECT_EQ(ev[9].kind, Kind::quit);
  EXPECT_EQ(ev[9].line, 12);
}

TEST(EventFile, TextKeepsInnerBlanksAndHashesInsideWords) {
  auto ev = parse("0 text a  b#c\n");
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].text, "a  b#c");
}

TEST(EventFile, MalformedLinesNameTheFileAndLine) {
  struct Case {
    std::string text;
    const char* message;  // expected start of what()
    const char* mentions;
  };
  const Case cases[] = {
      {"x key A\n", "ev.txt:1: ", "bad time 'x'"},
      {"-1 key A\n", "ev.txt:1: ", "bad time '-1'"},
      {"1e999 key A\n", "ev.txt:1: ", "bad time"},
      {"\n2 key A\n1 key B\n", "ev.txt:3: ", "before the previous"},
      {"1\n", "ev.txt:1: ", "missing verb"},
      {"1 # only a comment\n", "ev.txt:1: ", "missing verb"},
      {"1 jump\n", "ev.txt:1: ", "unknown verb 'jump'"},
      {"1 key\n", "ev.txt:1: ", "missing key name"},
      {"1 key Foo\n", "ev.txt:1: ", "unknown key name 'Foo'"},
      {"1 key A B\n", "ev.txt:1: ", "unexpected 'B'"},
      {"1 text\n", "ev.txt:1: ", "missing string"},
      {"1 mouse 10\n", "ev.txt:1: ", "mouse X Y"},
      {"1 mouse 10 y\n", "ev.txt:1: ", "bad coordinates"},
      {"1 mouse 1.5 2\n", "ev.txt:1: ", "bad coordinates"},
      {"1 press middle\n", "ev.txt:1: ", "unknown button 'middle'"},
      {"1 click\n", "ev.txt:1: ", "left|right"},
      {"1 snapshot\n", "ev.txt:1: ", "snapshot NAME"},
      {"1 snapshot ../etc/x\n", "ev.txt:1: ", "bad name"},
      {"1 snapshot .hidden\n", "ev.txt:1: ", "bad name"},
      {"1 quit now\n", "ev.txt:1: ", "quit"},
      {std::string("\x00\xff key A\n", 9), "ev.txt:1: ", "bad time '\\x00\\xFF'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parse(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const pc::headless::EventError& e) {
      std::string what = e.what();
      EXPECT_EQ(what.rfind(c.message, 0), 0u) << what;
      EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
  }
}

TEST(EventFile, ArbitraryBytesGiveEventsOrAnEventErrorNeverACrash) {
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 24;
  };
  const std::string pieces[] = {"0 ",        "1.5 ", "key ", "text ", "mouse ", "click ",
                                "snapshot ", "quit", "#",    " ",     "\t",     "\n",
                                "Enter",     "left", "-",    "9e9",   "x"};
  for (int round = 0; round < 500; ++round) {
    std::string text;
    for (int k = 0; k < 12; ++k) {
      if (next() % 3 == 0) {
        text += static_cast<char>(next());
      } else {
        text += pieces[next() % std::size(pieces)];
      }
    }
    try {
      parse(text);
    } catch (const pc::headless::EventError& e) {
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
    std::vector<std::string> args;
    std::istringstream words(text);
    for (std::string w; words >> w;) args.push_back("--" + w);
    try {
      pc::host::parseHostOptions(args);
    } catch (const pc::host::UsageError&) {
    }
  }
}

// ---- the shared command line ---------------------------------------------------------------

TEST(CommandLine, HostOptionsComeFirstAndTheRestIsTheCommandTail) {
  struct Case {
    std::vector<std::string> args;
    const char* tail;
  };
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
  auto cl = pc::host::parseHostOptions({"--display=headless", "--machine", "adapter=ega",
                                        "--machine", "mouse=no", "--speed", "30", "--until", "2.5",
                                        "--scale", "3", "--fullscreen"});
  EXPECT_EQ(cl.display, "headless");
  EXPECT_EQ(cl.profile.adapter, pc::Adapter::ega);
  EXPECT_FALSE(cl.profile.mouse);
  EXPECT_TRUE(cl.mouseGiven);
  EXPECT_EQ(cl.passesPerSecond, 30);
  EXPECT_EQ(cl.untilSeconds, 2.5);
  EXPECT_EQ(cl.scale, 3);
  EXPECT_TRUE(cl.fullscreen);
  EXPECT_EQ(pc::host::parseHostOptions({"--speed", "max"}).passesPerSecond, 0);
  EXPECT_FALSE(pc::host::parseHostOptions({"--machine", "adapter=cga"}).mouseGiven);
}

TEST(CommandLine, ChoosesTheHostAndFallsBackOnlyWhenNoneWasAsked) {
  struct Case {
    std::vector<std::string> args;
    bool window, terminal;
    const char* chosen;
  };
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
  EXPECT_THROW(
      pc::host::chooseDisplay(
          pc::host::parseHostOptions({"--display", "window", "--snapshots", "d"}), true, true),
      pc::host::UsageError);
  EXPECT_EQ(pc::host::fallbackDisplay("window", true), "terminal");
  EXPECT_EQ(pc::host::fallbackDisplay("window", false), "");
  EXPECT_EQ(pc::host::fallbackDisplay("terminal", true), "");
}

TEST(CommandLine, BadOptionsGiveOneLineAndExitCode2WithoutRunning) {
  support::TempDir dir;
  dir.write("bad.ev", "0 key A\n1 fly away\n");
  dir.write("afile", "");
  dir.write("keys.ev", "0 key A\n1 key Esc\n");
  dir.write("long.ev",
            "1 snapshot " + std::string(251, 'n') + "\n2 snapshot " + std::string(250, 'n') + "\n");
  struct Case {
    std::vector<std::string> args;
    std::string mentions;
  };
  const std::string bad = (dir / "bad.ev").string();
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
    SCOPED_TRACE(c.args.front());
    bool ran = false;
    auto r = support::runCli(c.args, [&](pc::Pc&) { ran = true; });
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(ran);
    EXPECT_EQ(r.out, "");
    ASSERT_EQ(lines(r.err).size(), 1u) << r.err;
    EXPECT_EQ(r.err.rfind("testprog: ", 0), 0u) << r.err;
    for (std::size_t i = 0; i + 1 < r.err.size(); ++i) {
      const auto u = static_cast<unsigned char>(r.err[i]);
      EXPECT_TRUE(u >= 32 && u != 127 && !(u == 0xC2 && (r.err[i + 1] & 0xE0) == 0x80) &&
                  !(u >= 0x80 && u < 0xC0 && (i == 0 || (r.err[i - 1] & 0x80) == 0)))
          << "raw byte " << int{u} << " in " << r.err;
    }
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
  }
  EXPECT_EQ(support::runCli({"--bogus"}, waitForever).err, "testprog: unknown option --bogus\n");
}

TEST(CommandLine, HelpAndVersion) {
  auto v = support::runCli({"--version", "--bogus"}, waitForever);
  EXPECT_EQ(v.exitCode, 0);
  // The program's own version, then the package's, from project(... VERSION).
  EXPECT_EQ(v.out, std::string("testprog 9.9 (Brakemoor ") + brakemoor::kPackageVersion + ")\n");
  EXPECT_EQ(v.err, "");

  auto h = support::runCli({"--help"}, waitForever);
  EXPECT_EQ(h.exitCode, 0);
  EXPECT_EQ(h.out.rfind("Usage: testprog [HOST OPTIONS] [--] [COMMAND TAIL]\n", 0), 0u);
  for (const char* option :
       {"--display", "--machine", "--time", "--date", "--speed", "--events", "--snapshots",
        "--until", "--tones", "--fullscreen", "--scale", "--kiosk", "--help", "--version",
        "brakemoor.conf", "BRAKEMOOR_CONFIG", "XDG_CONFIG_HOME"}) {
    EXPECT_NE(h.out.find(option), std::string::npos) << option;
  }
}

TEST(CommandLine, ExitCodesOfAHeadlessRun) {
  const std::vector<std::string> args{"--display", "headless", "--until", "1"};
  EXPECT_EQ(support::runCli(args, waitForever).exitCode, 124);
  EXPECT_EQ(support::runCli(args, [](pc::Pc& p) { p.exit(3); }).exitCode, 3);
  EXPECT_EQ(support::runCli(args, [](pc::Pc&) {}).exitCode, 0);

  auto boom = support::runCli(args, [](pc::Pc&) { throw std::runtime_error("boom"); });
  EXPECT_EQ(boom.exitCode, 70);
  EXPECT_EQ(boom.err, "testprog: internal error: boom\n");
  auto dos = support::runCli(args, [](pc::Pc&) { throw pc::DosError(53); });
  EXPECT_EQ(dos.exitCode, 70);
  EXPECT_EQ(lines(dos.err).size(), 1u);
  auto odd = support::runCli(args, [](pc::Pc&) { throw 42; });
  EXPECT_EQ(odd.exitCode, 70);
  EXPECT_EQ(lines(odd.err).size(), 1u);
}

TEST(CommandLine, HeadlessOptionsSelectTheHeadlessHostAndReachThePc) {
  support::TempDir dir;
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
                             for (;;) keys += p.inkey();
                           });
  EXPECT_EQ(r.exitCode, 0);  // the quit event
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(tail, "A B");
  EXPECT_EQ(profile.adapter, pc::Adapter::cga);
  EXPECT_TRUE(profile.mouse);  // the headless host can move the pointer
  EXPECT_NEAR(startTimer, 86399, 0.1);
  EXPECT_EQ(keys, "x");
}

TEST(CommandLine, AnOutputFileThatCannotBeWrittenGives70HoweverTheRunEnds) {
  support::TempDir dir;
  std::filesystem::create_directories(dir / "shots" / "s.txt");  // a folder where a file goes
  dir.write("shot.ev", "0.5 snapshot s\n");
  auto beeper = [](pc::Pc& p) {
    p.beep();
    for (;;) p.inkey();
  };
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
    const bool programEnds = args[1] == "100";
    auto r = support::runCli(args, programEnds ? pc::host::ProgramMain([](pc::Pc& p) { p.beep(); })
                                               : pc::host::ProgramMain(beeper));
    EXPECT_EQ(r.exitCode, 70) << c.what;
    ASSERT_EQ(lines(r.err).size(), 1u) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << c.what << ": " << r.err;
  }
}

// ---- the settings file -----------------------------------------------------------------------

pc::host::Settings settingsOf(const std::string& text) {
  std::istringstream in(text);
  return pc::host::parseSettings(in, "brakemoor.conf");
}

TEST(SettingsFile, ReadsEveryKeyWithCommentsAndBlankLines) {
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
  EXPECT_EQ(s.machine, "adapter=ega, printer=lpr");
  EXPECT_EQ(s.kiosk, false);
  EXPECT_TRUE(settingsOf("scale = fit\n").scaleFit);
  EXPECT_EQ(settingsOf("speed = 30\nspeed = 20\n").passesPerSecond, 20);  // the last one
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
  EXPECT_TRUE(none.mouseGiven);
  EXPECT_FALSE(none.profile.mouse);

  const auto given =
      filled({"--display", "window", "--scale", "fit", "--fullscreen=no", "--speed", "max",
              "--kiosk=no", "--machine", "adapter=cga", "--machine", "mouse=yes"});
  EXPECT_EQ(given.display, "window");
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
  std::map<std::string, std::string> vars;
  auto env = [&](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
  // The files in the order they are read (each over the ones before it).
  auto where = [&](const std::vector<std::string>& args) {
    bool named = false;
    std::string files;
    for (const auto& file : pc::host::settingsFiles(pc::host::parseHostOptions(args), env, named))
      files += (files.empty() ? "" : " ") + file.string();
    return files.empty() ? std::string("none") : files + (named ? " (named)" : "");
  };
  EXPECT_EQ(where({}), "/etc/xdg/brakemoor.conf");  // no HOME: the site's alone
  vars["HOME"] = "/home/visitor";
  EXPECT_EQ(where({}), "/etc/xdg/brakemoor.conf /home/visitor/.config/brakemoor.conf");
  vars["XDG_CONFIG_HOME"] = "relative/ignored";
  vars["XDG_CONFIG_DIRS"] = "/srv/lab:relative:/etc/museum";
  EXPECT_EQ(where({}),
            "/etc/museum/brakemoor.conf /srv/lab/brakemoor.conf "
            "/home/visitor/.config/brakemoor.conf");
  vars["XDG_CONFIG_HOME"] = "/etc/xdg-visitor";
  vars["XDG_CONFIG_DIRS"] = "";
  EXPECT_EQ(where({"--display", "window"}),
            "/etc/xdg/brakemoor.conf /etc/xdg-visitor/brakemoor.conf");
  EXPECT_EQ(where({"--display", "headless"}), "none");
  EXPECT_EQ(where({"--until", "3"}), "none");
  vars["BRAKEMOOR_CONFIG"] = "/srv/exhibit.conf";
  EXPECT_EQ(where({"--until", "3"}), "/srv/exhibit.conf (named)");
  EXPECT_EQ(where({}), "/srv/exhibit.conf (named)");
  vars["BRAKEMOOR_CONFIG"] = "none";
  EXPECT_EQ(where({}), "none");
}

TEST(SettingsFile, TheUsersFileGoesOverTheSitesKeyByKey) {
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
  dir.write("brakemoor.conf", "machine = adapter=cga, display=mono\nspeed = 30\n");
  const std::string conf = (dir / "brakemoor.conf").string();
  pc::Profile profile;
  double speed = 0;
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
    auto r = support::runCli({"--display", "headless"}, [&](pc::Pc&) { ran = true; });
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_FALSE(ran);
    EXPECT_EQ(r.err, "testprog: " + (dir / "bad.conf").string() +
                         ":2: bad value 'huge' for scale (a whole number from 1 to 16, or fit)\n");
  });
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
  if (!std::filesystem::exists(exe)) return std::nullopt;
  support::TempDir dir;
  const std::string command = "cd '" + dir.path().string() + "' && " + environment + " '" +
                              exe.string() + "' " + args + " >out.txt 2>err.txt </dev/null";
  int status = std::system(command.c_str());
  Execution e;
  e.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  e.out = dir.read("out.txt");
  e.err = dir.read("err.txt");
  return e;
}

TEST(Programs, EveryProgramSharesTheCommandLine) {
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
    EXPECT_TRUE(std::regex_match(version->out, std::regex(name + " [0-9]+\\.[0-9]+ \\(Brakemoor " +
                                                          brakemoor::kPackageVersion + "\\)\n")))
        << version->out;
    // A text that cannot be written (a full disk) is a failure, said on standard error.
    for (const std::string option : {"--version", "--help"}) {
      support::TempDir dir;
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
    auto r = execute(name, "", environment);
    if (!r) continue;
    any = true;
    EXPECT_EQ(r->exitCode, 2);
    EXPECT_EQ(lines(r->err).size(), 1u) << r->err;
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
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  dir.write("big.conf", std::string(64 * 1024 + 1, '#'));
  dir.write("big.ev", std::string((8u << 20) + 1, '#'));
  const std::string d = dir.path().string() + "/";
#if defined(__SANITIZE_ADDRESS__)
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
    auto r = execute("zantrell", "--display headless --until 1 " + c.args,
                     "env " + c.environment + " " + limits);
    if (!r) GTEST_SKIP() << "the programs are not built";
    EXPECT_EQ(r->exitCode, 2);
    EXPECT_EQ(lines(r->err).size(), 1u) << r->err;
    EXPECT_NE(r->err.find(c.mentions), std::string::npos) << r->err;
  }
}

// ---- the headless clock and input ----------------------------------------------------------

TEST(HeadlessHost, UntilEndsALongWaitExactlyAtTheLimit) {
  support::HeadlessRun run;
  run.until = 5;
  EXPECT_EQ(run.run([](pc::Pc& p) { p.sleepSeconds(1000); }), 124);
  EXPECT_DOUBLE_EQ(run.endSeconds(), 5.0);
}

TEST(HeadlessHost, KeysArriveAtTheirTimeAndOverflowTheRingAsOnThePc) {
  support::HeadlessRun run;
  run.key(2.0, "Enter").type(3.0, "ABCDEFGHIJKLMNOPQRST").quit(4.0);
  double enterSeconds = -1;
  std::string typed;
  run.run([&](pc::Pc& p) {
    while (p.inkey() != "\r") {
    }
    enterSeconds = p.hostNow();
    p.sleepSeconds(1.5);
    for (std::string k = p.inkey(); !k.empty(); k = p.inkey()) typed += k;
    for (;;) p.inkey();
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_GE(enterSeconds, 2.0);
  EXPECT_LT(enterSeconds, 2.01);
  EXPECT_EQ(typed, "ABCDEFGHIJKLMNO");  // 15 keys wait; the rest were lost
}

TEST(HeadlessHost, MouseEventsReachTheDriver) {
  support::HeadlessRun run;
  run.mouse(1.0, 320, 100).click(1.0).click(1.5).mouse(1.5, 330, 116).quit(3.0);
  pc::MouseState pos;
  pc::MousePresses presses;
  run.run([&](pc::Pc& p) {
    p.mouseReset();
    p.sleepSeconds(2.0);
    pos = p.mousePosition();
    presses = p.mousePresses(0);
    for (;;) p.inkey();
  });
  EXPECT_EQ(pos.x, 328);  // in text modes the driver reports the corner of the cell
  EXPECT_EQ(pos.y, 112);
  EXPECT_EQ(pos.buttons, 0);
  EXPECT_EQ(presses.count, 2);
}

TEST(HeadlessHost, CallbacksRunInTimeOrderAfterEventsOfTheSameTime) {
  support::HeadlessRun run;
  std::string seen;
  run.at(1.0, [&](pc::Pc& p) { seen += "cb1:" + p.inkey() + ";"; });
  run.key(1.0, "Q");
  run.at(0.5, [&](pc::Pc&) { seen += "cb0;"; });
  run.at(1.5, [&](pc::Pc& p) {
    support::pushKey(p, "F1");
    support::pushText(p, "ok");
    seen += "cb2:" + std::to_string(p.keysWaiting()) + ";";
  });
  run.quit(2.0);
  run.run(waitForever);
  EXPECT_EQ(seen, "cb0;cb1:Q;cb2:3;");
}

TEST(HeadlessHost, TonesLogTheNotesPlayedWithTheirStartTimes) {
  pc::Note n;
  n.startSeconds = 1.23456;
  n.frequencyHz = 800;
  n.ticks = 4.5;
  EXPECT_EQ(pc::headless::toneLine(n), "1.2346 800 4.5");

  support::HeadlessRun run;
  run.tones = true;
  run.quit(5);
  run.run([](pc::Pc& p) {
    p.sleepSeconds(1);
    p.sound(440, 2);
    p.sound(880, 0.5);
    p.sleepSeconds(1);
    p.sound(1000, 18.2);
    p.sound(2000, 1);  // never heard: silenced while the 1000 Hz note plays
    p.sleepSeconds(0.5);
    p.silence();
    for (;;) p.inkey();
  });
  auto log = lines(run.dir.read("tones.txt"));
  ASSERT_EQ(log.size(), 3u);
  double first = std::stod(log[0]);
  double second = std::stod(log[1]);
  EXPECT_NEAR(first, 1.0, 0.01);
  EXPECT_NEAR(second - first, 2 * pc::kTickSeconds, 1e-3);
  EXPECT_EQ(log[0].substr(log[0].find(' ')), " 440 2");
  EXPECT_EQ(log[1].substr(log[1].find(' ')), " 880 0.5");
  EXPECT_EQ(log[2].substr(log[2].find(' ')), " 1000 18.2");
}

// ---- snapshots -----------------------------------------------------------------------------

TEST(Snapshot, TextScreenGivesTextAttributesPictureAndFacts) {
  support::HeadlessRun run;
  run.snapshot(1.0, "text").quit(2.0);
  run.run([](pc::Pc& p) {
    pc::Video& v = p.video();
    v.color(14, 1);
    v.cls();
    v.printAt(2, 3, "Hi");
    v.color(7 + 16, 0);
    v.printAt(24, 80, std::string(1, char(201)));  // a box corner in the last column
    v.locate(5, 9);
    v.setCursorVisible(true);
    for (;;) p.inkey();
  });
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const pc::Video& v = run.pc().video();

  auto text = lines(run.dir.read("text.txt"));
  ASSERT_EQ(text.size(), 25u);
  EXPECT_EQ(text[1], "  Hi" + std::string(76, ' '));
  EXPECT_EQ(text[23], std::string(79, ' ') + "\u2554");
  EXPECT_EQ(text[0], std::string(80, ' '));

  auto attr = lines(run.dir.read("text.attr"));
  ASSERT_EQ(attr.size(), 25u);
  EXPECT_EQ(attr[1].size(), 160u);
  EXPECT_EQ(attr[1].substr(0, 8), "1E1E1E1E");
  EXPECT_EQ(attr[23].substr(156), "1E87");  // blink in bit 7

  EXPECT_EQ(run.dir.read("text.json"),
            "{\n  \"mode\": 0,\n  \"columns\": 80,\n  \"rows\": 25,\n  \"width\": " +
                std::to_string(v.info().width) +
                ",\n  \"height\": " + std::to_string(v.info().height) +
                ",\n  \"page\": 0,\n  \"border\": 0,\n"
                "  \"cursor\": {\"row\": 5, \"column\": 9, \"visible\": true}\n}\n");

  auto png = support::readPng(run.dir / "text.png");
  EXPECT_TRUE(png.indexed);
  EXPECT_EQ(png.bitDepth, 8);
  ASSERT_EQ(png.width, v.info().width);
  ASSERT_EQ(png.height, v.info().height);
  ASSERT_GE(png.palette.size(), 16u);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(png.palette[static_cast<std::size_t>(i)], pc::HostPort::colourOf(v, i));
  // The cell of "H" (row 2, column 3) holds yellow glyph pixels on blue, nothing else.
  const int cw = v.info().cellWidth, ch = v.info().cellHeight;
  int yellow = 0, other = 0;
  for (int y = ch; y < 2 * ch; ++y) {
    for (int x = 2 * cw; x < 3 * cw; ++x) {
      int i = png.at(x, y);
      if (i == 14)
        ++yellow;
      else if (i != 1)
        ++other;
    }
  }
  EXPECT_GT(yellow, 4);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(png.at(0, 0), 1);  // cleared to the blue background
}

TEST(Snapshot, FortyColumnTextShowsTheVisiblePage) {
  support::HeadlessRun run;
  run.snapshot(1.0, "w").quit(2.0);
  run.run([](pc::Pc& p) {
    pc::Video& v = p.video();
    v.setWidth(40);
    v.setPages(1, 1);
    v.printAt(1, 39, "P1");
    v.setPages(0, 1);  // written to page 0, still showing page 1
    v.printAt(1, 1, "P0");
    for (;;) p.inkey();
  });
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  auto text = lines(run.dir.read("w.txt"));
  ASSERT_EQ(text.size(), 25u);
  EXPECT_EQ(text[0], std::string(38, ' ') + "P1");
  EXPECT_EQ(lines(run.dir.read("w.attr"))[0].size(), 80u);
  std::string json = run.dir.read("w.json");
  EXPECT_NE(json.find("\"columns\": 40,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"page\": 1,"), std::string::npos) << json;
  auto png = support::readPng(run.dir / "w.png");
  EXPECT_EQ(png.width, run.pc().video().info().width);
}

// One picture per graphics mode of a VGA: the physical size, colour masking, the text grid.
TEST(Snapshot, EveryGraphicsModeOfAVgaGivesItsPixelsAndText) {
  struct Case {
    int mode, width, height, colours, columns, rows;
  };
  const Case cases[] = {
      {1, 320, 200, 4, 40, 25},   {2, 640, 200, 2, 80, 25},  {7, 320, 200, 16, 40, 25},
      {8, 640, 200, 16, 80, 25},  {9, 640, 350, 16, 80, 25}, {11, 640, 480, 2, 80, 30},
      {12, 640, 480, 16, 80, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    support::HeadlessRun run;
    run.machine = "adapter=vga";
    run.snapshot(1.0, "g").quit(2.0);
    int printedIn = -1;
    run.run([&](pc::Pc& p) {
      pc::Video& v = p.video();
      v.setScreen(c.mode);
      v.pset(100, 100, 15);
      v.pset(101, 100, 5);
      v.line(0, c.height - 1, c.width - 1, c.height - 1, 2);
      if (c.mode != 1) v.color(c.colours - 1);
      printedIn = v.foreground();
      v.printAt(2, 1, "M" + std::to_string(c.mode));
      for (;;) p.inkey();
    });
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const int mask = c.colours - 1;

    auto png = support::readPng(run.dir / "g.png");
    ASSERT_EQ(png.width, c.width);
    ASSERT_EQ(png.height, c.height);
    EXPECT_EQ(png.at(100, 100), 15 & mask);
    EXPECT_EQ(png.at(101, 100), 5 & mask);
    EXPECT_EQ(png.at(102, 100), 0);
    EXPECT_EQ(png.at(0, c.height - 1), 2 & mask);
    EXPECT_EQ(png.at(c.width - 1, c.height - 1), 2 & mask);
    EXPECT_EQ(png.at(0, c.height - 2), 0);
    const pc::Video& v = run.pc().video();
    ASSERT_GE(png.palette.size(), static_cast<std::size_t>(c.colours));
    for (int i = 0; i < c.colours; ++i) {
      EXPECT_EQ(png.palette[static_cast<std::size_t>(i)], pc::HostPort::colourOf(v, i)) << i;
    }
    // The glyphs of "M.." sit in row 2 in the colour they were printed in.
    const int cw = v.info().cellWidth, ch = v.info().cellHeight;
    int lit = 0, wrong = 0;
    for (int y = ch; y < 2 * ch; ++y) {
      for (int x = 0; x < cw; ++x) {
        int i = png.at(x, y);
        if (i == (printedIn & mask))
          ++lit;
        else if (i != 0)
          ++wrong;
      }
    }
    EXPECT_GT(lit, 4);
    EXPECT_EQ(wrong, 0);

    auto text = lines(run.dir.read("g.txt"));
    ASSERT_EQ(text.size(), static_cast<std::size_t>(c.rows));
    std::string label = "M" + std::to_string(c.mode);
    EXPECT_EQ(text[1],
              label + std::string(static_cast<std::size_t>(c.columns) - label.size(), ' '));
    EXPECT_EQ(text[0], std::string(static_cast<std::size_t>(c.columns), ' '));
    auto attr = lines(run.dir.read("g.attr"));
    ASSERT_EQ(attr.size(), static_cast<std::size_t>(c.rows));
    char expected[3];
    std::snprintf(expected, sizeof expected, "%02X", printedIn & 0xFF);
    EXPECT_EQ(attr[1].substr(0, 2), expected);
    EXPECT_EQ(attr[1].size(), static_cast<std::size_t>(2 * c.columns));

    std::string json = run.dir.read("g.json");
    EXPECT_NE(json.find("\"mode\": " + std::to_string(c.mode) + ","), std::string::npos) << json;
    EXPECT_NE(json.find("\"width\": " + std::to_string(c.width) + ","), std::string::npos);
    EXPECT_NE(json.find("\"height\": " + std::to_string(c.height) + ","), std::string::npos);
    EXPECT_NE(json.find("\"columns\": " + std::to_string(c.columns) + ","), std::string::npos);
    EXPECT_NE(json.find("\"rows\": " + std::to_string(c.rows) + ","), std::string::npos);
  }
}

TEST(Snapshot, PaletteShowsWhatThePersonSeesWhileIndicesStayColourNumbers) {
  support::HeadlessRun run;
  run.snapshot(1.0, "p").quit(2.0);
  run.run([](pc::Pc& p) {
    p.video().setScreen(12);
    p.video().fillPixels(0, 0, 639, 479, 1);
    p.video().palette(1, 4);  // colour 1 now looks red
    for (;;) p.inkey();
  });
  auto png = support::readPng(run.dir / "p.png");
  EXPECT_EQ(png.at(320, 240), 1);
  EXPECT_EQ(png.palette.at(1), pc::HostPort::colourOf(run.pc().video(), 1));
  EXPECT_GT(png.palette.at(1).r, png.palette.at(1).b);
}

TEST(Snapshot, TheSameEventsTwiceGiveByteIdenticalFiles) {
  const std::string events = "0.3 text 12\n0.7 key Up\n0.9 snapshot a\n1.4 snapshot b\n2 quit\n";
  auto program = [](pc::Pc& p) {
    p.video().setScreen(9);
    for (int pass = 0;; ++pass) {
      std::string k = p.inkey();
      int t = static_cast<int>(p.timer() * 100) % 640;
      p.video().line(t, 0, 639 - t, 349, (pass % 15) + 1);
      if (k.size() == 1) p.video().print(k);
      p.pacer().pass();
    }
  };
  support::HeadlessRun first, second;
  first.events = second.events = events;
  first.run(program);
  second.run(program);
  for (const char* name : {"a.txt", "a.attr", "a.png", "a.json", "b.png", "b.txt"}) {
    SCOPED_TRACE(name);
    std::string bytes = first.dir.read(name);
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes, second.dir.read(name));
  }
  EXPECT_NE(first.dir.read("a.png"), first.dir.read("b.png"));
}

TEST(Snapshot, AFolderThatCannotBeWrittenEndsTheRunWithItsReason) {
  support::TempDir dir;
  dir.write("blocker", "");
  pc::headless::HeadlessOptions ho;
  std::istringstream in("0.5 snapshot s\n");
  ho.events = pc::headless::parseEvents(in, "ev");
  ho.snapshotDirectory = dir / "blocker";
  pc::headless::HeadlessHost host(std::move(ho));
  pc::PcOptions po;
  po.currentDirectory = dir.path();
  int code = pc::host::runOnHost(host, po, {"t", "1", "", ""}, waitForever, std::cerr);
  EXPECT_EQ(code, 70);
  EXPECT_NE(host.failure().find("blocker"), std::string::npos) << host.failure();
  EXPECT_THROW(pc::headless::writeSnapshot(pc::Video(pc::Profile{}), dir.path(), "../x"),
               std::runtime_error);
}

}  // namespace
