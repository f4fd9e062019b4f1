// SPDX-License-Identifier: MIT
// The window's picture: conversion of changed rows only, the cursor, blinking text, where
// the picture sits in the window and how the pointer maps onto the mouse driver.
// Built with the window host only (BRAKEMOOR_WINDOW=ON, which defines BRAKEMOOR_HAVE_WINDOW).
#ifdef BRAKEMOOR_HAVE_WINDOW
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/host/pixels/pixels.h"
#include "platform/host_port.h"

namespace pc::host {
namespace {

constexpr BlinkPhase kSteady{false, false};  // cursor off, blinking text shown

TEST(WindowPicture, ConvertsOnlyChangedRowsAndNothingWhenNothingChanged) {
  Video video{Profile{}};
  video.setScreen(12);
  Picture picture;
  const RowSpan first = picture.update(video, kSteady);
  EXPECT_EQ(first.first, 0);
  EXPECT_EQ(first.last, 480);
  EXPECT_TRUE(picture.update(video, kSteady).empty());

  video.pset(10, 100, 14);
  const RowSpan span = picture.update(video, kSteady);
  EXPECT_LE(span.first, 100);
  EXPECT_GT(span.last, 100);
  EXPECT_LT(span.last - span.first, 480);
  EXPECT_EQ(picture.row(100)[10], argbOf(pc::HostPort::colourOf(video, 14)));
  EXPECT_EQ(picture.row(100)[11], argbOf(pc::HostPort::colourOf(video, 0)));
  EXPECT_TRUE(picture.update(video, kSteady).empty());
}

TEST(WindowPicture, FollowsModeSwitchesAndPaletteChanges) {
  Video video{Profile{}};
  video.setScreen(9);
  Picture picture;
  picture.update(video, kSteady);
  EXPECT_EQ(picture.height(), 350);
  video.pset(0, 0, 1);
  picture.update(video, kSteady);
  video.palette(1, 4);  // colour 1 now looks red
  const RowSpan span = picture.update(video, kSteady);
  EXPECT_EQ(span.last - span.first, 350);
  EXPECT_EQ(picture.row(0)[0], argbOf(pc::HostPort::colourOf(video, 1)));
  video.setScreen(2);
  picture.update(video, kSteady);
  EXPECT_EQ(picture.width(), 640);
  EXPECT_EQ(picture.height(), 200);
}

TEST(WindowPicture, TextCursorIsAnUnderlineThatBlinks) {
  Video video{Profile{}};
  video.setScreen(0);
  video.color(14, 1);
  video.cls();
  video.locate(3, 5);
  video.setCursorVisible(true);
  const ModeInfo& mi = video.info();
  Picture picture;
  picture.update(video, BlinkPhase{true, false});
  const int x = 4 * mi.cellWidth, underline = 2 * mi.cellHeight + mi.cellHeight - 2;
  EXPECT_EQ(picture.row(underline)[x], argbOf(pc::HostPort::colourOf(video, 14)));
  EXPECT_EQ(picture.row(2 * mi.cellHeight)[x], argbOf(pc::HostPort::colourOf(video, 1)));

  const RowSpan off = picture.update(video, BlinkPhase{false, false});
  EXPECT_FALSE(off.empty());
  EXPECT_LE(off.last - off.first, mi.cellHeight);
  EXPECT_EQ(picture.row(underline)[x], argbOf(pc::HostPort::colourOf(video, 1)));

  // Printing under the cursor keeps it drawn.
  picture.update(video, BlinkPhase{true, false});
  video.locate(3, 5);
  video.print(" ");
  video.locate(3, 5);
  picture.update(video, BlinkPhase{true, false});
  EXPECT_EQ(picture.row(underline)[x], argbOf(pc::HostPort::colourOf(video, 14)));
}

// The mouse driver's text cursor is its cell with the attribute inverted (ANDed with 0x77,
// XORed with 0x77: yellow on blue shows as blue on brown, a blinking character steady); moved
// or taken away, the cell is as the screen holds it again, and only its rows are converted.
TEST(WindowPicture, TextPointerIsItsCellInvertedAndMovesCleanly) {
  Video video{Profile{}};
  video.setScreen(0);
  video.color(14, 1);
  video.cls();
  video.printAt(5, 4, "\xDB");  // a full block: the cell's foreground
  video.color(12 + 16, 1);
  video.printAt(7, 4, "\xDB");  // light red, blinking
  const ModeInfo& mi = video.info();
  auto colour = [&](int c) { return argbOf(pc::HostPort::colourOf(video, c)); };
  auto at = [&](const Picture& p, int row, int column) {
    return p.row((row - 1) * mi.cellHeight + 3)[(column - 1) * mi.cellWidth + 3];
  };
  Picture picture;
  picture.update(video, kSteady, TextPointer{true, 5, 4});
  EXPECT_EQ(at(picture, 5, 4), colour(1));  // (14 & 7) ^ 7
  EXPECT_EQ(at(picture, 6, 4), colour(1));  // its neighbours as they are
  RowSpan span = picture.update(video, kSteady, TextPointer{true, 6, 4});
  EXPECT_EQ(at(picture, 5, 4), colour(14));
  EXPECT_EQ(at(picture, 6, 4), colour(6));  // a blank shows its background, 1 ^ 7
  EXPECT_EQ(span.first, 4 * mi.cellHeight);
  EXPECT_EQ(span.last, 6 * mi.cellHeight);
  const BlinkPhase off{true, true};
  picture.update(video, off, TextPointer{true, 7, 4});
  EXPECT_EQ(at(picture, 6, 4), colour(1));
  EXPECT_EQ(at(picture, 7, 4), colour(3));  // (12 & 7) ^ 7, steady in the off phase
  span = picture.update(video, off);
  EXPECT_EQ(at(picture, 7, 4), colour(1));  // no pointer: hidden in the off phase
  EXPECT_EQ(span.first, 6 * mi.cellHeight);
  EXPECT_EQ(span.last, 7 * mi.cellHeight);
  // Graphics modes have no text pointer.
  video.setScreen(12);
  picture.update(video, kSteady, TextPointer{true, 5, 4});
  EXPECT_TRUE(picture.update(video, kSteady).empty());
}

TEST(WindowPicture, BlinkingTextHidesInItsPhaseAndOnlyItsRowsAreRedone) {
  Video video{Profile{}};
  video.setScreen(0);
  video.color(15 + 16, 0);
  video.printAt(10, 1, "\xDB");  // a full block, blinking
  const ModeInfo& mi = video.info();
  Picture picture;
  picture.update(video, BlinkPhase{false, false});
  const int y = 9 * mi.cellHeight + 4;
  EXPECT_EQ(picture.row(y)[2], argbOf(pc::HostPort::colourOf(video, 15)));
  const RowSpan span = picture.update(video, BlinkPhase{false, true});
  EXPECT_EQ(span.first, 9 * mi.cellHeight);
  EXPECT_EQ(span.last, 10 * mi.cellHeight);
  EXPECT_EQ(picture.row(y)[2], argbOf(pc::HostPort::colourOf(video, 0)));
}

TEST(WindowPicture, BlinkRatesAreThoseOfThePc) {
  // Cursor: 8 frames on, 8 off; text: 16 shown, 16 hidden.
  EXPECT_TRUE(BlinkPhase::at(0).cursorOn);
  EXPECT_TRUE(BlinkPhase::at(7.5 / 60).cursorOn);
  EXPECT_FALSE(BlinkPhase::at(8.5 / 60).cursorOn);
  EXPECT_TRUE(BlinkPhase::at(16.5 / 60).cursorOn);
  EXPECT_FALSE(BlinkPhase::at(15.5 / 60).textOff);
  EXPECT_TRUE(BlinkPhase::at(16.5 / 60).textOff);
  EXPECT_FALSE(BlinkPhase::at(32.5 / 60).textOff);
}

TEST(WindowPicture, PictureIsFourByThreeLetterboxedWithABorder) {
  struct Case {
    int w, h;
    Rect expected;
  };
  const Case cases[] = {
      {660, 495, {10, 7, 640, 480}},    // a 4:3 window: the border all round
      {1320, 495, {340, 7, 640, 480}},  // wide: bars left and right
      {660, 900, {10, 210, 640, 480}},  // tall: bars above and below
      {1, 1, {0, 0, 1, 1}},             // never empty
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(pictureRect(c.w, c.h), c.expected);
  }
}

TEST(WindowPicture, PointerMapsOntoTheDriversRange) {
  // A 640-point wide picture at x = 10 onto 0..639, and onto 0..199 for 480 points high.
  EXPECT_EQ(mouseCoordinate(10, 10, 640, 639), 0);
  EXPECT_EQ(mouseCoordinate(649, 10, 640, 639), 639);
  EXPECT_EQ(mouseCoordinate(5, 10, 640, 639), 0);      // left of the picture
  EXPECT_EQ(mouseCoordinate(900, 10, 640, 639), 639);  // right of it
  EXPECT_EQ(mouseCoordinate(10 + 240, 10, 480, 199), 100);
  EXPECT_EQ(mouseCoordinate(10 + 479, 10, 480, 199), 199);
}

// Frame after frame of a swinging rod (and text with a moving, blinking cursor), the picture
// kept up to date column span by column span and scaled into a surface by its changed
// columns must look exactly as a picture converted and scaled whole; what a frame writes in
// the surface lies inside the rectangles it reports.
TEST(WindowPicture, ChangedColumnsGiveTheSamePixelsAsAWholeConversion) {
  struct Case {
    int mode;
    int w, h;
  };
  const Case cases[] = {{12, 960, 720},   {12, 640, 480}, {12, 1280, 960}, {12, 1000, 750},
                        {12, 1600, 1200}, {7, 960, 720},  {9, 961, 721},   {2, 1280, 960},
                        {0, 960, 720},    {0, 1119, 839}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.w << " x " << c.h);
    Video video{Profile{}};
    video.setScreen(c.mode);
    const int width = video.info().width, height = video.info().height;
    const Rect r{3, 2, c.w, c.h};
    const int pitch = c.w + 7;
    std::vector<std::uint32_t> surface(std::size_t(pitch) * (c.h + 4), 0x5A5A5A5Au);
    Picture picture;
    picture.update(video, kSteady);
    scaleRows(picture, RowSpan{0, height}, surface.data(), pitch, r);
    std::vector<Rect> rects;
    double x = width / 2.0, y = height * 0.8;
    for (int frame = 0; frame < 24; ++frame) {
      const double angle = 0.9 * std::sin(frame * 0.7);
      const double nx = width / 2.0 + std::sin(angle) * height * 0.6;
      const double ny = height * 0.1 + std::cos(angle) * height * 0.6;
      if (video.info().text) {
        video.printAt(1 + frame % 20, 1 + (frame * 7) % 70, frame % 3 ? "rod" : "");
        video.color(frame % 2 ? 23 : 7);  // every second text blinks
        video.printAt(22, 1 + frame, "*");
        video.setCursorVisible(true);
        video.locate(1 + frame % 25, 1 + (frame * 13) % 80);
      } else {
        video.line(width / 2.0, height * 0.1, x, y, 0);
        video.line(width / 2.0, height * 0.1, nx, ny, 15);
        video.circle(nx, ny, 6, 14);
        // Points far apart in one row, moved every frame: several runs in a row.
        for (int k = 0; k < 5; ++k) {
          const int py = (frame * 37 + k * 11) % height, px = (frame * 53 + k * 131) % width;
          video.pset(px, py, frame % 2 ? 0 : 13);
          video.pset(width - 1 - px, py, 12);
          video.pset(px / 2, py, 11);
        }
      }
      x = nx;
      y = ny;
      const BlinkPhase phase{frame % 3 != 0, frame % 4 < 2};
      const std::vector<std::uint32_t> before = surface;
      const RowSpan span = picture.update(video, phase);
      const int n = scaleChanged(picture, span, surface.data(), pitch, r, rects);
      ASSERT_EQ(n, static_cast<int>(rects.size()));

      Picture whole;
      whole.update(video, phase);
      bool same = true;
      for (int py = 0; py < height && same; ++py)
        same = std::equal(picture.row(py), picture.row(py) + width, whole.row(py));
      EXPECT_TRUE(same) << "picture, frame " << frame;
      std::vector<std::uint32_t> want(surface.size(), 0x5A5A5A5Au);
      scaleRows(whole, RowSpan{0, height}, want.data(), pitch, r);
      for (std::size_t i = 0; i < want.size(); ++i)  // outside the picture: as it was
        if (want[i] == 0x5A5A5A5Au) want[i] = surface[i];
      EXPECT_TRUE(surface == want) << "surface, frame " << frame;
      for (int sy = 0; sy < c.h + 4; ++sy)
        for (int sx = 0; sx < pitch; ++sx) {
          const std::size_t i = std::size_t(sy) * pitch + sx;
          if (surface[i] == before[i]) continue;
          const bool inside = std::any_of(rects.begin(), rects.end(), [&](const Rect& q) {
            return sx >= q.x && sx < q.x + q.w && sy >= q.y && sy < q.y + q.h;
          });
          ASSERT_TRUE(inside) << "frame " << frame << ", surface pixel " << sx << "," << sy;
        }
    }
  }
}

}  // namespace
}  // namespace pc::host

namespace pc::host {
namespace {

// Points far apart in one row (the Poincare movie's frames) are converted and sent as short
// runs, not as the row between them, once the row has changed after a whole conversion; a row
// drawn again as it was is not converted at all.
TEST(WindowPicture, FarApartPointsOfARowAreConvertedAndSentAsShortRuns) {
  Video video{Profile{}};
  video.setScreen(12);
  Picture picture;
  picture.update(video, kSteady);
  const Rect r{0, 0, 960, 720};
  std::vector<std::uint32_t> surface(960u * 720u, 0);
  scaleRows(picture, RowSpan{0, 480}, surface.data(), 960, r);
  auto points = [&](int colour, int shift) {
    for (int y = 100; y < 200; y += 5) {
      video.pset(20 + y + shift, y, colour);
      video.pset(620 - y - shift, y, colour);
    }
  };
  points(15, 0);
  video.pset(300, 300, 15);
  std::vector<Rect> rects;
  scaleChanged(picture, picture.update(video, kSteady), surface.data(), 960, r, rects);
  video.pset(300, 300, 0);
  video.pset(300, 300, 15);  // as it was
  points(0, 0);              // the next frame: the old points erased, new ones drawn
  points(14, 100);
  const RowSpan span = picture.update(video, kSteady);
  EXPECT_EQ(span.first, 100);
  EXPECT_EQ(span.last, 196);
  ASSERT_EQ(picture.runs(100).size(), 4u);
  EXPECT_EQ(picture.runs(100)[0], (Video::ColumnSpan{120, 128}));
  EXPECT_EQ(picture.runs(100)[1], (Video::ColumnSpan{216, 224}));
  EXPECT_EQ(picture.runs(100)[2], (Video::ColumnSpan{416, 424}));
  EXPECT_EQ(picture.runs(100)[3], (Video::ColumnSpan{520, 528}));
  scaleChanged(picture, span, surface.data(), 960, r, rects);
  long long area = 0;
  for (const Rect& q : rects) area += static_cast<long long>(q.w) * q.h;
  // 80 points of 12 surface columns by 1 or 2 rows; joined neighbours add at most 4096
  // pixels each. The rows between the points would be 600 x 144.
  EXPECT_LT(area, 80 * 4096);
  EXPECT_GT(rects.size(), 2u);
}

TEST(WindowPicture, ScalingWritesOnlyTheRowsOfTheChangedSpan) {
  Video video{Profile{}};
  video.setScreen(2);  // 640 x 200: each row is 2.4 window rows at 480
  video.line(0, 100, 639, 100, 1);
  Picture picture;
  picture.update(video, kSteady);
  const Rect r{10, 5, 640, 480};
  std::vector<std::uint32_t> surface(660u * 495u, 0x12345678u);
  const RowSpan rows = scaleRows(picture, RowSpan{100, 101}, surface.data(), 660, r);
  EXPECT_EQ(rows.first, 5 + 240);  // ceil(100 * 480 / 200)
  EXPECT_EQ(rows.last, 5 + 243);   // ceil(101 * 480 / 200)
  const std::uint32_t white = argbOf(pc::HostPort::colourOf(video, 1));
  for (int y = 0; y < 495; ++y) {
    const bool inside = y >= rows.first && y < rows.last;
    EXPECT_EQ(surface[std::size_t(y) * 660 + 10] == white, inside) << "row " << y;
  }
  EXPECT_EQ(surface[std::size_t(rows.first) * 660 + 9], 0x12345678u);    // left of the picture
  EXPECT_EQ(surface[std::size_t(rows.first) * 660 + 650], 0x12345678u);  // right of it
}

// The nearest-neighbour scaling as it was first written, a division for every pixel: the
// fast paths must give exactly its pixels.
RowSpan referenceScaleRows(const Picture& picture, RowSpan span, std::uint32_t* surface,
                           int pitchPixels, Rect r) {
  const long long W = picture.width(), H = picture.height();
  if (W <= 0 || H <= 0 || r.w <= 0 || r.h <= 0 || span.empty()) return RowSpan{};
  const int d0 = static_cast<int>((span.first * static_cast<long long>(r.h) + H - 1) / H);
  const int d1 = static_cast<int>(
      std::min<long long>(r.h, (span.last * static_cast<long long>(r.h) + H - 1) / H));
  if (d0 >= d1) return RowSpan{};
  for (int dy = d0; dy < d1; ++dy) {
    const std::uint32_t* in = picture.row(static_cast<int>(dy * H / r.h));
    std::uint32_t* out = surface + static_cast<std::size_t>(r.y + dy) * pitchPixels + r.x;
    for (int dx = 0; dx < r.w; ++dx) out[dx] = in[dx * W / r.w];
  }
  return RowSpan{r.y + d0, r.y + d1};
}

TEST(WindowPicture, ScalingGivesTheSamePixelsAsOnePixelAtATime) {
  struct Case {
    int mode;  // 12: 640 x 480, 7: 320 x 200, 9: 640 x 350, 2: 640 x 200, 0: 640 x 400 text
    int w, h;  // the picture's rectangle in the surface
  };
  const Case cases[] = {
      {12, 640, 480},   {12, 960, 720},  {12, 1280, 960}, {12, 1600, 1200}, {12, 1920, 1440},
      {12, 2560, 1920}, {12, 961, 721},  {12, 1000, 750}, {12, 320, 240},   {12, 317, 203},
      {7, 960, 720},    {7, 1280, 960},  {7, 640, 480},   {7, 1000, 750},   {9, 960, 720},
      {9, 1280, 960},   {9, 1600, 1200}, {2, 960, 720},   {2, 1920, 1440},  {0, 960, 720},
      {0, 1280, 960},   {0, 1600, 1200}, {0, 1119, 839},  {12, 1, 1},       {7, 7, 3},
  };
  const RowSpan spans[] = {{0, 1}, {100, 101}, {17, 145}, {0, 480}};
  for (const Case& c : cases) {
    Video video{Profile{}};
    video.setScreen(c.mode);
    const int width = video.info().width, height = video.info().height;
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        seed = seed * 1103515245u + 12345u;
        video.setPixel(x, y, static_cast<int>(seed >> 16) & 15);
      }
    Picture picture;
    picture.update(video, kSteady);
    const Rect r{3, 2, c.w, c.h};
    const int pitch = c.w + 7;
    for (RowSpan span : spans) {
      span.last = std::min(span.last, height);
      std::vector<std::uint32_t> fast(std::size_t(pitch) * (c.h + 4), 0x5A5A5A5Au);
      std::vector<std::uint32_t> slow = fast;
      const RowSpan a = scaleRows(picture, span, fast.data(), pitch, r);
      const RowSpan b = referenceScaleRows(picture, span, slow.data(), pitch, r);
      EXPECT_TRUE(a.first == b.first && a.last == b.last)
          << "mode " << c.mode << " at " << c.w << " x " << c.h;
      EXPECT_TRUE(fast == slow) << "mode " << c.mode << " at " << c.w << " x " << c.h << ", rows "
                                << span.first << ".." << span.last;
    }
  }
}

}  // namespace
}  // namespace pc::host

#endif  // BRAKEMOOR_HAVE_WINDOW
