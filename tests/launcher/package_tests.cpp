// SPDX-License-Identifier: MIT
// The package around the programs: its menu file and README, its manual pages, and the start
// script, run as installed (cmake --install into a temporary prefix) and from the source tree
// as build.sh runs it (with stand-in programs: start_script_tests.cpp).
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
    EXPECT_EQ(runShell("gzip -dc " + quoted(file) + " | grep -m1 '^\\.TH' | grep -q '\"Brakemoor " +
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

}  // namespace
