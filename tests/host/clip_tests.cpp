// SPDX-License-Identifier: MIT
// --record FILE.gif: the clip of a headless run, read back with giflib: its 4:3 picture, the
// frames only where the screen changed with their true delays, the same bytes for the same
// run.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/host/pictures/picture43.h"
#include "programs/tables.h"
#include "tests/support/headless_run.h"

namespace {

// Runs small programs, and in two tests a whole demonstration, through the command line with
// recording on, then checks the file or the refusal. readClip decodes the GIF into a Clip: one
// Frame for each stored image, plus the picture left when the images are painted over each other
// in order. The tests compare those rectangles, delays and colours with what the program drew and
// how long it slept. The last test reads no clip and looks only at exit codes and messages.
struct Frame {
  int x, y, w, h;
  int delay;                 // hundredths of a second
  std::vector<pc::Rgb> own;  // its own colour table, when it has one
};
struct Clip {
  int width = 0, height = 0;
  std::vector<Frame> frames;
  std::vector<std::uint8_t> last;  // the picture after the last frame, colour numbers
  bool loops = false;
  int totalDelay() const {
    int sum = 0;
    for (const Frame& f : frames) sum += f.delay;
    return sum;
  }
};

// A file that does not open is reported without stopping the test and gives an empty Clip, so a
// caller must assert the frame count before it indexes frames or last.
Clip readClip(const std::filesystem::path& file) {
  Clip clip;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
  if (gif == nullptr) {
    ADD_FAILURE() << "not a GIF: " << file;
    return clip;
  }
  if (DGifSlurp(gif) != GIF_OK) ADD_FAILURE() << "unreadable GIF: " << file;
  clip.width = gif->SWidth;
  clip.height = gif->SHeight;
  clip.last.assign(static_cast<std::size_t>(clip.width * clip.height), 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    // Zeroed first, so an image without a graphics control block counts as delay 0.
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, i, &control);
    const GifImageDesc& d = image.ImageDesc;
    std::vector<pc::Rgb> own;
    // An image without a table of its own uses the file's common one; own then stays empty, which
    // the palette test relies on.
    if (d.ColorMap != nullptr)
      for (int c = 0; c < d.ColorMap->ColorCount; ++c)
        own.push_back(
            {d.ColorMap->Colors[c].Red, d.ColorMap->Colors[c].Green, d.ColorMap->Colors[c].Blue});
    clip.frames.push_back({d.Left, d.Top, d.Width, d.Height, control.DelayTime, own});
    // Offsets move the rectangle into the whole picture: a 1x1 frame at (320, 240) in a 640 wide
    // clip sets entry 240 * 640 + 320 = 153920 and leaves the rest as earlier frames painted it.
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x)
        clip.last[static_cast<std::size_t>((d.Top + y) * clip.width + d.Left + x)] =
            image.RasterBits[y * d.Width + x];
    // The looping mark is an application extension with an 11-byte name; giflib keeps it with the
    // image that follows it. The repeat count is not read.
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = image.ExtensionBlocks[e];
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
          std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0)
        clip.loops = true;
    }
  }
  // Closing frees the saved images and colour tables, so everything needed has been copied into
  // clip by now.
  DGifCloseFile(gif, &error);
  return clip;
}

TEST(Clip, FramesOnlyWhenTheScreenChangedWithTheirTrueDelays) {
  support::TempDir dir;
  // A graphics screen, a point after 1.005 s, a line after 2.5 s more, 0.5 s to the end.
  auto program = [](pc::Pc& pc) {
    // The mode is set before any clock time passes, so the text screen gets no frame and the count
    // below is three: empty screen, point, line.
    pc.video().setScreen(12);
    pc.sleepSeconds(1.005);
    pc.video().pset(320, 240, 14);
    pc.sleepSeconds(2.5);
    pc.video().line(0, 0, 639, 0, 12);
    pc.sleepSeconds(0.5);
  };
  auto r = support::runCli(
      {"--display", "headless", "--until", "60", "--record", (dir / "c.gif").string()}, program);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Clip clip = readClip(dir / "c.gif");
  EXPECT_EQ(clip.width, 640);
  EXPECT_EQ(clip.height, 480);
  EXPECT_TRUE(clip.loops);
  ASSERT_EQ(clip.frames.size(), 3u);
  // The first frame is the whole picture; the later ones only the rectangle that changed.
  EXPECT_EQ(clip.frames[0].w, 640);
  // Mode 12 is 640x480 already, so one screen pixel is one clip pixel.
  EXPECT_EQ(clip.frames[1].w * clip.frames[1].h, 1);
  EXPECT_EQ(clip.frames[1].x, 320);
  EXPECT_EQ(clip.frames[2].h, 1);
  EXPECT_EQ(clip.frames[2].w, 640);
  // Each frame lasts until the next (the clock steps in ticks of 0.0549 s: the waits end at
  // the tick after their time), and the delays add up to the run.
  EXPECT_NEAR(clip.frames[0].delay, 101, 6);
  EXPECT_NEAR(clip.frames[1].delay, 250, 6);
  EXPECT_NEAR(clip.frames[2].delay, 50, 6);
  // 1.005 + 2.5 + 0.5 s is 400.5 hundredths; the tolerance of 6 is just over one tick (5.49).
  EXPECT_NEAR(clip.totalDelay(), 401, 6);
  // The later line lies on row 0, so the point must survive the last frame.
  EXPECT_EQ(clip.last[240 * 640 + 320], 14);
}

TEST(Clip, APaletteChangeGivesAFrameOfItsOwnColoursOverWhatLooksDifferent) {
  support::TempDir dir;
  auto program = [](pc::Pc& pc) {
    pc.video().setScreen(12);
    pc.video().line(100, 100, 199, 100, 1);
    pc.sleepSeconds(0.5);
    pc.video().palette(1, 36);  // colour 1 becomes red at full strength (rgbRGB 100100)
    pc.sleepSeconds(0.5);
  };
  auto r = support::runCli(
      {"--display", "headless", "--until", "60", "--record", (dir / "c.gif").string()}, program);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Clip clip = readClip(dir / "c.gif");
  ASSERT_EQ(clip.frames.size(), 2u);
  // The picture before the change needs only the common colour table.
  EXPECT_TRUE(clip.frames[0].own.empty());
  const Frame& changed = clip.frames[1];
  // No pixel changed its number, only the look of colour 1, so the frame covers just the line:
  // columns 100 to 199, 100 pixels on one row.
  EXPECT_EQ(changed.x, 100);
  EXPECT_EQ(changed.w, 100);
  EXPECT_EQ(changed.h, 1);
  ASSERT_EQ(changed.own.size(), 16u);
  EXPECT_EQ(changed.own[1], (pc::Rgb{0xFF, 0, 0}));
}

TEST(Clip, ThePictureIsFourByThreeAtTheLeastWholeScaleThatShowsEveryPixel) {
  struct Case {
    const char* machine;
    int mode;
    int width, height;
  } cases[] = {
      {"adapter=vga", 0, 640, 480}, {"adapter=ega", 9, 640, 480},      {"adapter=cga", 1, 640, 480},
      {"adapter=cga", 2, 640, 480}, {"adapter=hercules", 3, 960, 720},
  };
  for (const Case& c : cases) {
    support::TempDir dir;
    auto r = support::runCli({"--display", "headless", "--until", "60", "--machine", c.machine,
                              "--record", (dir / "c.gif").string()},
                             [&](pc::Pc& pc) {
                               pc.sleepSeconds(0.2);  // the first frame: the text screen
                               // A GIF has one size for all its frames, so the size checked below
                               // must serve both the text screen and this mode.
                               pc.video().setScreen(c.mode);
                               pc.sleepSeconds(0.2);
                             });
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Clip clip = readClip(dir / "c.gif");
    EXPECT_EQ(clip.width, c.width) << c.machine << " mode " << c.mode;
    EXPECT_EQ(clip.height, c.height) << c.machine << " mode " << c.mode;
  }
  // Judged by the sizes above, scale n gives 320n x 240n: 720 columns do not fit in 640, so 3
  // (960x720) is the least; 320x200 gets 2, which is 640x480.
  EXPECT_EQ(pc::host::leastScaleFor(720, 348), 3);
  EXPECT_EQ(pc::host::leastScaleFor(320, 200), 2);
}

TEST(Clip, TheSameRunGivesTheSameBytes) {
  support::TempDir dir;
  std::string files[2];
  for (int k = 0; k < 2; ++k) {
    const std::string file = (dir / ("run" + std::to_string(k) + ".gif")).string();
    auto r = support::runCli({"--display", "headless", "--until", "6", "--record", file},
                             programs::zantrellMain, "zantrell");
    // The demonstration is still running when --until stops it, hence 124 and not the 0 of
    // programs that finish by themselves.
    EXPECT_EQ(r.exitCode, 124) << r.err;
    files[k] = support::readFile(file);
  }
  // Without this, two empty files would pass as equal.
  EXPECT_GT(files[0].size(), 1000u);
  EXPECT_EQ(files[0], files[1]);
  const Clip clip = readClip(dir / "run0.gif");
  EXPECT_NEAR(clip.totalDelay(), 600, 2);
  // Many viewers stretch delays of 0 or 1 hundredths, which would spoil the true timing.
  for (const Frame& f : clip.frames) EXPECT_GE(f.delay, 2);
}

TEST(Clip, AClipThatCannotBeWrittenGivesItsReason) {
  auto terminal = support::runCli({"--display", "terminal", "--record", "c.gif"}, [](pc::Pc&) {});
  EXPECT_EQ(terminal.exitCode, 2);
  EXPECT_EQ(terminal.err, "testprog: --record needs the window or --display headless\n");
  auto missing =
      support::runCli({"--display", "headless", "--until", "1", "--record", "/nonexistent/c.gif"},
                      [](pc::Pc& pc) { pc.sleepSeconds(2); });
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err,
            "testprog: cannot write the clip /nonexistent/c.gif (No such file or directory)\n");
  // On Linux /dev/full opens normally but fails on writing, so the error comes while frames are
  // being recorded and gives 70, where a path that cannot be opened gives 2.
  auto full = support::runCli({"--display", "headless", "--until", "30", "--record", "/dev/full"},
                              programs::zantrellMain, "zantrell");
  EXPECT_EQ(full.exitCode, 70);
  EXPECT_EQ(full.err, "zantrell: cannot write the clip /dev/full (a frame could not be written)\n");
}

}  // namespace
