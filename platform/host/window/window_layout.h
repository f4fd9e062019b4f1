// SPDX-License-Identifier: MIT
#pragma once
// Where the window host puts the picture, and how big the window opens. Pure arithmetic,
// tested without a display.
//
// Every screen mode is shown at 4:3. The picture's whole-number scales are steps of
// 320 x 240 pixels (the 4:3 picture of the PC's 320-column modes): scale 2 is 640 x 480,
// scale 3 is 960 x 720, scale 4 is 1280 x 960. Around the picture lies a border of 1/64 of its
// size on every side, in the PC's border colour, as on a monitor; whatever the window has
// beyond that is letterboxed in the same colour.
#include "platform/host/pixels/pixels.h"

namespace pc::host {

struct Size {
  int w = 0, h = 0;
  bool operator==(const Size&) const = default;
};

inline constexpr int kMaxScale = 16;

// The picture at whole-number scale `scale` with its border: 330 x 247.5 per step, the half
// rounded up.
Size windowSizeAtScale(int scale);

// The largest whole-number scale whose picture with its border fits in `w` x `h` pixels;
// 0 when not even scale 1 does.
int scaleThatFits(int w, int h);

// The scale a window opens at on a desktop whose usable area (without panels and docks) is
// `usableW` x `usableH`: the largest whose window takes at most about 80% of the usable
// height and 90% of its width, but at least 2 when that fits the usable area at all, and
// at least 1.
int openingScale(int usableW, int usableH);

// The picture's rectangle in a window of `w` x `h` pixels: centred at the largest
// whole-number scale that fits, or, with `anyScale` (or in a window too small for scale 1),
// the largest 4:3 rectangle that leaves the border (pictureRect).
Rect layoutPicture(int w, int h, bool anyScale);

}  // namespace pc::host
