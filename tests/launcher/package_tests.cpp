// The package around the programs: its menu file and README, and the start script run from
// an installed package (cmake --install into a temporary prefix).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "launcher/document.h"
#include "launcher/machine.h"
#include "launcher/menu_file.h"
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

TEST(StartScript, RunsTheChosenProgramAndComesBackToTheMenu) {
  for (const char* program : {"zantrell", "mirbolt", "fenwire", "launcher"}) {
    if (!fs::exists(kBinary / "programs" / program))
      GTEST_SKIP() << "build the four programs first (" << program << " is missing)";
  }
  support::TempDir prefix, events, snapshots;
  ASSERT_EQ(runShell("cmake --install '" + kBinary.string() + "' --prefix '" +
                     prefix.path().string() + "' > /dev/null"),
            0);
  // Run 1, the launcher: the menu, then entry B. Run 2: mirbolt. Run 3: the launcher again,
  // with its menu open at once; Esc to the start screen, Esc to leave.
  events.write("1.events", "0.5 key Enter\n1.0 key b\n");
  events.write("2.events", "2 snapshot program\n2.5 quit\n");
  events.write("3.events", "0.5 snapshot menu\n1.0 key Esc\n1.5 snapshot start\n2.0 key Esc\n");
  const std::string script = (prefix.path() / "bin/brakemoor").string();
  const int code =
      runShell("cd / && BRAKEMOOR_EVENTS='" + events.path().string() + "' '" + script +
               "' --display headless --until 60 --snapshots '" + snapshots.path().string() + "'");
  EXPECT_EQ(code, 0);
  EXPECT_NE(snapshots.read("program.txt").find("MIRBOLT"), std::string::npos);
  EXPECT_NE(snapshots.read("menu.txt").find("B: Time-series analysis"), std::string::npos);
  EXPECT_NE(snapshots.read("start.txt").find("to run program."), std::string::npos);
  EXPECT_NE(snapshots.read("start.txt").find("Welcome to the BRAKEMOOR"), std::string::npos);

  // A refused host option is not taken for entry 2.
  EXPECT_EQ(runShell("'" + script + "' --no-such-option 2> /dev/null"), 2);
}

}  // namespace
