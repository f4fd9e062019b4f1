// SPDX-License-Identifier: MIT
// The screen's drawing: lines, circles, flood fill and images, driven directly.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/host_port.h"
#include "platform/video.h"
#include "tests/video/video_fixture.h"

namespace pc {
namespace {

using namespace video_test;

// ---- lines ------------------------------------------------------------------------------

TEST(VideoLine, BothEndPointsDrawnInEveryDirection) {
  const std::vector<std::array<int, 4>> lines = {
      {10, 10, 30, 17}, {30, 17, 10, 10}, {10, 10, 17, 30}, {17, 30, 10, 10}, {30, 10, 10, 17},
      {10, 17, 30, 10}, {5, 5, 5, 40},    {40, 5, 5, 5},    {12, 12, 12, 12}, {0, 0, 639, 479}};
  for (const auto& l : lines) {
    Video v = screen(12);
    v.line(l[0], l[1], l[2], l[3], 4);
    EXPECT_EQ(v.pixel(l[0], l[1]), 4) << l[0] << "," << l[1] << " - " << l[2] << "," << l[3];
    EXPECT_EQ(v.pixel(l[2], l[3]), 4) << l[0] << "," << l[1] << " - " << l[2] << "," << l[3];
    // One pixel per step of the longer axis: no gaps, no doubling.
    const int steps = std::max(std::abs(l[2] - l[0]), std::abs(l[3] - l[1]));
    EXPECT_EQ(litPixels(v).size(), static_cast<std::size_t>(steps + 1));
  }
}

TEST(VideoLine, StylePatternStartsAtFirstPointAndRepeats) {
  Video v = screen(12);
  v.line(100, 50, 131, 50, 15, LineKind::line, 0x4444);
  std::vector<int> drawn;
  for (int x = 100; x <= 131; ++x)
    if (v.pixel(x, 50) == 15) drawn.push_back(x - 100);
  EXPECT_EQ(drawn, (std::vector<int>{1, 5, 9, 13, 17, 21, 25, 29}));

  // Drawn right to left, the pattern starts at the right end.
  Video w = screen(12);
  w.line(131, 60, 100, 60, 15, LineKind::line, 0x8000);
  EXPECT_EQ(w.pixel(131, 60), 15);
  EXPECT_EQ(w.pixel(115, 60), 15);
  EXPECT_EQ(litPixels(w).size(), 2u);

  // Bits cleared in the pattern leave the pixels beneath as they were.
  Video u = screen(12);
  u.line(0, 70, 15, 70, 2);
  u.line(0, 70, 15, 70, 9, LineKind::line, 0xFF00);
  EXPECT_EQ(u.pixel(7, 70), 9);
  EXPECT_EQ(u.pixel(8, 70), 2);
}

TEST(VideoLine, FarOffScreenEndPointsAreClippedNotWalked) {
  Video v = screen(12);
  v.line(-1e12, 100, 1e12, 100, 3);
  for (int x = 0; x < 640; x += 71) EXPECT_EQ(v.pixel(x, 100), 3);
  // The style phase counts from the first point even when it is off the screen.
  Video w = screen(12);
  w.line(-3, 0, 40, 0, 5, LineKind::line, 0x8000);
  EXPECT_EQ(litPixels(w), (std::set<std::pair<int, int>>{{13, 0}, {29, 0}}));
  // Not-a-number coordinates draw nothing.
  w.line(0, 0, std::nan(""), 5, 5);
  EXPECT_EQ(litPixels(w).size(), 2u);
}

TEST(VideoLine, BoxAndFilledBox) {
  Video v = screen(12);
  v.line(30, 40, 10, 20, 6, LineKind::box);  // corners in either order
  for (int i = 10; i <= 30; ++i) {
    EXPECT_EQ(v.pixel(i, 20), 6);
    EXPECT_EQ(v.pixel(i, 40), 6);
  }
  for (int j = 20; j <= 40; ++j) {
    EXPECT_EQ(v.pixel(10, j), 6);
    EXPECT_EQ(v.pixel(30, j), 6);
  }
  EXPECT_EQ(v.pixel(20, 30), 0);
  EXPECT_EQ(litPixels(v).size(), 80u);

  Video f = screen(12);
  f.line(12, 14, 10, 10, 9, LineKind::filledBox, 0x0001);  // the style is ignored
  EXPECT_EQ(litPixels(f).size(), 15u);
  EXPECT_EQ(f.pixel(11, 12), 9);
  // Clipped at the screen edge.
  f.line(630, 470, 700, 500, 1, LineKind::filledBox);
  EXPECT_EQ(f.pixel(639, 479), 1);
  EXPECT_EQ(f.pixel(629, 479), 0);
}

// ---- circles ----------------------------------------------------------------------------

// An outline is closed and gap-free when every pixel has at least two 8-neighbours.
void expectClosedOutline(const std::set<std::pair<int, int>>& lit, const std::string& what) {
  for (auto [x, y] : lit) {
    int neighbours = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if ((dx || dy) && lit.count({x + dx, y + dy})) ++neighbours;
    ASSERT_GE(neighbours, 2) << what << " at " << x << "," << y;
  }
}

TEST(VideoCircle, SymmetricGapFreeWithExtremesAtTheRadii) {
  for (double aspect : {1.0, 0.5, 0.7, 2.0, 0.25}) {
    for (int r = 2; r <= 60; r += 3) {
      Video v = screen(12);
      v.circle(320, 240, r, 14, aspect);
      const auto lit = litPixels(v);
      const std::string what = "r=" + std::to_string(r) + " aspect=" + std::to_string(aspect);
      const auto a = static_cast<long long>(aspect < 1 ? r : std::nearbyint(r / aspect));
      const auto b = static_cast<long long>(aspect < 1 ? std::nearbyint(r * aspect) : r);
      for (auto [x, y] : lit) {
        ASSERT_TRUE(lit.count({640 - x, y}) && lit.count({x, 480 - y})) << what;
        ASSERT_LE(std::abs(x - 320), a) << what;
        ASSERT_LE(std::abs(y - 240), b) << what;
      }
      EXPECT_TRUE(lit.count({320 + static_cast<int>(a), 240})) << what;
      EXPECT_TRUE(lit.count({320, 240 - static_cast<int>(b)})) << what;
      if (b > 0) expectClosedOutline(lit, what);
    }
  }
}

TEST(VideoCircle, DefaultAspectLooksRoundAndWindowScalesTheRadius) {
  // 640x350: vertical radius = 4/3 * 350/640 * r.
  Video v = screen(9);
  v.circle(320, 175, 60, 15);
  EXPECT_EQ(v.pixel(380, 175), 15);
  EXPECT_EQ(v.pixel(320, 175 - 44), 15);  // 60 * 0.7292 = 43.75 -> 44
  EXPECT_EQ(v.pixel(320, 175 - 45), 0);

  // 320x200 with the logical window: the centre (319.5, 239.5) maps to (159.5, 99.5), both
  // rounded to even (160, 100); radius 40 units is 40 * 319/639 = 19.97 -> 20 pixels.
  Video w = screen(1);
  w.setWindowScreen(0, 0, 639, 479);
  w.circle(319.5, 239.5, 40, 3, 1.0);
  EXPECT_EQ(w.pixel(160 + 20, 100), 3);
  EXPECT_EQ(w.pixel(160, 100 + 20), 3);
  EXPECT_EQ(w.pixel(160 - 21, 100), 0);

  // The note of the reaction demonstration: radius 5, aspect 0.7: vertical radius 3.5 -> 4.
  Video n = screen(1);
  n.circle(207, 16, 5, 3, 0.7);
  EXPECT_EQ(n.pixel(212, 16), 3);
  EXPECT_EQ(n.pixel(207, 12), 3);
  EXPECT_EQ(n.pixel(207, 11), 0);
}

// ---- flood fill -------------------------------------------------------------------------

TEST(VideoPaint, FillsUpToTheBorderAroundAHole) {
  Video v = screen(1);
  v.line(20, 20, 100, 80, 3, LineKind::box);
  v.line(40, 40, 60, 60, 3, LineKind::box);  // the hole
  v.pset(50, 50, 1);                         // inside the hole, must stay
  v.line(70, 21, 70, 79, 2);                 // pixels of the fill colour do not stop it
  v.paint(30, 30, 2, 3);
  EXPECT_EQ(v.pixel(21, 21), 2);
  EXPECT_EQ(v.pixel(99, 79), 2);
  EXPECT_EQ(v.pixel(61, 50), 2);
  EXPECT_EQ(v.pixel(90, 50), 2);  // beyond the line of colour 2
  EXPECT_EQ(v.pixel(50, 50), 1);
  EXPECT_EQ(v.pixel(45, 45), 0);
  EXPECT_EQ(v.pixel(20, 20), 3);
  EXPECT_EQ(v.pixel(10, 10), 0);  // outside the border
  EXPECT_EQ(v.pixel(101, 50), 0);
}

TEST(VideoPaint, NothingFromTheBorderOrOutside) {
  Video v = screen(12);
  v.line(10, 10, 20, 20, 3, LineKind::box);
  v.paint(10, 15, 5, 3);  // on the border
  v.paint(-5, 15, 5, 3);  // off the screen
  v.paint(700, 15, 5, 3);
  EXPECT_EQ(v.pixel(15, 15), 0);
  EXPECT_EQ(v.pixel(0, 0), 0);
  // A region open to the screen edge fills the whole screen except the border.
  v.paint(0, 0, 5, 3);
  EXPECT_EQ(v.pixel(639, 479), 5);
  EXPECT_EQ(v.pixel(15, 15), 0);
}

// ---- images -----------------------------------------------------------------------------

TEST(VideoImage, XorTwiceAndPresetTwiceRestore) {
  for (int mode : {1, 2, 12}) {
    Video v = screen(mode);
    for (int i = 0; i < 40; ++i) v.pset(i * 7 % 50, i * 3 % 30, i);
    v.line(0, 0, 60, 40, 2, LineKind::box);
    std::vector<int> before;
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 70; ++x) before.push_back(v.pixel(x, y));
    auto snapshot = [&v] {
      std::vector<int> s;
      for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 70; ++x) s.push_back(v.pixel(x, y));
      return s;
    };

    Image cell = v.getImage(8, 16, 15, 23);
    ASSERT_EQ(cell.width, 8);
    ASSERT_EQ(cell.height, 8);
    v.putImage(8, 16, cell, PutAction::preset);
    const int mask = v.info().colours - 1;
    EXPECT_EQ(v.pixel(8, 16), cell.pixels[0] ^ mask) << "mode " << mode;
    v.putImage(8, 16, v.getImage(8, 16, 15, 23), PutAction::preset);
    EXPECT_EQ(snapshot(), before) << "mode " << mode;

    Image note = v.getImage(0, 0, 20, 12);
    v.putImage(30, 20, note, PutAction::xorAction);
    v.putImage(30, 20, note, PutAction::xorAction);
    EXPECT_EQ(snapshot(), before) << "mode " << mode;
  }
}

TEST(VideoImage, ActionsClippingAndCaptureOutsideTheScreen) {
  Video v = screen(12);
  v.fillPixels(0, 0, 1, 0, 12);  // 1100b
  Image img{2, 1, {10, 10}};     // 1010b
  v.putImage(0, 0, img, PutAction::andAction);
  EXPECT_EQ(v.pixel(0, 0), 8);
  v.putImage(0, 0, img, PutAction::orAction);
  EXPECT_EQ(v.pixel(0, 0), 10);
  v.putImage(638, 479, Image{4, 4, std::vector<std::uint8_t>(16, 7)}, PutAction::pset);
  EXPECT_EQ(v.pixel(639, 479), 7);
  v.putImage(-1e12, 5, img, PutAction::pset);  // wholly off the screen: nothing
  EXPECT_EQ(dosErrorCode([&] { v.getImage(630, 470, 640, 479); }), 5);
}

}  // namespace
}  // namespace pc
