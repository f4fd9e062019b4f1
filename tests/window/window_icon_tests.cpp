// SPDX-License-Identifier: MIT
// The window's icon: the package's 64-pixel icon, which the build cuts from the pendulum's
// picture and puts where the window finds it from the programs' folder.
// Built with the window host only (BRAKEMOOR_WINDOW=ON, which defines BRAKEMOOR_HAVE_WINDOW).
#ifdef BRAKEMOOR_HAVE_WINDOW
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/host/window/window_icon.h"
#include "tests/support/headless_run.h"

namespace pc::host {
namespace {

int alphaAt(const WindowIcon& icon, int x, int y) {
  return icon.rgba[static_cast<std::size_t>((y * icon.width + x) * 4 + 3)];
}

TEST(WindowIcon, TheBuildsProgramsFindThePackagesIconWithRoundedCorners) {
  const std::filesystem::path programs = std::filesystem::path(BRAKEMOOR_BINARY_DIR) / "programs";
  const WindowIcon icon = loadWindowIcon(programs, windowIconCandidates());
  ASSERT_FALSE(icon.empty()) << "no icon from " << programs;
  EXPECT_EQ(icon.width, 64);
  EXPECT_EQ(icon.height, 64);
  EXPECT_EQ(alphaAt(icon, 0, 0), 0);  // outside the rounded corner
  EXPECT_EQ(alphaAt(icon, 63, 63), 0);
  EXPECT_EQ(alphaAt(icon, 32, 32), 255);
}

TEST(WindowIcon, FilesThatAreNoIconAreSkippedAndNoneGivesNoIcon) {
  support::TempDir dir;
  dir.write("broken.png", "not a picture");
  std::filesystem::create_directory(dir / "folder.png");
  const std::filesystem::path real =
      std::filesystem::path(BRAKEMOOR_BINARY_DIR) /
      "package/icons/hicolor/48x48/apps/io.github.brakemoor.Brakemoor.png";
  std::filesystem::copy_file(real, dir / "icon.png");
  const WindowIcon icon =
      loadWindowIcon(dir.path(), {"missing.png", "broken.png", "folder.png", "icon.png"});
  EXPECT_EQ(icon.width, 48);
  EXPECT_TRUE(loadWindowIcon(dir.path(), {"missing.png", "broken.png", "folder.png"}).empty());
  EXPECT_TRUE(loadWindowIcon(dir.path(), {}).empty());
}

}  // namespace
}  // namespace pc::host

#endif  // BRAKEMOOR_HAVE_WINDOW
