// SPDX-License-Identifier: MIT
// Where the window puts the picture and how big it opens: whole-number scales of 320 x 240
// with the border around them, the rest letterboxed; the opening scale for common desktops.
// Built with the window host only (BRAKEMOOR_WINDOW=ON, which defines BRAKEMOOR_HAVE_WINDOW).
#ifdef BRAKEMOOR_HAVE_WINDOW
#include <gtest/gtest.h>

#include <string>

#include "platform/host/window/window_layout.h"

namespace pc::host {
namespace {

TEST(WindowLayout, OpensAtTheLargestWholeScaleThatSitsComfortablyOnTheDesktop) {
  struct Case {
    int usableW, usableH, scale;
  };
  const Case cases[] = {
      {1920, 1080, 3},  // 990 x 743, not 1320 x 990 (92% of the height)
      {1920, 1040, 3},  // the same with a panel
      {2560, 1440, 4},  // 1320 x 990
      {3840, 2160, 6},  // 1980 x 1485
      {1280, 1024, 3}, {1366, 768, 2},
      {800, 600, 2},                   // 80% would allow only scale 1, but 2 fits the screen
      {640, 480, 1},   {200, 150, 1},  // never below 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.usableW) + "x" + std::to_string(c.usableH));
    EXPECT_EQ(openingScale(c.usableW, c.usableH), c.scale);
  }
  EXPECT_EQ(windowSizeAtScale(2), (Size{660, 495}));
  EXPECT_EQ(windowSizeAtScale(3), (Size{990, 743}));
}

TEST(WindowLayout, ResizedWindowsKeepWholeScalesLetterboxed) {
  struct Case {
    int w, h;
    bool anyScale;
    Rect expected;
  };
  const Case cases[] = {
      {990, 743, false, {15, 11, 960, 720}},      // the opening size: scale 3 with its border
      {989, 743, false, {174, 131, 640, 480}},    // one pixel less: scale 2
      {1920, 1080, false, {320, 60, 1280, 960}},  // fullscreen: bars on all sides
      {1920, 1080, true, {262, 16, 1396, 1047}},  // any scale: as large as fits
      {2000, 500, false, {680, 10, 640, 480}},    // wide: the height decides
      {330, 248, false, {5, 4, 320, 240}},        // the smallest whole scale
      {200, 150, false, {3, 2, 193, 145}},        // smaller still: any scale
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(layoutPicture(c.w, c.h, c.anyScale), c.expected);
  }
  EXPECT_EQ(scaleThatFits(329, 10000), 0);
  EXPECT_EQ(scaleThatFits(100000, 100000), kMaxScale);
}

}  // namespace
}  // namespace pc::host

#endif  // BRAKEMOOR_HAVE_WINDOW
