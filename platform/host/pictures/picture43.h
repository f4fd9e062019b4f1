// SPDX-License-Identifier: MIT
#pragma once
// The visible screen as a person sees it in the window: at 4:3, on a whole step of
// 320 x 240 pixels (scale 2 is 640 x 480, 4 is 1280 x 960), each pixel the colour number of
// the screen pixel under it (nearest, so the picture stays crisp), with the colours the
// person sees. For screenshots (indexed PNG) and recorded clips (GIF).
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/video.h"

namespace pc::host {

// The least scale that shows every pixel of a screen `width` x `height`: 2 for the 640-pixel
// modes, 3 for the Hercules card's 720 x 348.
int leastScaleFor(int width, int height);

struct Picture43 {
  int width = 0, height = 0;          // 320 x scale by 240 x scale
  std::vector<std::uint8_t> indices;  // colour numbers, row by row
  std::array<Rgb, 16> palette{};      // what colour numbers 0..15 look like
  int mode = 0;                       // the screen mode, and its own pixels
  int screenWidth = 0, screenHeight = 0;
};

// The screen of `video` now, at `scale` (1..16). Blinking text is shown in its "on" phase;
// the text cursor and the mouse pointer are left out, as in snapshots.
void takePicture43(const Video& video, int scale, Picture43& out);

// Writes `picture` as an 8-bit indexed PNG (its palette as the PNG's), with a comment that
// names the screen mode and its pixels ("screen mode 12, 640 x 480 pixels, shown at 4:3").
// Returns false when the file cannot be written (nothing is left behind then).
bool writeIndexedPng(const Picture43& picture, const std::filesystem::path& file);

}  // namespace pc::host
