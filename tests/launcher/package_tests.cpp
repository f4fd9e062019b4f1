// The package around the programs: its menu file and README, its manual pages, and the start
// script, run as installed (cmake --install into a temporary prefix), from the source tree as
// build.sh runs it, and with stand-in programs that end as a test tells them to.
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
#include "tests/support/headless_run.h"

namespace {

namespace fs = std::filesystem;
const fs::path kSource = BRAKEMOOR_SOURCE_DIR;
const fs::path kBinary = BRAKEMOOR_BINARY_DIR;

TEST(PackageFiles, MenuListsTheThreeProgramsAndTheReadme) {
  using namespace launcher;
  const MenuTable menu = parseMenuFile(support::readFile(kSource / "package/BRKDRVR.MNU"));
  ASSERT_EQ(menu.entryCount, 4);
  for (int n = 1; n <= 3; ++n) EXPECT_FALSE(isDocumentTarget(menu.entry(n).entryTarget)) << n;
  EXPECT_EQ(menu.entry(4).entryTarget, "README.TXT");
  for (int n = 1; n <= 4; ++n) EXPECT_LE(menu.entry(n).entryWidth, 36) << n;  // half the box
  MachineProfile cga;
  cga.dosVersion = 200;
  cga.memoryKB = 256;
  cga.adapterClass = AdapterClass::cga;
  EXPECT_EQ(failureMask(parseRequirements(menu.requirementLine), cga), 0);
}

TEST(PackageFiles, ReadmePagesAndFitsTheScreens) {
  const std::string bytes = support::readFile(kSource / "package/README.TXT");
  const launcher::DocumentBuffer readme = launcher::parseDocument(bytes);
  EXPECT_GE(readme.lineCount(), 30);
  EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);  // CR LF line ends
  for (int n = 1; n <= readme.lineCount(); ++n) EXPECT_LE(readme.line(n).size(), 76u) << n;
}

int runShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A path as one word of a shell command.
std::string quoted(const fs::path& path) {
  std::string out = "'";
  for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ManualPages, RenderWithoutWarnings) {
  if (runShell("command -v groff > /dev/null 2>&1") != 0) GTEST_SKIP() << "groff is missing";
  support::TempDir out;
  for (const char* page : {"brakemoor", "brakemoor-launcher", "zantrell", "mirbolt", "fenwire"}) {
    const fs::path file = kSource / "package/man" / (std::string(page) + ".6");
    ASSERT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(
        runShell("groff -man -ww -z " + quoted(file) + " > " + quoted(out / "warnings") + " 2>&1"),
        0)
        << page;
    EXPECT_EQ(out.read("warnings"), "") << page;
  }
}

bool programsBuilt() {
  for (const char* program : {"zantrell", "mirbolt", "fenwire", "launcher"}) {
    if (!fs::exists(kBinary / "programs" / program)) return false;
  }
  return true;
}

// What a run of the start script left: its exit code, standard output and standard error.
struct ScriptRun {
  int code = -1;
  std::string out, err;
};

// The package installed into a temporary prefix, with a folder of traps on the PATH: programs
// named as the package's and as common system ones that only leave a mark that they ran.
class InstalledPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!programsBuilt()) GTEST_SKIP() << "build the four programs first";
    ASSERT_EQ(runShell("cmake --install " + quoted(kBinary) + " --prefix " +
                       quoted(prefix_.path()) + " > /dev/null"),
              0);
    for (const char* name :
         {"id", "uname", "UNAME.EXE", "uname.exe", "zantrell", "mirbolt", "fenwire", "launcher"}) {
      traps_.write(name, "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran-$(basename \"$0\")\"\n");
      fs::permissions(traps_ / name, fs::perms::owner_all);
    }
  }

  void writeMenu(const std::string& bytes) const {
    std::ofstream(prefix_ / "share/brakemoor/BRKDRVR.MNU", std::ios::binary) << bytes;
  }

  // Runs the installed start script headless from the root folder; the k-th program it
  // starts gets events[k - 1].
  ScriptRun run(const std::vector<std::string>& events, const std::string& options = "") {
    for (std::size_t k = 0; k < events.size(); ++k)
      events_.write(std::to_string(k + 1) + ".events", events[k]);
    ScriptRun r;
    r.code = runShell(
        "cd / && env -u BRAKEMOOR_PROGRAMS -u BRAKEMOOR_CONFIG BRAKEMOOR_WAIT_DIVISOR=100 PATH=" +
        quoted(traps_.path()) + ":\"$PATH\" BRAKEMOOR_EVENTS=" + quoted(events_.path()) +
        " timeout 120 " + quoted(prefix_ / "bin/brakemoor") + " --display headless --until 60" +
        " --snapshots " + quoted(snapshots_.path()) + " " + options + " > " +
        quoted(output_ / "out") + " 2> " + quoted(output_ / "err"));
    r.out = output_.read("out");
    r.err = output_.read("err");
    return r;
  }

  std::vector<std::string> trapsSprung() const {
    std::vector<std::string> sprung;
    for (const auto& e : fs::directory_iterator(traps_.path())) {
      const std::string name = e.path().filename().string();
      if (name.rfind("ran-", 0) == 0) sprung.push_back(name);
    }
    return sprung;
  }

  std::string screen(const std::string& snapshot) const {
    return snapshots_.read(snapshot + ".txt");
  }

  support::TempDir prefix_, traps_, events_, snapshots_, output_;
};

TEST_F(InstalledPackage, RunsTheChosenProgramAndComesBackToTheMenu) {
  // Run 1, the launcher: the menu, then entry B. Run 2: mirbolt. Run 3: the launcher again,
  // with its menu open at once; Esc to the start screen, Esc to leave.
  const ScriptRun r = run({"0.5 key Enter\n1.0 key b\n", "2 snapshot program\n2.5 quit\n",
                           "0.5 snapshot menu\n1.0 key Esc\n1.5 snapshot start\n2.0 key Esc\n"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_NE(screen("program").find("MIRBOLT"), std::string::npos);
  EXPECT_NE(screen("menu").find("B: Time-series analysis"), std::string::npos);
  EXPECT_NE(screen("start").find("to run program."), std::string::npos);
  EXPECT_NE(screen("start").find("Welcome to the BRAKEMOOR"), std::string::npos);
  EXPECT_TRUE(trapsSprung().empty());
}

// File names given to the installed script are the caller's, and the programs that the
// launcher chooses run in the caller's folder; the launcher reads the package's files.
TEST_F(InstalledPackage, RelativeNamesAreTakenFromTheCallersFolder) {
  support::TempDir caller;
  fs::create_directory(caller / "events");
  caller.write("events/1.events", "0.5 key Enter\n1.0 key a\n");
  caller.write("events/2.events", "1.0 snapshot program\n1.5 key Esc\n");
  caller.write("events/3.events", "0.5 snapshot menu\n1.0 key Esc\n1.5 key Esc\n");
  caller.write("my.conf", "speed = 30\n");
  const int code =
      runShell("cd " + quoted(caller.path()) +
               " && env -u BRAKEMOOR_PROGRAMS PATH=" + quoted(traps_.path()) +
               ":\"$PATH\" BRAKEMOOR_CONFIG=my.conf BRAKEMOOR_EVENTS=events timeout 60 " +
               quoted(prefix_ / "bin/brakemoor") +
               " --display headless --until 30 --snapshots shots --tones=notes.txt 2> " +
               quoted(output_ / "err"));
  EXPECT_EQ(code, 0) << output_.read("err");
  EXPECT_NE(caller.read("shots/program.txt").find("MENU OF ZANTRELL"), std::string::npos);
  EXPECT_NE(caller.read("shots/menu.txt").find("A: Chaotic systems"), std::string::npos);
  EXPECT_TRUE(caller.exists("notes.txt"));
  EXPECT_FALSE(fs::exists(prefix_ / "share/brakemoor/shots"));
  EXPECT_TRUE(trapsSprung().empty());

  // A bad name in the settings file named so is the caller's file that is read.
  caller.write("my.conf", "speed = fast\n");
  EXPECT_EQ(runShell("cd " + quoted(caller.path()) + " && BRAKEMOOR_CONFIG=my.conf " +
                     quoted(prefix_ / "bin/brakemoor") + " --display headless --until 1 2> " +
                     quoted(output_ / "err")),
            2);
  EXPECT_NE(output_.read("err").find((caller / "my.conf").string() + ":1:"), std::string::npos)
      << output_.read("err");
}

// No display and no terminal is a permanent error, in a kiosk too: said once, exit code 2,
// which the exhibit's unit does not retry.
TEST_F(InstalledPackage, NoDisplayEndsAKioskWithTwoAndOneLine) {
  const int code = runShell("cd / && env -u DISPLAY -u WAYLAND_DISPLAY BRAKEMOOR_CONFIG=none " +
                            quoted(prefix_ / "bin/brakemoor") + " --kiosk < /dev/null > " +
                            quoted(output_ / "out") + " 2> " + quoted(output_ / "err"));
  EXPECT_EQ(code, 2);
  EXPECT_EQ(linesOf(output_.read("err")).size(), 1u) << output_.read("err");
  EXPECT_NE(output_.read("err").find("found no display and no terminal"), std::string::npos);
}

TEST_F(InstalledPackage, ARefusedCommandLineIsNotEntryTwoAndItsMessageIsShown) {
  for (const char* options : {"--no-such-option", "--kiosk --no-such-option"}) {
    const ScriptRun r = run({}, options);
    EXPECT_EQ(r.code, 2) << options;
    EXPECT_NE(r.err.find("unknown option --no-such-option"), std::string::npos) << r.err;
    EXPECT_TRUE(trapsSprung().empty()) << options;
  }
}

// Menu files as a person might write them. The visitor chooses entry A (or presses Enter on
// a start screen whose menu chooses entry 1 at once) and, wherever the package comes back,
// presses Esc until it ends.
struct MenuCase {
  const char* what;
  std::string menu;
  std::vector<std::string> events;  // events[k - 1]: the k-th program started
  std::string message;              // the one line on standard error; "" for none
  std::string finalScreen;          // text of the last snapshot, "final"
  std::string programScreen;        // text of the snapshot "program"; "" when none runs
};

const std::string kChooseA = "0.5 key Enter\n1.0 key a\n";
const std::string kEnter = "0.5 key Enter\n";
const std::string kMenuThenOut = "0.5 snapshot final\n1.0 key Esc\n1.5 key Esc\n";
const std::string kStartThenOut = "0.5 snapshot final\n1.0 key Esc\n";
const std::string kProgramThenOut = "1.0 snapshot program\n1.5 key Esc\n";

std::string withLfLineEnds(std::string bytes) {
  std::erase(bytes, '\r');
  return bytes;
}

TEST_F(InstalledPackage, EveryMenuFileLeadsOutWithEscAndRunsOnlyThePackagesPrograms) {
  const std::vector<MenuCase> cases = {
      {"a path to a system program",
       "DOS 2.0\r\nShell,../../../../usr/bin/id -u\r\nPendulum,ZANTRELL.EXE\r\n",
       {kChooseA, kMenuThenOut},
       "entry A of BRKDRVR.MNU runs ../../../../usr/bin/id, which is not a program of the package",
       "B: Pendulum",
       ""},
      {"a system program found on the PATH",
       "DOS 2.0\r\nSystem,UNAME.EXE\r\nPendulum,ZANTRELL.EXE\r\n",
       {kChooseA, kMenuThenOut},
       "entry A of BRKDRVR.MNU runs UNAME.EXE, which is not",
       "B: Pendulum",
       ""},
      {"the package's own program in another folder",
       "DOS 2.0\r\nPendulum,C:\\BRAKE\\ZANTRELL.EXE\r\nSeries,MIRBOLT.EXE\r\n",
       {kChooseA, kMenuThenOut},
       "entry A of BRKDRVR.MNU runs C:\\BRAKE\\ZANTRELL.EXE, which is not",
       "B: Series",
       ""},
      {"an entry with no target",
       "DOS 2.0\r\nNothing here\r\nPendulum,ZANTRELL.EXE\r\n",
       {kChooseA, kMenuThenOut},
       "entry A of BRKDRVR.MNU names no program",
       "B: Pendulum",
       ""},
      {"two entries naming the programs in lower case, with blanks after the name",
       "DOS 2.0\r\nPendulum,zantrell.exe   \r\nSeries,mirbolt\r\n",
       {kChooseA, kProgramThenOut, kMenuThenOut},
       "",
       "B: Series",
       "MENU OF ZANTRELL"},
      {"one entry naming zantrell",
       "DOS 2.0 256K CGA\r\nChaotic systems,ZANTRELL.EXE\r\n",
       {kEnter, kProgramThenOut, kStartThenOut},
       "",
       "to run program.",
       "MENU OF ZANTRELL"},
      {"one entry, an empty line and text after Ctrl-Z",
       "DOS 2.0\r\nSeries,MIRBOLT.EXE\r\n\r\n\x1a"
       "Pendulum,ZANTRELL.EXE\r\n",
       {kEnter, kProgramThenOut, kStartThenOut},
       "",
       "to run program.",
       "MENU OF MIRBOLT"},
      {"one entry whose name is cut by an LF",
       "DOS 2.0\r\nPen\ndulum,FENWIRE.EXE\r\n",
       {kEnter, kProgramThenOut, kStartThenOut},
       "",
       "to run program.",
       "MENU OF FENWIRE"},
      {"no entry",
       "DOS 2.0\r\n",
       {kEnter, kStartThenOut},
       "BRKDRVR.MNU has no entry A",
       "to run program.",
       ""},
      {"the package's menu saved with LF line ends (one line)",
       withLfLineEnds(support::readFile(kSource / "package/BRKDRVR.MNU")),
       {kEnter, kStartThenOut},
       "BRKDRVR.MNU has no entry A",
       "to run program.",
       ""},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(snapshots_.path() / "program.txt");
    writeMenu(c.menu);
    const ScriptRun r = run(c.events);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");  // /usr/bin/id -u would print a number
    EXPECT_TRUE(trapsSprung().empty());
    const auto errors = linesOf(r.err);
    if (c.message.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_EQ(errors.size(), 1u) << r.err;
      const std::string first = errors.empty() ? "" : errors[0];
      EXPECT_EQ(first.rfind("brakemoor: ", 0), 0u) << first;
      EXPECT_NE(first.find(c.message), std::string::npos) << first;
    }
    EXPECT_NE(screen("final").find(c.finalScreen), std::string::npos) << screen("final");
    if (!c.programScreen.empty()) {
      EXPECT_NE(screen("program").find(c.programScreen), std::string::npos);
    }
  }
}

TEST_F(InstalledPackage, AKioskStartsAgainAtTheStartScreenWhenAProgramDoesNotEndWell) {
  // mirbolt (run 2) gets no events and ends by --until, with 124. In a kiosk that is a fault
  // and the package starts again at the start screen, where Esc brings the start screen back
  // and only Ctrl+Home, then Esc ends the package; otherwise the menu comes back.
  for (const bool kiosk : {true, false}) {
    SCOPED_TRACE(kiosk ? "--kiosk" : "no --kiosk");
    const ScriptRun r = run({"0.5 key Enter\n1.0 key b\n", "",
                             kiosk ? "0.5 snapshot final\n1.0 key Esc\n1.5 snapshot again\n"
                                     "2.0 key Ctrl+Home\n2.1 key Esc\n"
                                   : "0.5 snapshot final\n1.0 key Esc\n1.5 key Esc\n"},
                            kiosk ? "--kiosk" : "");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(screen("final").find(kiosk ? "to run program." : "B: Time-series analysis"),
              std::string::npos)
        << screen("final");
    if (kiosk) {
      EXPECT_NE(screen("again").find("to run program."), std::string::npos);
    }
    EXPECT_EQ(r.err, kiosk ? "brakemoor: mirbolt ended with exit status 124; starting the "
                             "package again in 1 s\n"
                           : "");
  }
}

TEST_F(InstalledPackage, InstallsByConventionWithTheVersionInTheManualPages) {
  // The demonstration programs and the start script on the PATH; the launcher, which only the
  // script runs, off it.
  for (const char* program : {"brakemoor", "zantrell", "mirbolt", "fenwire"})
    EXPECT_TRUE(fs::exists(prefix_ / "bin" / program)) << program;
  EXPECT_FALSE(fs::exists(prefix_ / "bin/launcher"));
  EXPECT_TRUE(fs::exists(prefix_ / "libexec/brakemoor/launcher"));
  // The manual pages compressed, each with the package's version on its .TH line.
  for (const char* page : {"brakemoor", "brakemoor-launcher", "zantrell", "mirbolt", "fenwire"}) {
    const fs::path file = prefix_ / "share/man/man6" / (std::string(page) + ".6.gz");
    ASSERT_TRUE(fs::exists(file)) << page;
    EXPECT_EQ(runShell("gzip -dc " + quoted(file) + " | head -1 | grep -q '\"Brakemoor " +
                       brakemoor::kPackageVersion + "\"'"),
              0)
        << page;
  }
  const std::string unit = support::readFile(prefix_ / "lib/systemd/user/brakemoor-kiosk.service");
  EXPECT_NE(unit.find("PATH=\"" + (prefix_ / "bin").string() + ":"), std::string::npos) << unit;
  EXPECT_NE(unit.find("Restart=on-failure"), std::string::npos);
  // The unit is an installed file like the others, so the uninstall target removes it. (Other
  // tests install too, each into its own prefix, so any prefix's line counts here.)
  EXPECT_NE(support::readFile(kBinary / "install_manifest.txt")
                .find("/lib/systemd/user/brakemoor-kiosk.service"),
            std::string::npos);
  for (const char* file : {"share/applications/io.github.brakemoor.Brakemoor.desktop",
                           "share/metainfo/io.github.brakemoor.Brakemoor.metainfo.xml",
                           "share/icons/hicolor/256x256/apps/io.github.brakemoor.Brakemoor.png",
                           "share/icons/hicolor/scalable/apps/io.github.brakemoor.Brakemoor.svg",
                           "share/doc/brakemoor/copyright", "share/doc/brakemoor/changelog.gz"})
    EXPECT_TRUE(fs::exists(prefix_ / file)) << file;
}

TEST_F(InstalledPackage, VersionAndHelpNameThePackagesVersion) {
  const std::string script = quoted(prefix_ / "bin/brakemoor");
  EXPECT_EQ(runShell(script + " --version > " + quoted(output_ / "out")), 0);
  EXPECT_EQ(output_.read("out"), std::string("brakemoor ") + brakemoor::kPackageVersion + "\n");
  EXPECT_EQ(runShell(script + " --help > " + quoted(output_ / "out")), 0);
  EXPECT_EQ(output_.read("out").rfind(
                std::string("brakemoor ") + brakemoor::kPackageVersion + "\nUsage: brakemoor ", 0),
            0u)
      << output_.read("out");
  // Neither text written (a full disk) is a failure.
  EXPECT_EQ(runShell(script + " --version > /dev/full 2> /dev/null"), 70);
  EXPECT_EQ(runShell(script + " --help > /dev/full 2> /dev/null"), 70);
}

TEST_F(InstalledPackage, TheKioskUnitPassesTheServiceManagersChecks) {
  const std::string unit = support::readFile(prefix_ / "lib/systemd/user/brakemoor-kiosk.service");
  for (const char* line :
       {"Type=notify", "WatchdogSec=", "RestartPreventExitStatus=2", "NoNewPrivileges=yes",
        "ProtectSystem=strict", "RestrictAddressFamilies=AF_UNIX"})
    EXPECT_NE(unit.find(std::string("\n") + line), std::string::npos) << line;
  // The service manager's own checks, where it is installed: the unit's lines, and an
  // exposure below 5 (systemd-analyze's scale of 0 to 10, in tenths for --threshold).
  if (runShell("command -v systemd-analyze > /dev/null && command -v man > /dev/null") != 0)
    GTEST_SKIP() << "no systemd-analyze or man";
  support::TempDir runtime;
  fs::permissions(runtime.path(), fs::perms::owner_all);
  const std::string env = "XDG_RUNTIME_DIR=" + quoted(runtime.path()) +
                          " MANPATH=" + quoted(prefix_ / "share/man") + " ";
  const std::string file = quoted(prefix_ / "lib/systemd/user/brakemoor-kiosk.service");
  EXPECT_EQ(runShell(env + "systemd-analyze --user verify " + file + " > " +
                     quoted(output_ / "verify") + " 2>&1"),
            0)
      << output_.read("verify");
  EXPECT_EQ(runShell(env + "systemd-analyze --user security --offline=yes --threshold=49 " + file +
                     " > " + quoted(output_ / "security") + " 2>&1"),
            0)
      << output_.read("security");
}

// ---- the start script from the source tree, as build.sh runs it ---------------------------

TEST(StartScriptFromTheSourceTree, RunsTheBuildsProgramsNamedByBrakemoorPrograms) {
  if (!programsBuilt()) GTEST_SKIP() << "build the four programs first";
  support::TempDir traps, events, output;
  // A launcher on the PATH that is not the build's (the start script once called itself
  // through such a name and ended with 2 and no message).
  traps.write("launcher", "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran-launcher\"\nexit 3\n");
  fs::permissions(traps / "launcher", fs::perms::owner_all);
  events.write("1.events", "0.5 snapshot start\n1.0 key Esc\n");
  const int code = runShell("cd / && PATH=" + quoted(traps.path()) +
                            ":\"$PATH\" BRAKEMOOR_PROGRAMS=" + quoted(kBinary / "programs") +
                            " BRAKEMOOR_EVENTS=" + quoted(events.path()) + " timeout 60 " +
                            quoted(kSource / "package/brakemoor") + " --display headless" +
                            " --until 30 --snapshots " + quoted(output.path()) + " 2> " +
                            quoted(output / "err"));
  EXPECT_EQ(code, 0) << output.read("err");
  EXPECT_EQ(output.read("err"), "");
  EXPECT_NE(output.read("start.txt").find("to run program."), std::string::npos);
  EXPECT_FALSE(traps.exists("ran-launcher"));

  // Without the programs the script says where it looked.
  EXPECT_EQ(runShell("BRAKEMOOR_PROGRAMS=" + quoted(traps / "nowhere") + " " +
                     quoted(kSource / "package/brakemoor") + " 2> " + quoted(output / "err")),
            1);
  EXPECT_NE(output.read("err").find("brakemoor: no launcher in " + (traps / "nowhere").string()),
            std::string::npos)
      << output.read("err");
}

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
