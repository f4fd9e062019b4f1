/*
 * Converts the emulated screen to 32-bit pixels and enlarges them into a window's surface, redoing
 * only the rows that need it. Picture::update takes the record of changes from the Video, marks
 * rows in dirty_, converts them through a colour table and returns the span it touched. scaleRows
 * then enlarges that span into a rectangle of the window, so update has to run first. Between
 * calls the Picture keeps its pixels, the cursor box and the blink phase, because the next update
 * works out its differences from them. mouseCoordinate goes the other way, from a window position
 * to a driver coordinate.
 */
#include "platform/host/window/window_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/host_port.h"

namespace pc::host {

// Time is counted in frames of 1/60 second; the first value flips every 8 frames and the second
// every 16. At 0.25 s the frame is 15: 15 / 8 = 1 makes the first false, and 15 / 16 = 0 leaves
// the second false. Negative times count as frame 0.
BlinkPhase BlinkPhase::at(double seconds) {
  const auto frame = static_cast<long long>(std::floor(std::max(0.0, seconds) * 60.0));
  return BlinkPhase{(frame / 8) % 2 == 0, (frame / 16) % 2 == 1};
}

Picture::CursorBox Picture::cursorBox(const Video& video, BlinkPhase phase) const {
  const ModeInfo& mi = video.info();
  CursorBox box;
  if (!mi.text || !video.cursorVisible() || !phase.cursorOn) return box;
  const int row = video.cursorRow(), column = video.cursorColumn();
  if (row < 1 || row > mi.rows || column < 1 || column > mi.columns) return box;
  // The BIOS default cursor: two scan lines near the bottom of the cell (lines 6-7 of 8,
  // 11-12 of 14, 13-14 of 16).
  const int last = mi.cellHeight >= 14 ? mi.cellHeight - 2 : mi.cellHeight - 1;
  box.shown = true;
  box.x = (column - 1) * mi.cellWidth;
  box.w = mi.cellWidth;
  box.y = (row - 1) * mi.cellHeight + last - 1;
  box.h = 2;
  return box;
}

// Converts one row in two steps, first to colour numbers in indexRow_ and then to pixels. This
// paints over the cursor's underline, which update has to draw again afterwards.
void Picture::renderRow(const Video& video, int y, bool textOff) {
  HostPort::renderIndexRow(video, y, indexRow_.data(), textOff);
  std::uint32_t* out = pixels_.data() + std::size_t(y) * width_;
  const std::uint8_t* in = indexRow_.data();
  int x = 0;
  if (pairs_) {
    // Two pixels per look-up: colour numbers below 16 index the table of pairs.
    for (; x + 1 < width_; x += 2) {
      // The left pixel is in the low four bits and the right one in the high four, in step with
      // how update fills pairLut_. Copying the pair as bytes keeps left before right on a machine
      // of either byte order.
      const std::uint64_t two = pairLut_[(in[x] & 15u) | (in[x + 1] & 15u) << 4];
      std::memcpy(out + x, &two, sizeof two);
    }
  }
  // Converts the last pixel of an odd width, or the whole row when there are more than 16 colours.
  for (; x < width_; ++x) out[x] = lut_[in[x]];
}

RowSpan Picture::update(Video& video, BlinkPhase phase) {
  Video::Changes& changes = changes_;
  // Taking the record also clears it in the Video, so these changes have to be drawn in this call;
  // the next one will not see them.
  HostPort::takeChanges(video, changes);
  const ModeInfo& mi = video.info();
  const std::uint32_t border = argbOf(HostPort::borderColour(video));
  bool all =
      changes.all || !valid_ || mi.width != width_ || mi.height != height_ || mi.mode != mode_;
  // The buffers take their new size before any row is marked, since mark clips to height_ and
  // writes into dirty_.
  if (mi.width != width_ || mi.height != height_) {
    width_ = mi.width;
    height_ = mi.height;
    pixels_.assign(std::size_t(width_) * height_, 0xFF000000u);
    indexRow_.assign(std::size_t(width_), 0);
    dirty_.assign(std::size_t(height_), 0);
  }
  mode_ = mi.mode;
  border_ = border;  // the host compares it with what it presented

  const CursorBox cursor = cursorBox(video, phase);
  // Compared with the phase of the last update, which is why phase_ is stored even when nothing is
  // drawn.
  const bool blinkFlipped = mi.text && phase.textOff != phase_.textOff;
  const bool cursorMoved = !(cursor == cursor_);
  if (!all && !changes.any() && !blinkFlipped && !cursorMoved) {
    phase_ = phase;
    return RowSpan{};
  }

  int first = height_, last = 0;
  auto mark = [&](int y0, int y1) {  // rows [y0, y1)
    y0 = std::max(0, y0);
    y1 = std::min(height_, y1);
    for (int y = y0; y < y1; ++y) dirty_[y] = 1;
  };
  if (all) {
    mark(0, height_);
  } else {
    const int n = std::min<int>(height_, static_cast<int>(changes.rows.size()));
    for (int y = 0; y < n; ++y)
      if (changes.rows[y]) dirty_[y] = 1;
    if (blinkFlipped) {
      // Only the cell rows that hold a blinking character look different.
      for (int r = 1; r <= mi.rows; ++r)
        for (int c = 1; c <= mi.columns; ++c)
          if (video.attrAtVisible(r, c) & 0x80) {
            mark((r - 1) * mi.cellHeight, r * mi.cellHeight);
            // One blinking character is enough, as its whole cell row is converted again.
            break;
          }
    }
    // Converting the rows under the old box wipes the underline from where it was.
    if (cursorMoved && cursor_.shown) mark(cursor_.y, cursor_.y + cursor_.h);
  }
  // If only one of the cursor's two rows was converted, both are marked here, so the underline is
  // drawn whole.
  if (cursor.shown) {
    // The underline is drawn again whenever a row under it was converted.
    bool touched = cursorMoved;
    for (int y = std::max(0, cursor.y); y < std::min(height_, cursor.y + cursor.h); ++y)
      touched = touched || dirty_[y];
    if (touched) mark(cursor.y, cursor.y + cursor.h);
  }

  const int colours = std::clamp(mi.colours, 2, 256);
  // Colours can change their look between updates, so the table is built anew each time; numbers
  // beyond the mode's colours show as opaque black.
  for (int i = 0; i < 256; ++i)
    lut_[i] = i < colours ? argbOf(HostPort::colourOf(video, i)) : 0xFF000000u;
  pairs_ = colours <= 16;
  if (pairs_) {
    for (int i = 0; i < 256; ++i) {
      // Entry 65 is 4 * 16 + 1: colour 1 on the left and colour 4 on the right.
      const std::uint32_t two[2] = {lut_[i & 15], lut_[i >> 4]};
      std::memcpy(&pairLut_[i], two, sizeof two);
    }
  }

  for (int y = 0; y < height_; ++y) {
    if (!dirty_[y]) continue;
    renderRow(video, y, mi.text && phase.textOff);
    // The span runs from the first converted row to the last, so it may take in unchanged rows
    // between them.
    first = std::min(first, y);
    last = y + 1;
  }
  if (cursor.shown) {
    // The underline has the foreground colour of the character it stands under, the low four bits
    // of the attribute.
    const int fg = video.attrAtVisible(video.cursorRow(), video.cursorColumn()) & 15;
    const std::uint32_t colour = lut_[fg];
    for (int y = std::max(0, cursor.y); y < std::min(height_, cursor.y + cursor.h); ++y) {
      if (!dirty_[y]) continue;
      std::uint32_t* out = pixels_.data() + std::size_t(y) * width_;
      for (int x = std::max(0, cursor.x); x < std::min(width_, cursor.x + cursor.w); ++x)
        out[x] = colour;
    }
  }
  std::fill(dirty_.begin(), dirty_.end(), 0);
  valid_ = true;
  phase_ = phase;
  cursor_ = cursor;
  if (first >= last) return RowSpan{};
  return RowSpan{first, last};
}

namespace {

// One destination row: out[dx] = in[floor(dx * W / w)] for dx in [0, w), with the common
// factors (whole ones, 3/2 and 5/2) written as fixed patterns.
void scaleRow(const std::uint32_t* in, std::uint32_t* out, int W, int w, const int* xmap) {
  if (w == W) {
    std::memcpy(out, in, std::size_t(w) * sizeof *out);
    return;
  }
  // Whole factors repeat each pixel k times; 320 columns to 1280 takes the case of 4.
  if (w % W == 0) {
    const int k = w / W;
    switch (k) {
      case 2:
        for (int x = 0; x < W; ++x, out += 2) out[0] = out[1] = in[x];
        return;
      case 3:
        for (int x = 0; x < W; ++x, out += 3) out[0] = out[1] = out[2] = in[x];
        return;
      case 4:
        for (int x = 0; x < W; ++x, out += 4) out[0] = out[1] = out[2] = out[3] = in[x];
        return;
      default:
        for (int x = 0; x < W; ++x, out += k) std::fill(out, out + k, in[x]);
        return;
    }
  }
  // W must be even because the loop reads two pixels a step. 640 columns to 960 is such a case.
  if (W % 2 == 0 && 2 * w == 3 * W) {  // 3/2: a a b
    for (int x = 0; x < W; x += 2, out += 3) {
      const std::uint32_t a = in[x], b = in[x + 1];
      out[0] = a;
      out[1] = a;
      out[2] = b;
    }
    return;
  }
  if (W % 2 == 0 && 2 * w == 5 * W) {  // 5/2: a a a b b
    for (int x = 0; x < W; x += 2, out += 5) {
      const std::uint32_t a = in[x], b = in[x + 1];
      out[0] = a;
      out[1] = a;
      out[2] = a;
      out[3] = b;
      out[4] = b;
    }
    return;
  }
  // Any other size: the source column of every destination column, from the map.
  for (int dx = 0; dx < w; ++dx) out[dx] = in[xmap[dx]];
}

// The source column of every destination column, by whole and fractional steps (no
// division a pixel).
void fillColumnMap(std::vector<int>& xmap, int W, int w) {
  xmap.resize(std::size_t(w));
  const int whole = W / w, part = W % w;
  int sx = 0, rest = 0;
  for (int dx = 0; dx < w; ++dx) {
    xmap[std::size_t(dx)] = sx;
    sx += whole;
    rest += part;
    if (rest >= w) {
      rest -= w;
      ++sx;
    }
  }
}

// Whether scaleRow has a fixed pattern for this width.
bool patterned(int W, int w) {
  // These tests must match the ones in scaleRow: a width accepted here gets no column map, and
  // scaleRow would read an empty one if it had no pattern for it.
  return w % W == 0 || (W % 2 == 0 && (2 * w == 3 * W || 2 * w == 5 * W));
}

}  // namespace

// The rectangle has to lie inside the surface, as rows and columns are not clipped to it here.
RowSpan scaleRows(const Picture& picture, RowSpan span, std::uint32_t* surface, int pitchPixels,
                  Rect r) {
  const long long W = picture.width(), H = picture.height();
  if (W <= 0 || H <= 0 || r.w <= 0 || r.h <= 0 || span.empty()) return RowSpan{};
  // Both ends are rounded up, which picks exactly the rows whose source lies in the span. From 200
  // rows to 480, source row 10 gives d0 = 24 and d1 = 27, so rows 24 to 26 are written.
  const int d0 = static_cast<int>((span.first * static_cast<long long>(r.h) + H - 1) / H);
  const int d1 = static_cast<int>(
      std::min<long long>(r.h, (span.last * static_cast<long long>(r.h) + H - 1) / H));
  if (d0 >= d1) return RowSpan{};
  const std::size_t rowBytes = std::size_t(r.w) * sizeof(std::uint32_t);
  std::vector<int> xmap;
  if (!patterned(static_cast<int>(W), r.w)) fillColumnMap(xmap, static_cast<int>(W), r.w);
  // The source row of the first destination row, then by whole and fractional steps.
  long long sy = d0 * H / r.h, rest = d0 * H % r.h;
  const long long whole = H / r.h, part = H % r.h;
  long long lastSource = -1;
  const std::uint32_t* previous = nullptr;
  for (int dy = d0; dy < d1; ++dy) {
    std::uint32_t* out = surface + static_cast<std::size_t>(r.y + dy) * pitchPixels + r.x;
    if (sy == lastSource)
      std::memcpy(out, previous, rowBytes);  // a row repeated: copied as it was written
    else
      scaleRow(picture.row(static_cast<int>(sy)), out, static_cast<int>(W), r.w, xmap.data());
    previous = out;
    lastSource = sy;
    sy += whole;
    rest += part;
    if (rest >= r.h) {
      rest -= r.h;
      ++sy;
    }
  }
  // The result is in window rows, no longer in rows of the picture.
  return RowSpan{r.y + d0, r.y + d1};
}

Rect pictureRect(int windowWidth, int windowHeight) {
  // Outer 4:3 area = picture * 66/64 in both directions.
  const long long w = std::max(1, windowWidth), h = std::max(1, windowHeight);
  // The full width is tried first, then the full height if that is too tall. A window of 1280 x
  // 800 would need 960 rows, so the outer area becomes 1066 x 800 and the picture 1033 x 775,
  // placed at (123, 12).
  long long outerW = w, outerH = w * 3 / 4;
  if (outerH > h) {
    outerH = h;
    outerW = h * 4 / 3;
  }
  Rect r;
  r.w = static_cast<int>(std::max(1LL, outerW * 64 / 66));
  r.h = static_cast<int>(std::max(1LL, outerH * 64 / 66));
  r.x = static_cast<int>((w - r.w) / 2);
  r.y = static_cast<int>((h - r.h) / 2);
  return r;
}

int mouseCoordinate(int windowPos, int rectStart, int rectSize, int maxValue) {
  if (rectSize <= 0 || maxValue <= 0) return 0;
  // The rectangle is split into maxValue + 1 equal parts, so both end values can be reached. With
  // 1280 pixels and a maximum of 639, offset 1279 gives 1279 * 640 / 1280 = 639.
  const long long v = (static_cast<long long>(windowPos) - rectStart) * (maxValue + 1LL);
  // Positions before the rectangle end up at 0 and those beyond it at maxValue.
  const long long q = v >= 0 ? v / rectSize : -1;
  return static_cast<int>(std::clamp<long long>(q, 0, maxValue));
}

}  // namespace pc::host
