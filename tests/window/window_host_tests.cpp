// The window host itself, on SDL's dummy video driver (no display needed): keys reach the
// program, the picture is presented, F12's screenshot is a PNG of the screen, and closing
// the window ends the program.
// Built with the window host only (BRAKEMOOR_WINDOW=ON, which defines BRAKEMOOR_HAVE_WINDOW).
#ifdef BRAKEMOOR_HAVE_WINDOW
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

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
    machine = std::make_unique<Pc>(*host, PcOptions{});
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
  const double deadline = host->now() + 2;
  while (key.empty() && host->now() < deadline) key = machine->inkey();
  EXPECT_EQ(key, "q");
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
  ASSERT_TRUE(host->screenshot(path.string()));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_info(png, info);
  EXPECT_EQ(png_get_image_width(png, info), 640u);
  EXPECT_EQ(png_get_image_height(png, info), 350u);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  std::filesystem::remove(path);
}

TEST_F(WindowHostTest, ClosingTheWindowEndsTheProgramWithExitCodeZero) {
  host->pushClose();
  try {
    const double deadline = host->now() + 2;
    while (host->now() < deadline) machine->inkey();
    FAIL() << "the program went on";
  } catch (const Halt& h) {
    EXPECT_EQ(h.exitCode, 0);
  }
}

}  // namespace
}  // namespace pc::host

#endif  // BRAKEMOOR_HAVE_WINDOW
