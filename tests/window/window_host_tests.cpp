// SPDX-License-Identifier: MIT
// The window host itself, on SDL's dummy video driver (no display needed): keys reach the
// program, the picture is presented, F12's screenshot is a PNG of the screen, and closing
// the window ends the program.
// Built with the window host only (BRAKEMOOR_WINDOW=ON, which defines BRAKEMOOR_HAVE_WINDOW).
#ifdef BRAKEMOOR_HAVE_WINDOW
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/host/window/window_host.h"
#include "platform/pc.h"

namespace pc::host {
namespace {

class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    InteractiveOptions options;
    options.programName = "window_host_tests";
    std::string why;
    host = WindowHost::open(options, why);
    if (!host) GTEST_SKIP() << "no SDL window: " << why;
    const PcOptions machineOptions;
    machine = std::make_unique<Pc>(*host, machineOptions);
  }
  void TearDown() override {
    machine.reset();
    host.reset();
  }
  std::unique_ptr<WindowHost> host;
  std::unique_ptr<Pc> machine;
};

TEST_F(WindowHostTest, TypedTextReachesTheProgramAndItsDrawingIsPresented) {
  machine->video().setScreen(12);
  host->pushText("q");
  std::string key;
  // Keys come through while the program polls, so the loop keeps asking until the text arrives.
  // The deadline is shared with the wait for a frame below, so both together take two seconds at
  // most.
  const double deadline = host->now() + 2;
  while (key.empty() && host->now() < deadline) key = machine->inkey();
  EXPECT_EQ(key, "q");
  // The count is read before the drawing, so only a frame presented after this point can end the
  // wait.
  const std::uint64_t frames = host->framesPresented();
  machine->video().pset(5, 5, 14);
  while (host->framesPresented() == frames && host->now() < deadline) machine->keysWaiting();
  EXPECT_GT(host->framesPresented(), frames);
}

TEST_F(WindowHostTest, ScreenshotIsAPngOfTheScreen) {
  machine->video().setScreen(9);
  const std::uint64_t frames = host->framesPresented();
  const double deadline = host->now() + 2;
  while (host->framesPresented() == frames && host->now() < deadline) machine->keysWaiting();
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / "window_host_tests_shot.png";
  ASSERT_TRUE(host->screenshot(machine->video(), path.string()));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_info(png, info);
  EXPECT_EQ(png_get_image_width(png, info), 1280u);  // 640 x 350 at 4:3, scale 4
  EXPECT_EQ(png_get_image_height(png, info), 960u);
  EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  std::filesystem::remove(path);
}

TEST_F(WindowHostTest, ClosingTheWindowEndsTheProgramWithExitCodeZero) {
  // Closing shows up as a Halt thrown out of a later poll, so the loop has no other way to
  // succeed; reaching the deadline is the failure.
  host->pushClose();
  try {
    const double deadline = host->now() + 2;
    while (host->now() < deadline) machine->inkey();
    FAIL() << "the program went on";
  } catch (const Halt& h) {
    EXPECT_EQ(h.exitCode, 0);
  }
}

// A window of its own options on the dummy driver, with HOME (and so the pictures folder)
// in a fresh temporary folder.
class WindowOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    home = std::filesystem::temp_directory_path() /
           ("window_options_tests_" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_PICTURES_DIR");
    options.programName = "window_host_tests";
  }
  void TearDown() override {
    machine.reset();
    host.reset();
    std::filesystem::remove_all(home);
  }
  bool open() {
    std::string why;
    host = WindowHost::open(options, why);
    if (!host) return false;
    machine = std::make_unique<Pc>(*host, pcOptions);
    return true;
  }
  void press(const std::string& key) {
    ASSERT_TRUE(host->pushKeyDown(key)) << key;
    // Let the host take it, and the screen be shown once.
    const double deadline = host->now() + 0.5;
    while (host->now() < deadline) machine->keysWaiting();
  }
  static std::string text(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path home;
  InteractiveOptions options;
  PcOptions pcOptions;
  std::unique_ptr<WindowHost> host;
  std::unique_ptr<Pc> machine;
};

TEST_F(WindowOptionsTest, ScreenshotGoesToThePicturesFolderAndTheTitleNamesIt) {
  std::filesystem::create_directories(home / ".config");
  std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  if (!open()) GTEST_SKIP() << "no SDL window";
  machine->video().setScreen(0);
  machine->video().printAt(1, 1, "x");
  press("F12");
  // The Bilder folder does not exist yet, so the host has to create it before saving.
  const std::filesystem::path shot = home / "Bilder" / "brakemoor-window_host_tests-1.png";
  EXPECT_TRUE(std::filesystem::exists(shot));
  EXPECT_NE(host->title().find(shot.string()), std::string::npos) << host->title();

  // A folder that cannot be made: nothing is written, and the title says so.
  std::filesystem::remove_all(home / "Bilder");
  std::ofstream(home / "Bilder") << "a file in the way";
  press("F12");
  EXPECT_NE(host->title().find("no screenshot"), std::string::npos) << host->title();
}

TEST_F(WindowOptionsTest, ShiftF12RecordsAClipUntilShiftF12AgainAndTheTitleSaysSo) {
  if (!open()) GTEST_SKIP() << "no SDL window";
  machine->video().setScreen(12);
  press("Shift+F12");
  const std::filesystem::path clip = home / "brakemoor-window_host_tests-1.gif";
  EXPECT_NE(host->title().find("recording brakemoor-window_host_tests-1.gif"), std::string::npos)
      << host->title();
  for (int k = 0; k < 5; ++k) {
    machine->video().line(0, k * 40, 639, k * 40, 14);
    const double until = host->now() + 0.1;
    while (host->now() < until) machine->keysWaiting();
  }
  press("Shift+F12");
  EXPECT_EQ(host->title().find("recording"), std::string::npos) << host->title();
  EXPECT_NE(host->title().find("clip " + clip.string()), std::string::npos) << host->title();
  // A clip of the pictures: the first whole, then one a line, at 640 x 480.
  const std::string bytes = text(clip);
  ASSERT_GT(bytes.size(), 13u);
  EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
  EXPECT_EQ(static_cast<unsigned char>(bytes[6]) + 256 * static_cast<unsigned char>(bytes[7]), 640);
  EXPECT_EQ(static_cast<unsigned char>(bytes[8]) + 256 * static_cast<unsigned char>(bytes[9]), 480);
  EXPECT_NE(host->title().find("(6 frames)"), std::string::npos) << host->title();
}

TEST_F(WindowOptionsTest, KioskIsFullscreenAndIgnoresTheHostKeys) {
  options.kiosk = true;
  if (!open()) GTEST_SKIP() << "no SDL window";
  EXPECT_TRUE(host->isFullscreen());
  machine->video().setScreen(0);
  press("F11");
  press("Alt+Return");
  EXPECT_TRUE(host->isFullscreen());
  press("F12");
  press("Shift+F12");
  EXPECT_TRUE(std::filesystem::is_empty(home));
  const double passes = machine->pacer().passesPerSecond();
  press("Ctrl+F12");
  press("Ctrl+F11");
  EXPECT_EQ(machine->pacer().passesPerSecond(), passes);
  EXPECT_EQ(machine->inkey(), "");  // and none of them reached the program
}

// A kiosk takes no close request from the window manager (SIGTERM, with its default action,
// still ends it at once: see tests/interactive/window.sh).
TEST_F(WindowOptionsTest, KioskIgnoresACloseRequest) {
  options.kiosk = true;
  if (!open()) GTEST_SKIP() << "no SDL window";
  host->pushClose();
  const double deadline = host->now() + 1;
  while (host->now() < deadline) machine->inkey();  // no Halt
  struct sigaction now {};
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// A speed other than the default shows in the title from the start (--speed, the settings
// file), not only after Ctrl+F11 / Ctrl+F12.
TEST_F(WindowOptionsTest, TheSpeedAtStartShowsInTheTitle) {
  pcOptions.passesPerSecond = 120;
  if (!open()) GTEST_SKIP() << "no SDL window";
  machine->keysWaiting();
  EXPECT_NE(host->title().find("speed 120"), std::string::npos) << host->title();
  machine->pacer().setPassesPerSecond(0);
  machine->keysWaiting();
  EXPECT_NE(host->title().find("speed max"), std::string::npos) << host->title();
}

// --scale 16 on a desktop far smaller than 5280 x 3960: the window opens at the largest
// whole step that fits the desktop, and says so once.
TEST_F(WindowOptionsTest, AScaleLargerThanTheDesktopOpensAtTheLargestThatFits) {
  const std::filesystem::path session = home / "session";
  options.sessionFile = session.string();
  options.scale = 16;
  ::testing::internal::CaptureStderr();
  const bool opened = open();
  const std::string said = ::testing::internal::GetCapturedStderr();
  if (!opened) GTEST_SKIP() << "no SDL window";
  machine.reset();
  host.reset();
  // The dummy driver's desktop is 1024 x 768: scale 3, 990 x 743.
  EXPECT_EQ(text(session), "width = 990\nheight = 743\nfullscreen = no\n");
  EXPECT_EQ(said,
            "window_host_tests: scale 16 (5280 x 3960) is larger than the desktop (1024 x 768); "
            "the window opens at scale 3 (990 x 743)\n");
}

TEST_F(WindowOptionsTest, SessionFileGivesTheSizeAtOpenAndKeepsTheWindowedSizeAtClose) {
  const std::filesystem::path session = home / "session";
  std::ofstream(session) << "width = 700\nheight = 520\nfullscreen = no\n";
  options.sessionFile = session.string();
  if (!open()) GTEST_SKIP() << "no SDL window";
  EXPECT_FALSE(host->isFullscreen());
  press("F11");
  EXPECT_TRUE(host->isFullscreen());
  // The session is saved as the host goes, so the file can be read only after both resets, machine
  // first.
  machine.reset();
  host.reset();
  // The size is still the windowed 700 x 520, though the window closed fullscreen; saving the
  // fullscreen size would leave nothing sensible to return to.
  EXPECT_EQ(text(session), "width = 700\nheight = 520\nfullscreen = yes\n");

  // The next window opens fullscreen from it; a forced scale overrides the size.
  options.scale = 2;
  ASSERT_TRUE(open());
  EXPECT_TRUE(host->isFullscreen());
  press("F11");
  machine.reset();
  host.reset();
  // Leaving fullscreen brings out the size that scale 2 gives, 660 x 495, which is 4 : 3, and this
  // replaces the stored 700 x 520.
  EXPECT_EQ(text(session), "width = 660\nheight = 495\nfullscreen = no\n");

  // A bad file is ignored as a whole.
  std::ofstream(session) << "width = 700\nfullscreen = perhaps\n";
  // Zero takes back the scale of 2 set above. The width line is good by itself, but the unreadable
  // fullscreen value spoils the file.
  options.scale = 0;
  ASSERT_TRUE(open());
  EXPECT_FALSE(host->isFullscreen());
}

TEST(WindowHostOpen, ADisplayThatDoesNotAnswerIsNamed) {
  // Earlier tests in the same process may have left the dummy driver set, and with it the window
  // would open without a display. Dropping the Wayland variable leaves the X display as the one to
  // try.
  unsetenv("SDL_VIDEODRIVER");
  unsetenv("WAYLAND_DISPLAY");
  setenv("DISPLAY", ":9873", 1);
  InteractiveOptions options;
  std::string why;
  EXPECT_EQ(WindowHost::open(options, why), nullptr);
  EXPECT_NE(why.find("the display :9873 does not answer"), std::string::npos) << why;
}

}  // namespace
}  // namespace pc::host

#endif  // BRAKEMOOR_HAVE_WINDOW
