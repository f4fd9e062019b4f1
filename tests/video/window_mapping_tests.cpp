// SPDX-License-Identifier: MIT
// Window coordinates onto pixels: whole numbers (looked up) and every other value (computed)
// land where roundHalfEven((x - x1) * (width - 1) / (x2 - x1)) puts them, near the window and
// far beyond it; and a line drawn partly off the screen keeps the pixels the same line has on
// a screen wide enough to hold it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/video.h"

namespace pc {
namespace {

struct WindowCase {
  int mode;
  double x1, y1, x2, y2;
};

double expected(double v, double w1, double w2, int pixels) {
  return std::nearbyint((v - w1) * (pixels - 1) / (w2 - w1));
}

// Coordinates around `lo`..`hi`: whole numbers within and far outside, halves, and values a
// hair off a whole number (which must not be taken for it).
std::vector<double> coordinates(double lo, double hi) {
  std::vector<double> out;
  for (double v = std::floor(lo) - 1100; v <= std::ceil(hi) + 1100; v += 7) {
    out.push_back(v);
    out.push_back(v + 0.5);
    out.push_back(std::nextafter(v, v + 1));
    out.push_back(std::nextafter(v, v - 1));
  }
  out.push_back(-0.0);
  return out;
}

class WindowMapping : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WindowMapping, PointsLandWhereTheFormulaPutsThem) {
  const WindowCase c = GetParam();
  Video v(Profile{});
  v.setScreen(c.mode);
  v.setWindowScreen(c.x1, c.y1, c.x2, c.y2);
  const int w = v.info().width, h = v.info().height;
  const double yMid = (c.y1 + c.y2) / 2, xMid = (c.x1 + c.x2) / 2;
  int colour = 1;
  const auto check = [&](double x, double y) {
    colour = colour % (v.info().colours - 1) + 1;
    const double px = expected(x, c.x1, c.x2, w), py = expected(y, c.y1, c.y2, h);
    const bool on = px >= 0 && py >= 0 && px < w && py < h;
    v.pset(x, y, colour);
    if (on) {
      ASSERT_EQ(v.pixel(static_cast<int>(px), static_cast<int>(py)), colour) << x << "," << y;
      ASSERT_EQ(v.point(x, y), colour) << x << "," << y;
    } else {
      ASSERT_EQ(v.point(x, y), -1) << x << "," << y;
    }
  };
  for (const double x : coordinates(c.x1, c.x2)) check(x, yMid);
  for (const double y : coordinates(c.y1, c.y2)) check(xMid, y);
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowMapping,
                         ::testing::Values(WindowCase{12, 0, 0, 639, 479},
                                           WindowCase{1, 0, 0, 639, 479},
                                           WindowCase{2, 0, 0, 639, 479},
                                           WindowCase{12, 0.5, 0.5, 639.5, 479.5},
                                           WindowCase{9, -10.5, 3.25, 700.75, 500},
                                           WindowCase{12, -1e6, -1e6, 1e6, 1e6}));

// Lines partly off a 640 x 200 screen against the same lines on the 640 x 480 screen (the
// window mapping is off, so both take the same pixel coordinates).
TEST(WindowMapping, ClippedLinesKeepTheirOnScreenPixels) {
  struct Line {
    int x1, y1, x2, y2;
  };
  const Line lines[] = {{10, 150, 60, 260},   {600, 190, 700, 205}, {-30, -4, 40, 30},
                        {320, 250, 330, 100}, {5, 199, 639, 199},   {-1, 0, 639, 400}};
  for (const Line& l : lines) {
    Video tall(Profile{}), flat(Profile{});
    tall.setScreen(12);
    flat.setScreen(8);  // 640 x 200
    tall.line(l.x1, l.y1, l.x2, l.y2, 5);
    flat.line(l.x1, l.y1, l.x2, l.y2, 5);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 640; ++x)
        ASSERT_EQ(flat.pixel(x, y), tall.pixel(x, y))
            << l.x1 << "," << l.y1 << " " << x << "," << y;
  }
}

}  // namespace
}  // namespace pc
