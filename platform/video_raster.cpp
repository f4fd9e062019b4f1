// SPDX-License-Identifier: MIT
// The raster operations of Video in graphics modes: the window mapping, points, lines and
// boxes, circles and ellipses, PAINT, GET and PUT, and the fast fills. Every operation clips to
// the screen and marks the physical rows it changes.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/numbers.h"
#include "platform/video.h"
#include "platform/video_internal.h"

namespace pc {

using video_detail::illegal;

namespace {

// Coordinates beyond this are clamped before rasterising: far outside every screen, and small
// enough that the line arithmetic below cannot overflow 64 bits.
constexpr double kCoordinateLimit = 536870912.0;  // 2^29
// Ellipse radii above this are not drawn (the integer midpoint arithmetic would overflow).
constexpr long long kRadiusLimit = 16384;

// Integral window coordinates this far beyond the window's edges are mapped by table.
constexpr int kMapMargin = 1024;
// Windows wider than this (in world units) are mapped by arithmetic only.
constexpr double kMapTableSpan = 8192;

inline long long clampToLong(double v) {
  if (!(v > -kCoordinateLimit)) return static_cast<long long>(-kCoordinateLimit);  // also NaN
  if (v > kCoordinateLimit) return static_cast<long long>(kCoordinateLimit);
  return static_cast<long long>(v);
}

}  // namespace

void Video::setWindowScreen(double x1, double y1, double x2, double y2) {
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2) ||
      x1 == x2 || y1 == y2)
    illegal("window");
  windowX1_ = std::min(x1, x2);
  windowX2_ = std::max(x1, x2);
  windowY1_ = std::min(y1, y2);
  windowY2_ = std::max(y1, y2);
  windowSet_ = true;
  buildMapTable(xMap_, windowX1_, windowX2_, info_.width);
  buildMapTable(yMap_, windowY1_, windowY2_, info_.height);
}

// The drawing programs give whole-number coordinates almost always; their mapped positions
// are computed once per window by the very formula of mapAxis, so a table lookup gives the
// same value (a zero may come back without its sign, which no caller can tell). The window's
// size in pixels only changes with the mode, which clears the window.
void Video::buildMapTable(MapTable& table, double w1, double w2, int pixels) {
  table = MapTable{};
  if (!(w2 - w1 <= kMapTableSpan)) return;
  const double lo = std::floor(w1) - kMapMargin, hi = std::ceil(w2) + kMapMargin;
  // The mapping is monotonic: when both ends fit the coordinate range, every entry does.
  for (const double v : {lo, hi})
    if (!(std::fabs(mapAxis(v, w1, w2, pixels)) <= kCoordinateLimit)) return;
  table.pixels.clear();
  table.pixels.reserve(static_cast<std::size_t>(hi - lo + 1));
  for (double v = lo; v <= hi; v += 1)
    table.pixels.push_back(static_cast<std::int32_t>(mapAxis(v, w1, w2, pixels)));
  table.lo = lo;
  table.hi = hi;
  table.first = static_cast<long long>(lo);
}

double Video::mapAxis(double v, double w1, double w2, int pixels) {
  return pc::nearestEven((v - w1) * (pixels - 1) / (w2 - w1));
}

// Only a coordinate that is itself a whole number is looked up (one merely close to one maps
// by the formula, which may round it differently).
[[gnu::always_inline]] inline bool Video::lookUp(const MapTable& table, double v,
                                                 long long& pixel) {
  const bool above = v >= table.lo, below = v <= table.hi;
  const bool inRange = above & below;
  const double c = inRange ? v : table.lo;  // converted only when in range
  const auto i = static_cast<long long>(c);
  pixel = table.pixels[static_cast<std::size_t>(i - table.first)];
  return inRange && static_cast<double>(i) == c;
}

[[gnu::always_inline]] inline double Video::mapWith(const MapTable& table, double v, double w1,
                                                    double w2, int pixels) {
  long long p = 0;
  if (lookUp(table, v, p)) return static_cast<double>(p);
  return mapAxis(v, w1, w2, pixels);
}

inline double Video::mapX(double x) const {
  if (!windowSet_) return pc::nearestEven(x);
  return mapWith(xMap_, x, windowX1_, windowX2_, info_.width);
}

inline double Video::mapY(double y) const {
  if (!windowSet_) return pc::nearestEven(y);
  return mapWith(yMap_, y, windowY1_, windowY2_, info_.height);
}

void Video::pset(double x, double y, int colour) {
  ++drawCount_;
  if (info_.text) return;
  const double px = mapX(x), py = mapY(y);
  if (px >= 0 && py >= 0 && px < info_.width && py < info_.height)
    plot(static_cast<long long>(px), static_cast<long long>(py),
         static_cast<std::uint8_t>(drawColour(colour)));
}

int Video::point(double x, double y) const {
  if (info_.text) return -1;
  const double px = mapX(x), py = mapY(y);
  if (!(px >= 0 && py >= 0 && px < info_.width && py < info_.height)) return -1;
  return pixels_[static_cast<std::size_t>(py) * static_cast<std::size_t>(info_.width) +
                 static_cast<std::size_t>(px)];
}

// The solid line wholly on the screen, as nearly every line of the demonstrations: the walk
// of drawLinePixels without clipping (the minor coordinate moves monotonically between the
// ends). False, drawing nothing, when an end lies off the screen.
[[gnu::always_inline]] inline bool Video::solidOnScreen(long long x0, long long y0, long long x1,
                                                        long long y1, std::uint8_t colour) {
  const auto w64 = static_cast<unsigned long long>(info_.width);
  const auto h64 = static_cast<unsigned long long>(info_.height);
  const bool onScreen =
      (static_cast<unsigned long long>(x0) < w64) & (static_cast<unsigned long long>(x1) < w64) &
      (static_cast<unsigned long long>(y0) < h64) & (static_cast<unsigned long long>(y1) < h64);
  if (!onScreen) return false;
  const long long dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
  const long long sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  const bool xMajor = dx >= dy;
  const long long n = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
  const long long twoN = 2 * std::max(n, 1LL);
  const std::ptrdiff_t w = info_.width;
  const auto stepX = static_cast<std::ptrdiff_t>(sx), stepY = static_cast<std::ptrdiff_t>(sy);
  const std::ptrdiff_t majorStep = xMajor ? stepX : stepY * w;
  const std::ptrdiff_t minorStep = xMajor ? stepY * w : stepX;
  const long long rowMajor = xMajor ? 0 : sy, rowMinor = xMajor ? sy : 0;
  std::uint8_t* const base = pixels_.data();
  std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y0) * w + static_cast<std::ptrdiff_t>(x0);
  long long r = n;  // the remainder of (2 i dMinor + n) / (2 n) at i = 0
  constexpr long long kShortRun = 16;
  if (xMajor && n <= kShortRun) {
    // A short flat line: its few rows are marked with the columns between its ends after the
    // walk (each of its pixels lies there), which keeps the walk free of the record; a line
    // drawn again over itself changes nothing and marks nothing.
    bool changed = false;
    for (long long i = 0; i <= n; ++i) {
      changed |= base[at] != colour;
      base[at] = colour;
      r += 2 * dMinor;
      const bool carry = r >= twoN;
      at += majorStep + (carry ? minorStep : 0);
      r -= carry ? twoN : 0;
    }
    if (!changed) return true;
    const auto left = static_cast<std::uint16_t>(std::min(x0, x1));
    const auto right = static_cast<std::uint16_t>(std::max(x0, x1));
    for (long long y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
      markPixels(static_cast<std::size_t>(y), left, right);
    return true;
  }
  std::uint16_t* const firsts = changedFirst_.data();
  std::uint16_t* const lasts = changedLast_.data();
  const long long colMajor = xMajor ? sx : 0, colMinor = xMajor ? 0 : sx;
  long long py = y0, px = x0;
  // Without branches inside: the steps of a short line are too irregular to predict.
  for (long long i = 0; i <= n; ++i) {
    base[at] = colour;
    const auto column = static_cast<std::uint16_t>(px);
    std::uint16_t& first = firsts[py];
    std::uint16_t& last = lasts[py];
    first = column < first ? column : first;
    last = column > last ? column : last;
    r += 2 * dMinor;
    const bool carry = r >= twoN;
    at += majorStep + (carry ? minorStep : 0);
    py += rowMajor + (carry ? rowMinor : 0);
    px += colMajor + (carry ? colMinor : 0);
    r -= carry ? twoN : 0;
  }
  return true;
}

void Video::drawLinePixels(long long x0, long long y0, long long x1, long long y1,
                           std::uint8_t colour, std::uint16_t style) {
  // Pixel i (0..n along the major axis) lies at minor offset floor((2 i dMinor + n) / (2 n)):
  // the nearest pixel to the true line, halves away from the first point. The clipped range
  // of i is walked incrementally, so the cost is bounded by the screen size.
  const long long dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
  const long long sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
  const bool xMajor = dx >= dy;
  const long long n = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
  const long long twoN = 2 * std::max(n, 1LL);
  if (style == 0xFFFF && solidOnScreen(x0, y0, x1, y1, colour)) return;
  const long long major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
  const long long sMajor = xMajor ? sx : sy, sMinor = xMajor ? sy : sx;
  const long long majorSize = xMajor ? info_.width : info_.height;
  const long long minorSize = xMajor ? info_.height : info_.width;
  // Steps whose major coordinate lies on the screen.
  long long lo = sMajor > 0 ? -major0 : major0 - (majorSize - 1);
  long long hi = sMajor > 0 ? majorSize - 1 - major0 : major0;
  lo = std::max(lo, 0LL);
  hi = std::min(hi, n);
  if (lo > hi) return;
  const auto width = static_cast<std::size_t>(info_.width);
  const long long start = 2 * lo * dMinor + n;
  // At the first point the quotient is 0 and the remainder n (n = 0 included).
  long long q = lo == 0 ? 0 : start / twoN, r = lo == 0 ? n : start % twoN;
  long long major = major0 + sMajor * lo;
  // The pixels of the row being walked, marked when the walk leaves it.
  long long runRow = -1, runLo = 0, runHi = 0;
  for (long long i = lo; i <= hi; ++i) {
    const long long minor = minor0 + sMinor * q;
    if (minor >= 0 && minor < minorSize && ((style >> (15 - (i & 15))) & 1u)) {
      const long long px = xMajor ? major : minor, py = xMajor ? minor : major;
      pixels_[static_cast<std::size_t>(py) * width + static_cast<std::size_t>(px)] = colour;
      if (py != runRow) {
        if (runRow >= 0)
          markPixels(static_cast<std::size_t>(runRow), static_cast<std::uint16_t>(runLo),
                     static_cast<std::uint16_t>(runHi));
        runRow = py;
        runLo = runHi = px;
      } else {
        runLo = std::min(runLo, px);
        runHi = std::max(runHi, px);
      }
    }
    major += sMajor;
    r += 2 * dMinor;
    if (r >= twoN) {
      r -= twoN;
      ++q;
    }
  }
  if (runRow >= 0)
    markPixels(static_cast<std::size_t>(runRow), static_cast<std::uint16_t>(runLo),
               static_cast<std::uint16_t>(runHi));
}

void Video::fillRect(long long x0, long long y0, long long x1, long long y1, std::uint8_t colour) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  x0 = std::max(x0, 0LL);
  y0 = std::max(y0, 0LL);
  x1 = std::min(x1, static_cast<long long>(info_.width) - 1);
  y1 = std::min(y1, static_cast<long long>(info_.height) - 1);
  if (x0 > x1 || y0 > y1) return;
  const auto width = static_cast<std::size_t>(info_.width);
  for (long long y = y0; y <= y1; ++y) {
    std::uint8_t* row = &pixels_[static_cast<std::size_t>(y) * width];
    std::fill(row + x0, row + x1 + 1, colour);
    markPixels(static_cast<std::size_t>(y), static_cast<std::uint16_t>(x0),
               static_cast<std::uint16_t>(x1));
  }
}

void Video::line(double x1, double y1, double x2, double y2, int colour, LineKind kind,
                 std::uint16_t style) {
  ++drawCount_;
  if (info_.text) return;
  long long px1 = 0, py1 = 0, px2 = 0, py2 = 0;
  // Four whole-number window coordinates (the usual case) are looked up with one test.
  const bool inX1 = lookUp(xMap_, x1, px1), inY1 = lookUp(yMap_, y1, py1);
  const bool inX2 = lookUp(xMap_, x2, px2), inY2 = lookUp(yMap_, y2, py2);
  if (!(windowSet_ & inX1 & inY1 & inX2 & inY2)) {
    const double fx1 = mapX(x1), fy1 = mapY(y1), fx2 = mapX(x2), fy2 = mapY(y2);
    if (std::isnan(fx1) || std::isnan(fy1) || std::isnan(fx2) || std::isnan(fy2)) return;
    px1 = clampToLong(fx1), py1 = clampToLong(fy1);
    px2 = clampToLong(fx2), py2 = clampToLong(fy2);
  }
  const auto c = static_cast<std::uint8_t>(drawColour(colour));
  switch (kind) {
    case LineKind::line:
      if (!(style == 0xFFFF && solidOnScreen(px1, py1, px2, py2, c)))
        drawLinePixels(px1, py1, px2, py2, c, style);
      break;
    case LineKind::box:
      drawLinePixels(px1, py1, px2, py1, c, style);
      drawLinePixels(px1, py2, px2, py2, c, style);
      drawLinePixels(px1, py1, px1, py2, c, style);
      drawLinePixels(px2, py1, px2, py2, c, style);
      break;
    case LineKind::filledBox:
      fillRect(px1, py1, px2, py2, c);
      break;
  }
}

void Video::circle(double x, double y, double radius, int colour, std::optional<double> aspect) {
  ++drawCount_;
  if (info_.text || !(radius >= 0)) return;
  const double fcx = mapX(x), fcy = mapY(y);
  if (std::isnan(fcx) || std::isnan(fcy)) return;
  double r = radius;
  if (windowSet_) r = radius * (info_.width - 1) / (windowX2_ - windowX1_);
  double asp = aspect.value_or(4.0 / 3.0 * info_.height / info_.width);
  if (std::isnan(asp)) return;
  asp = std::fabs(asp);
  double fa, fb;
  if (asp < 1) {
    fa = r;
    fb = r * asp;
  } else {
    fa = r / asp;
    fb = r;
  }
  fa = pc::nearestEven(fa);
  fb = pc::nearestEven(fb);
  if (!(fa <= static_cast<double>(kRadiusLimit) && fb <= static_cast<double>(kRadiusLimit))) return;
  const auto a = static_cast<long long>(fa), b = static_cast<long long>(fb);
  const long long cx = clampToLong(fcx), cy = clampToLong(fcy);
  if (cx + a < 0 || cx - a >= info_.width || cy + b < 0 || cy - b >= info_.height) return;
  const auto c = static_cast<std::uint8_t>(drawColour(colour));
  auto plot4 = [&](long long px, long long py) {
    plot(cx + px, cy + py, c);
    plot(cx - px, cy + py, c);
    plot(cx + px, cy - py, c);
    plot(cx - px, cy - py, c);
  };
  if (b == 0) {  // a flat ellipse is a horizontal segment
    for (long long px = -a; px <= a; ++px) plot(cx + px, cy, c);
    return;
  }
  // Midpoint ellipse, decision values scaled by 4 to stay in integers.
  const long long a2 = a * a, b2 = b * b;
  long long px = 0, py = b;
  long long ddx = 0, ddy = 2 * a2 * py;
  long long d = 4 * b2 - 4 * a2 * b + a2;
  while (ddx < ddy) {
    plot4(px, py);
    ++px;
    ddx += 2 * b2;
    if (d < 0) {
      d += 4 * (ddx + b2);
    } else {
      --py;
      ddy -= 2 * a2;
      d += 4 * (ddx - ddy + b2);
    }
  }
  d = b2 * (2 * px + 1) * (2 * px + 1) + 4 * a2 * (py - 1) * (py - 1) - 4 * a2 * b2;
  while (py >= 0) {
    plot4(px, py);
    --py;
    ddy -= 2 * a2;
    if (d > 0) {
      d += 4 * (a2 - ddy);
    } else {
      ++px;
      ddx += 2 * b2;
      d += 4 * (ddx - ddy + a2);
    }
  }
  // The flanks end at (±a, 0); close any remainder of the last row.
  for (long long rest = px; rest <= a; ++rest) plot4(rest, 0);
}

void Video::paint(double x, double y, int fillColour, int borderColour) {
  ++drawCount_;
  if (info_.text) return;
  const double fx = mapX(x), fy = mapY(y);
  if (!(fx >= 0 && fy >= 0 && fx < info_.width && fy < info_.height)) return;
  const auto fill = static_cast<std::uint8_t>(drawColour(fillColour));
  const auto border = static_cast<std::uint8_t>(borderColour < 0 ? fill : drawColour(borderColour));
  const int w = info_.width, h = info_.height;
  const auto at = [w](int px, int py) {
    return static_cast<std::size_t>(py) * static_cast<std::size_t>(w) +
           static_cast<std::size_t>(px);
  };
  const int sx = static_cast<int>(fx), sy = static_cast<int>(fy);
  if (pixels_[at(sx, sy)] == border) return;
  // Scanline fill; `seen` marks pixels of the region already filled, since the region may
  // contain pixels of the fill colour.
  std::vector<std::uint8_t> seen(pixels_.size(), 0);
  std::vector<std::pair<int, int>> stack{{sx, sy}};
  auto open = [&](int px, int py) { return !seen[at(px, py)] && pixels_[at(px, py)] != border; };
  while (!stack.empty()) {
    auto [px, py] = stack.back();
    stack.pop_back();
    if (!open(px, py)) continue;
    int left = px, right = px;
    while (left > 0 && open(left - 1, py)) --left;
    while (right < w - 1 && open(right + 1, py)) ++right;
    for (int i = left; i <= right; ++i) {
      pixels_[at(i, py)] = fill;
      seen[at(i, py)] = 1;
    }
    markPixels(static_cast<std::size_t>(py), static_cast<std::uint16_t>(left),
               static_cast<std::uint16_t>(right));
    for (int ny : {py - 1, py + 1}) {
      if (ny < 0 || ny >= h) continue;
      bool inRun = false;
      for (int i = left; i <= right; ++i) {
        const bool o = open(i, ny);
        if (o && !inRun) stack.emplace_back(i, ny);
        inRun = o;
      }
    }
  }
}

Image Video::getImage(double x1, double y1, double x2, double y2) const {
  if (info_.text) illegal("image capture in text mode");
  double fx1 = mapX(x1), fy1 = mapY(y1), fx2 = mapX(x2), fy2 = mapY(y2);
  auto inside = [this](double px, double py) {
    return px >= 0 && py >= 0 && px < info_.width && py < info_.height;
  };
  if (!inside(fx1, fy1) || !inside(fx2, fy2)) illegal("image capture outside the screen");
  if (fx1 > fx2) std::swap(fx1, fx2);
  if (fy1 > fy2) std::swap(fy1, fy2);
  const int left = static_cast<int>(fx1), top = static_cast<int>(fy1);
  Image image;
  image.width = static_cast<int>(fx2) - left + 1;
  image.height = static_cast<int>(fy2) - top + 1;
  image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
  for (int r = 0; r < image.height; ++r) {
    const auto* src =
        &pixels_[static_cast<std::size_t>(top + r) * static_cast<std::size_t>(info_.width) +
                 static_cast<std::size_t>(left)];
    std::copy(src, src + image.width,
              image.pixels.begin() + static_cast<std::ptrdiff_t>(r * image.width));
  }
  return image;
}

void Video::putImage(double x, double y, const Image& image, PutAction action) {
  ++drawCount_;
  if (info_.text || image.width <= 0 || image.height <= 0 ||
      image.pixels.size() <
          static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
    return;
  const double fx = mapX(x), fy = mapY(y);
  if (std::isnan(fx) || std::isnan(fy)) return;
  const long long left = clampToLong(fx), top = clampToLong(fy);
  const auto mask = static_cast<std::uint8_t>(info_.colours - 1);
  const long long c0 = std::max(0LL, -left);
  const long long c1 = std::min<long long>(image.width, info_.width - left);
  const long long r0 = std::max(0LL, -top);
  const long long r1 = std::min<long long>(image.height, info_.height - top);
  for (long long r = r0; r < r1; ++r) {
    const std::uint8_t* src = &image.pixels[static_cast<std::size_t>(r * image.width)];
    std::uint8_t* dst =
        &pixels_[static_cast<std::size_t>(top + r) * static_cast<std::size_t>(info_.width) +
                 static_cast<std::size_t>(left)];
    for (long long c = c0; c < c1; ++c) {
      const auto s = static_cast<std::uint8_t>(src[c] & mask);
      std::uint8_t& d = dst[c];
      switch (action) {
        case PutAction::pset:
          d = s;
          break;
        case PutAction::preset:
          d = static_cast<std::uint8_t>(s ^ mask);
          break;
        case PutAction::andAction:
          d = static_cast<std::uint8_t>(d & s);
          break;
        case PutAction::orAction:
          d = static_cast<std::uint8_t>(d | s);
          break;
        case PutAction::xorAction:
          d = static_cast<std::uint8_t>(d ^ s);
          break;
      }
    }
    if (c0 < c1)
      markPixels(static_cast<std::size_t>(top + r), static_cast<std::uint16_t>(left + c0),
                 static_cast<std::uint16_t>(left + c1 - 1));
  }
}

void Video::fillPixels(int px1, int py1, int px2, int py2, int colour) {
  ++drawCount_;
  if (info_.text) return;
  fillRect(px1, py1, px2, py2, static_cast<std::uint8_t>(drawColour(colour)));
}

}  // namespace pc
