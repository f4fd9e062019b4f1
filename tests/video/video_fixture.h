// SPDX-License-Identifier: MIT
#pragma once
// Helpers of the screen's tests: a Video of a mode on an adapter, its lit pixels, a row's text,
// the DOS error number a call fails with.
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/video.h"

namespace pc::video_test {

inline Profile profileOf(Adapter adapter, bool colour = true) {
  Profile p;
  p.adapter = adapter;
  p.colourDisplay = colour;
  return p;
}

inline Video screen(int mode, Adapter adapter = Adapter::vga) {
  Video v(profileOf(adapter));
  v.setScreen(mode);
  return v;
}

// The set pixels (non-zero) of the whole screen.
inline std::set<std::pair<int, int>> litPixels(const Video& v) {
  std::set<std::pair<int, int>> lit;
  for (int y = 0; y < v.info().height; ++y)
    for (int x = 0; x < v.info().width; ++x)
      if (v.pixel(x, y) != 0) lit.insert({x, y});
  return lit;
}

inline int dosErrorCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const DosError& e) {
    return e.code();
  }
  return 0;
}

// The text of one row of the active page.
inline std::string rowText(const Video& v, int row) {
  std::string s;
  for (int c = 1; c <= v.info().columns; ++c) s += static_cast<char>(v.charAt(row, c));
  return s;
}

}  // namespace pc::video_test
