// SPDX-License-Identifier: MIT
// The start script with stand-in programs that end as a test tells them to: faults, --kiosk,
// signals, the settings it takes, and which program an entry runs (one table, three askers).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "brakemoor_version.h"
#include "launcher/document.h"
#include "launcher/machine.h"
#include "launcher/menu_file.h"
#include "launcher/package_rules.h"
#include "tests/launcher/package_fixture.h"
#include "tests/support/headless_run.h"

namespace {

using namespace package_test;

// ---- faults, and --kiosk, with stand-in programs -----------------------------------------

// Each stand-in logs its name and arguments, notes whether BRAKEMOOR_SESSION names a file,
// notes when it started (milliseconds, in starts.NAME), keeps the README.TXT of its folder (as
// readme.N), and ends as its line in ends.NAME says
// for its n-th run: a number is its exit code, "signal" kills it, "refuse" is a refused
// command line, "long N" ends with N after 0.7 s, "hang" waits (with the file hanging made) until
// TERM, INT or HUP, notes which in signals and ends with 7; no line is exit code 0. The start
// script's questions
// (--setting, --entry) go to the build's launcher, unlogged.
const std::string kStandIn = R"(#!/bin/sh
case $1 in --setting | --entry) exec )" +
                             (kBinary / "programs/launcher").string() + R"( "$@" ;; esac
dir=$(dirname "$0")
name=$(basename "$0")
n=$(($(cat "$dir/count.$name" 2>/dev/null || echo 0) + 1))
echo "$n" > "$dir/count.$name"
echo $(($(date +%s%N) / 1000000)) >> "$dir/starts.$name"
{ printf '%s' "$name"; for a in "$@"; do printf ' %s' "$a"; done; echo; } >> "$dir/log"
if [ -f "$BRAKEMOOR_SESSION" ]; then echo "$BRAKEMOOR_SESSION" >> "$dir/sessions"; fi
[ -f README.TXT ] && cp README.TXT "$dir/readme.$n"
end=$(sed -n "${n}p" "$dir/ends.$name" 2>/dev/null)
case $end in
  signal) kill -KILL $$ ;;
  long\ *) sleep 0.7; exit "${end#long }" ;;
  hang)
    for s in TERM INT HUP; do trap "echo $s >> '$dir/signals'; kill \$! 2>/dev/null; exit 7" "$s"; done
    : > "$dir/hanging"
    sleep 30 & wait ;;
  refuse) echo "$name: unknown option --bogus" >&2; exit 2 ;;
  '') exit 0 ;;
  *) exit "$end" ;;
esac
)";

struct FaultCase {
  const char* what;
  std::string options;   // of brakemoor
  std::string settings;  // brakemoor.conf; "" for none
  bool namedSettings;    // the settings file is named by BRAKEMOOR_CONFIG (else it is found
                         // in XDG_CONFIG_HOME)
  std::map<std::string, std::string> ends;  // program -> its ends, one a line
  std::vector<std::string> log;             // the programs started, with their arguments
  int code;
  std::string message;  // a part of standard error; "" for no message of the script
};

TEST(StartScriptFaults, KioskStartsThePackageAgainAfterAFaultAndOnlyThen) {
  const std::vector<FaultCase> cases = {
      {"a program killed by a signal, in a kiosk",
       "--kiosk",
       "",
       false,
       {{"launcher", "1\n0\n"}, {"zantrell", "signal\n"}},
       {"launcher --kiosk", "zantrell --kiosk", "launcher --kiosk"},
       0,
       "brakemoor: zantrell was ended by signal 9; starting the package again"},
      {"an internal error of a program, in a kiosk",
       "--kiosk",
       "",
       false,
       {{"launcher", "2\n0\n"}, {"mirbolt", "70\n"}},
       {"launcher --kiosk", "mirbolt --kiosk", "launcher --kiosk"},
       0,
       "brakemoor: mirbolt ended with exit status 70; starting the package again"},
      {"a program that ends well, in a kiosk",
       "--kiosk",
       "",
       false,
       {{"launcher", "3\n0\n"}},
       {"launcher --kiosk", "fenwire --kiosk", "launcher --kiosk R"},
       0,
       ""},
      {"a program killed by a signal, without --kiosk",
       "",
       "",
       false,
       {{"launcher", "1\n0\n"}, {"zantrell", "signal\n"}},
       {"launcher", "zantrell", "launcher R"},
       0,
       ""},
      {"kiosk = yes in the settings file",
       "",
       "# an exhibit\n  KIOSK = yes  # all day\n",
       false,
       {{"launcher", "1\n0\n"}, {"zantrell", "70\n"}},
       {"launcher", "zantrell", "launcher"},
       0,
       "starting the package again"},
      {"kiosk = no in the settings file",
       "",
       "kiosk = no\n",
       false,
       {{"launcher", "1\n0\n"}, {"zantrell", "70\n"}},
       {"launcher", "zantrell", "launcher R"},
       0,
       ""},
      {"an internal error of the launcher, in a kiosk",
       "--kiosk",
       "",
       false,
       {{"launcher", "70\n0\n"}},
       {"launcher --kiosk", "launcher --kiosk"},
       0,
       "brakemoor: the launcher ended with exit status 70; starting the package again"},
      {"the launcher killed by a signal, in a kiosk",
       "--kiosk",
       "",
       false,
       {{"launcher", "signal\n0\n"}},
       {"launcher --kiosk", "launcher --kiosk"},
       0,
       "brakemoor: the launcher was ended by signal 9"},
      {"an internal error of the launcher, without --kiosk",
       "",
       "",
       false,
       {{"launcher", "70\n"}},
       {"launcher"},
       70,
       ""},
      {"a refused command line, in a kiosk",
       "--kiosk",
       "",
       false,
       {{"launcher", "refuse\n"}},
       {"launcher --kiosk"},
       2,
       "launcher: unknown option --bogus"},
      {"entry 2, which is no refusal",
       "",
       "",
       false,
       {{"launcher", "2\n0\n"}},
       {"launcher", "mirbolt", "launcher R"},
       0,
       ""},
      {"--kiosk=no over kiosk = yes",
       "--kiosk=no",
       "kiosk = yes\n",
       false,
       {{"launcher", "1\n0\n"}, {"zantrell", "70\n"}},
       {"launcher --kiosk=no", "zantrell --kiosk=no", "launcher --kiosk=no R"},
       0,
       ""},
      {"a headless run, which reads no settings file of its own accord",
       "--display headless",
       "kiosk = yes\n",
       false,
       {{"launcher", "1\n0\n"}, {"zantrell", "70\n"}},
       {"launcher --display headless", "zantrell --display headless",
        "launcher --display headless R"},
       0,
       ""},
      {"a headless run with the settings file named by BRAKEMOOR_CONFIG",
       "--display headless",
       "kiosk = yes\n",
       true,
       {{"launcher", "1\n0\n"}, {"zantrell", "70\n"}},
       {"launcher --display headless", "zantrell --display headless",
        "launcher --display headless"},
       0,
       "starting the package again"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    support::TempDir programs, config, output;
    for (const char* name : {"launcher", "zantrell", "mirbolt", "fenwire"}) {
      programs.write(name, kStandIn);
      fs::permissions(programs / name, fs::perms::owner_all);
    }
    for (const auto& [name, ends] : c.ends) programs.write("ends." + name, ends);
    if (!c.settings.empty()) config.write("brakemoor.conf", c.settings);
    const int code = runShell(
        "cd / && env -u BRAKEMOOR_EVENTS -u BRAKEMOOR_CONFIG BRAKEMOOR_WAIT_DIVISOR=100 " +
        (c.namedSettings ? "BRAKEMOOR_CONFIG=" + quoted(config / "brakemoor.conf")
                         : "XDG_CONFIG_HOME=" + quoted(config.path())) +
        " BRAKEMOOR_PROGRAMS=" + quoted(programs.path()) + " timeout 60 " +
        quoted(kSource / "package/brakemoor") + " " + c.options + " 2> " + quoted(output / "err"));
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(linesOf(programs.read("log")), c.log);
    // (The shell itself may say that a program was killed.)
    const std::string err = output.read("err");
    if (c.message.empty()) {
      EXPECT_EQ(err.find("brakemoor:"), std::string::npos) << err;
    } else {
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    // Every program saw the same session file, and the script removed it at its end.
    const auto sessions = linesOf(programs.read("sessions"));
    EXPECT_EQ(sessions.size(), c.log.size());
    for (const auto& s : sessions) {
      EXPECT_EQ(s, sessions[0]);
      EXPECT_FALSE(fs::exists(s));
    }
  }
}

// The start script with stand-in programs in a folder of their own.
struct StandIns {
  StandIns() {
    for (const char* name : {"launcher", "zantrell", "mirbolt", "fenwire"}) {
      programs.write(name, kStandIn);
      fs::permissions(programs / name, fs::perms::owner_all);
    }
  }
  // The start script's command line: waits divided by 100 (a minute is 0.6 s), no settings
  // but those the test names in `environment`.
  std::string script(const std::string& options, const std::string& environment = "") const {
    return "cd / && exec env --default-signal=INT,QUIT -u BRAKEMOOR_EVENTS -u BRAKEMOOR_CONFIG -u "
           "DISPLAY -u WAYLAND_DISPLAY "
           "BRAKEMOOR_WAIT_DIVISOR=100 XDG_CONFIG_HOME=" +
           quoted(config.path()) + " XDG_CONFIG_DIRS=" + quoted(site.path()) +
           " BRAKEMOOR_PROGRAMS=" + quoted(programs.path()) + " " + environment + " " +
           quoted(kSource / "package/brakemoor") + " " + options;
  }
  std::vector<long long> starts(const std::string& name) const {
    std::vector<long long> times;
    for (const auto& line : linesOf(programs.read("starts." + name)))
      times.push_back(std::stoll(line));
    return times;
  }
  support::TempDir programs, config, site, output;
};

// The waits that the restart messages name, in seconds.
std::vector<int> waitsSaid(const std::string& err) {
  std::vector<int> waits;
  for (const auto& line : linesOf(err)) {
    const auto in = line.find("starting the package again in ");
    if (in != std::string::npos) waits.push_back(std::stoi(line.substr(in + 30)));
  }
  return waits;
}

TEST(StartScriptFaults, AKioskWaitsLongerAfterEachFaultInARowUpToAMinute) {
  StandIns s;
  std::string always;
  for (int i = 0; i < 40; ++i) always += "70\n";
  s.programs.write("ends.launcher", always);
  // Nine starts, with the waits divided by 100 (10, 20, 40, 80, 160, 320, 600, 600 ms in
  // between: 1.8 s), then SIGTERM in the ninth wait.
  const int code = runShell(
      "(" + s.script("--kiosk", "") + " 2> " + quoted(s.output / "err") +
      " & pid=$!; i=0; until [ \"$(cat " + quoted(s.programs / "count.launcher") +
      " 2>/dev/null)\" = 9 ] || [ $i -gt 600 ]; do sleep 0.05; i=$((i+1)); done; sleep 0.3; "
      "kill -TERM $pid; wait $pid)");
  EXPECT_EQ(code, 143);  // stopped while it waited
  const std::vector<int> waits = waitsSaid(s.output.read("err"));
  ASSERT_EQ(waits.size(), 9u) << s.output.read("err");
  const std::vector<long long> starts = s.starts("launcher");
  ASSERT_EQ(starts.size(), waits.size());
  for (std::size_t i = 0; i < waits.size(); ++i) {
    EXPECT_EQ(waits[i], std::min(1 << std::min<std::size_t>(i, 6), 60)) << i;
    if (i + 1 < starts.size()) {
      EXPECT_GE(starts[i + 1] - starts[i], waits[i] * 10) << i;
    }
  }
  EXPECT_NE(s.output.read("err").find(
                "brakemoor: the launcher ended with exit status 70; starting the package again "
                "in 1 s\n"),
            std::string::npos);
}

TEST(StartScriptFaults, ARunThatLastedAMinuteStartsTheWaitsAgainAtOneSecond) {
  StandIns s;
  // Faults in a row; the third run lasts 0.7 s, a minute here; the fifth ends the package.
  s.programs.write("ends.launcher", "70\n70\nlong 70\n70\n0\n");
  EXPECT_EQ(runShell(s.script("--kiosk") + " 2> " + quoted(s.output / "err")), 0);
  EXPECT_EQ(waitsSaid(s.output.read("err")), (std::vector<int>{1, 2, 1, 2}));
}

TEST(StartScriptFaults, TermIntAndHupReachTheRunningProgramAndEndTheScriptWithItsStatus) {
  for (const char* signal : {"TERM", "INT", "HUP"}) {
    SCOPED_TRACE(signal);
    StandIns s;
    s.programs.write("ends.launcher", "1\n0\n");
    s.programs.write("ends.zantrell", "hang\n");
    const auto before = std::chrono::steady_clock::now();
    const int code = runShell("(" + s.script("--kiosk") + " 2> " + quoted(s.output / "err") +
                              " & pid=$!; i=0; until [ -f " + quoted(s.programs / "hanging") +
                              " ] || [ $i -gt 200 ]; do sleep 0.05; i=$((i+1)); done; kill -" +
                              signal + " $pid; wait $pid)");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    EXPECT_EQ(code, 7);  // the program's own status
    EXPECT_EQ(s.programs.read("signals"), std::string(signal) + "\n");
    EXPECT_LT(seconds, 10);  // not the 30 s that the program would have waited
    EXPECT_EQ(linesOf(s.programs.read("log")),
              (std::vector<std::string>{"launcher --kiosk", "zantrell --kiosk"}));
  }
}

TEST(StartScriptFaults, AHangUpEndsThePackageEvenInAKiosk) {
  StandIns s;
  s.programs.write("ends.launcher", "1\n0\n");
  s.programs.write("ends.zantrell", "129\n");
  EXPECT_EQ(runShell(s.script("--kiosk") + " 2> /dev/null"), 129);
  EXPECT_EQ(linesOf(s.programs.read("log")),
            (std::vector<std::string>{"launcher --kiosk", "zantrell --kiosk"}));
}

// The settings as every program reads them: the script asks the launcher, so a byte-order
// mark, CR LF lines and the site's file count for it as for the programs.
TEST(StartScriptFaults, TheScriptTakesTheSettingsAsTheProgramsDo) {
  struct Case {
    const char* what;
    std::string user, site;  // brakemoor.conf of each; "" for none
    bool kiosk;
  };
  const Case cases[] = {
      {"kiosk = yes after a byte-order mark, CR LF lines", "\xEF\xBB\xBFkiosk = yes\r\n", "", true},
      {"the site's kiosk = yes", "", "# the museum\nkiosk = yes\n", true},
      {"the user's kiosk = no over the site's yes", "kiosk = no\n", "kiosk = yes\n", false},
      {"the site's file with the user's other keys", "speed = 30\n", "kiosk = yes\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandIns s;
    s.programs.write("ends.launcher", "1\n0\n");
    s.programs.write("ends.zantrell", "70\n");
    if (!c.user.empty()) s.config.write("brakemoor.conf", c.user);
    if (!c.site.empty()) s.site.write("brakemoor.conf", c.site);
    EXPECT_EQ(runShell(s.script("") + " 2> " + quoted(s.output / "err")), 0);
    EXPECT_EQ(
        linesOf(s.programs.read("log")),
        (std::vector<std::string>{"launcher", "zantrell", c.kiosk ? "launcher" : "launcher R"}))
        << s.output.read("err");
  }
  // A bad line stops the script before any program, with the programs' message, once.
  StandIns s;
  s.site.write("brakemoor.conf", "kiosk = maybe\n");
  EXPECT_EQ(runShell(s.script("--kiosk") + " 2> " + quoted(s.output / "err")), 2);
  EXPECT_EQ(s.programs.read("log"), "");
  EXPECT_EQ(linesOf(s.output.read("err")).size(), 1u) << s.output.read("err");
  EXPECT_NE(s.output.read("err").find("brakemoor.conf:1: bad value 'maybe' for kiosk"),
            std::string::npos);
}

// ---- which program an entry runs: one table, three askers ----------------------------------

// Menus and the entry chosen, with what that entry runs: the program and its command tail
// ("" and a part of the reason when it runs none) and the launcher's tail after it.
struct EntryCase {
  const char* what;
  std::string menu;
  int entry;
  std::string program, tail, again, refusal;
};

const std::vector<EntryCase>& entryCases() {
  static const std::vector<EntryCase> cases = {
      {"the package's menu, entry B", support::readFile(kSource / "package/BRKDRVR.MNU"), 2,
       "mirbolt", "", "R", ""},
      {"the package's menu, its document", support::readFile(kSource / "package/BRKDRVR.MNU"), 4,
       "", "", "R",
       "entry D of BRKDRVR.MNU runs README.TXT, which is not a program of the package"},
      {"an entry past the last", "DOS 2.0\r\nA,ZANTRELL.EXE\r\nB,MIRBOLT.EXE\r\n", 3, "", "", "R",
       "BRKDRVR.MNU has no entry C"},
      {"a command tail, kept as written",
       "DOS 2.0\r\nPendulum,zantrell.exe  {VISITORS}R \r\nSeries,MIRBOLT\r\n", 1, "zantrell",
       "{VISITORS}R", "R", ""},
      {"a tab and .COM", "DOS 2.0\r\nX,\tFenWire.com\t/x\r\nY,MIRBOLT\r\n", 1, "fenwire", "/x", "R",
       ""},
      {"the launcher is no entry's program", "DOS 2.0\r\nMenu,LAUNCHER.EXE\r\nB,MIRBOLT\r\n", 1, "",
       "", "R", "runs LAUNCHER.EXE, which is not a program of the package"},
      {"a path part", "DOS 2.0\r\nP,C:\\BRAKE\\ZANTRELL.EXE\r\nB,MIRBOLT\r\n", 1, "", "", "R",
       "runs C:\\BRAKE\\ZANTRELL.EXE, which is not"},
      {"an LF inside a line", "DOS 2.0\r\nP,ZANTRELL.EXE a\nb\r\nB,MIRBOLT\r\n", 1, "", "", "R",
       "entry A of BRKDRVR.MNU has control characters in its target"},
      {"no target", "DOS 2.0\r\nNothing here\r\nB,MIRBOLT\r\n", 1, "", "", "R",
       "entry A of BRKDRVR.MNU names no program"},
      {"one entry: the start screen after it", "DOS 2.0\r\nChaos,ZANTRELL.EXE\r\n", 1, "zantrell",
       "", "", ""},
      {"one entry before a Ctrl-Z, an empty last line",
       "DOS 2.0\r\nSeries,MIRBOLT.EXE\r\n\r\n\x1aP,ZANTRELL.EXE\r\n", 1, "mirbolt", "", "", ""},
      {"no entry", "DOS 2.0\r\n", 1, "", "", "", "BRKDRVR.MNU has no entry A"},
      {"LF line ends: one line, no entry",
       withLfLineEnds(support::readFile(kSource / "package/BRKDRVR.MNU")), 1, "", "", "",
       "BRKDRVR.MNU has no entry A"},
  };
  return cases;
}

// The runs of the package when the launcher chooses the case's entry and then ends with 0:
// "launcher", the program with its tail, "launcher R" or "launcher".
std::vector<std::string> expectedRuns(const EntryCase& c) {
  std::vector<std::string> runs = {"launcher"};
  if (!c.program.empty()) runs.push_back(c.program + (c.tail.empty() ? "" : " " + c.tail));
  runs.push_back("launcher" + (c.again.empty() ? "" : " " + c.again));
  return runs;
}

TEST(EntryRules, ThePageRunsThePackageByThem) {
  for (const EntryCase& c : entryCases()) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> runs, said;
    int launcherRuns = 0;
    launcher::PackageCalls calls;
    calls.run = [&](const std::string& program, const std::string& tail) {
      runs.push_back(program + (tail.empty() ? "" : " " + tail));
      return program == "launcher" && launcherRuns++ == 0 ? c.entry : 0;
    };
    calls.menu = [&] { return launcher::parseMenuFile(c.menu); };
    calls.say = [&](const std::string& line) { said.push_back(line); };
    EXPECT_EQ(launcher::runPackage(calls), 0);
    EXPECT_EQ(runs, expectedRuns(c));
    if (c.refusal.empty()) {
      EXPECT_TRUE(said.empty());
    } else {
      ASSERT_EQ(said.size(), 1u);
      EXPECT_EQ(said[0].rfind("brakemoor: ", 0), 0u) << said[0];
      EXPECT_NE(said[0].find(c.refusal), std::string::npos) << said[0];
    }
  }
}

TEST(EntryRules, TheLauncherAnswersThem) {
  if (!programsBuilt()) GTEST_SKIP() << "build the four programs first";
  for (const EntryCase& c : entryCases()) {
    SCOPED_TRACE(c.what);
    support::TempDir folder;
    folder.write("brkdrvr.mnu", c.menu);  // found whatever the letter case, as DOS does
    const int code =
        runShell("cd " + quoted(folder.path()) + " && " + quoted(kBinary / "programs/launcher") +
                 " --entry " + std::to_string(c.entry) + " > out 2> err");
    EXPECT_EQ(code, c.program.empty() ? 1 : 0);
    EXPECT_EQ(folder.read("out"), c.program + "\n" + c.tail + "\n" + c.again + "\n");
    if (c.refusal.empty()) {
      EXPECT_EQ(folder.read("err"), "");
    } else {
      const std::string err = folder.read("err");
      EXPECT_EQ(err.rfind("launcher: ", 0), 0u) << err;
      EXPECT_NE(err.find(c.refusal), std::string::npos) << err;
    }
  }
  support::TempDir folder;
  for (const char* bad : {"0", "27", "x", "1.5", ""}) {
    EXPECT_EQ(
        runShell("cd " + quoted(folder.path()) + " && " + quoted(kBinary / "programs/launcher") +
                 " --entry '" + bad + "' > /dev/null 2>&1"),
        2)
        << bad;
  }
}

// The start script, with stand-in programs and the case's menu as a site's own menu file
// (a folder brakemoor in the user's configuration folder).
TEST(EntryRules, TheStartScriptRunsThePackageByThem) {
  if (!programsBuilt()) GTEST_SKIP() << "build the four programs first";
  for (const EntryCase& c : entryCases()) {
    SCOPED_TRACE(c.what);
    support::TempDir programs, config, output;
    for (const char* name : {"launcher", "zantrell", "mirbolt", "fenwire"}) {
      programs.write(name, kStandIn);
      fs::permissions(programs / name, fs::perms::owner_all);
    }
    programs.write("ends.launcher", std::to_string(c.entry) + "\n0\n");
    fs::create_directory(config / "brakemoor");
    std::ofstream(config / "brakemoor/BRKDRVR.MNU", std::ios::binary) << c.menu;
    std::ofstream(config / "brakemoor/README.TXT", std::ios::binary) << "The site's own\r\n";
    const int code = runShell(
        "cd / && env -u BRAKEMOOR_EVENTS -u BRAKEMOOR_CONFIG -u DISPLAY -u WAYLAND_DISPLAY "
        "XDG_CONFIG_HOME=" +
        quoted(config.path()) + " XDG_CONFIG_DIRS=/nonexistent BRAKEMOOR_PROGRAMS=" +
        quoted(programs.path()) + " timeout 60 " + quoted(kSource / "package/brakemoor") + " 2> " +
        quoted(output / "err") + " < /dev/null");
    EXPECT_EQ(code, 0) << output.read("err");
    std::vector<std::string> runs;
    for (std::string line : linesOf(programs.read("log"))) {
      if (const auto dashes = line.find(" -- "); dashes != std::string::npos)
        line.erase(dashes, 3);  // the tail follows a lone --
      runs.push_back(line);
    }
    EXPECT_EQ(runs, expectedRuns(c));
    EXPECT_EQ(programs.read("readme.1"), "The site's own\r\n");  // in place of the package's
    const std::string err = output.read("err");
    if (c.refusal.empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(linesOf(err).size(), 1u) << err;
      EXPECT_EQ(err.rfind("brakemoor: ", 0), 0u) << err;
      EXPECT_NE(err.find(c.refusal), std::string::npos) << err;
    }
  }
}

}  // namespace
