// SPDX-License-Identifier: MIT
#include "platform/host/window/window_layout.h"

#include <algorithm>

namespace pc::host {

Size windowSizeAtScale(int scale) {
  const int k = std::clamp(scale, 1, kMaxScale);
  // Adding 1 before halving rounds up: scale 3 gives 990 x 743, not 742.
  return Size{330 * k, (495 * k + 1) / 2};
}

int scaleThatFits(int w, int h) {
  int k = 0;
  while (k < kMaxScale) {
    const Size next = windowSizeAtScale(k + 1);
    if (next.w > w || next.h > h) break;
    ++k;
  }
  return k;
}

int openingScale(int usableW, int usableH) {
  const int comfortable =
      scaleThatFits(static_cast<int>(usableW * 0.9), static_cast<int>(usableH * 0.8));
  const int whole = scaleThatFits(usableW, usableH);
  // On a usable area of 1024 x 600, 90% by 80% is 921 x 480, where only scale 1 fits. Scale 2
  // needs 660 x 495, which the whole area holds, so 2 wins.
  return std::max({1, comfortable, std::min(2, whole)});
}

Rect layoutPicture(int w, int h, bool anyScale) {
  const int k = anyScale ? 0 : scaleThatFits(w, h);
  if (k == 0) return pictureRect(w, h);
  Rect r;
  r.w = 320 * k;
  r.h = 240 * k;
  r.x = (w - r.w) / 2;
  r.y = (h - r.h) / 2;
  return r;
}

}  // namespace pc::host
