// SPDX-License-Identifier: MIT
#include "platform/host/pixels/pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/host_port.h"

namespace pc::host {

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

TextPointer textPointerOf(const Video& video, const Mouse& mouse, bool shown) {
  const ModeInfo& mi = video.info();
  if (!mi.text || !shown) return TextPointer{};
  const MouseState p = mouse.position();
  const long long rows = mi.rows, columns = mi.columns;
  return TextPointer{true, static_cast<int>(p.y * rows / (HostPort::maxY(mouse) + 1LL)) + 1,
                     static_cast<int>(p.x * columns / (HostPort::maxX(mouse) + 1LL)) + 1};
}

void Picture::convert(const std::uint8_t* in, int y, int x, int end) {
  std::uint32_t* out = pixels_.data() + std::size_t(y) * width_;
  if (pairs_) {
    // Two pixels per look-up: colour numbers below 16 index the table of pairs.
    for (; x + 1 < end; x += 2) {
      const std::uint64_t two = pairLut_[(in[x] & 15u) | (in[x + 1] & 15u) << 4];
      std::memcpy(out + x, &two, sizeof two);
    }
  }
  for (; x < end; ++x) out[x] = lut_[in[x]];
}

void Picture::renderRow(const Video& video, int y, bool textOff, int pointerColumn,
                        Video::ColumnSpan span, bool onlyChanged) {
  const std::uint8_t* in = HostPort::graphicsRow(video, y);
  if (!in) {
    HostPort::renderIndexRow(video, y, indexRow_.data(), textOff, pointerColumn);
    in = indexRow_.data();
  }
  std::uint8_t* kept = indices_.empty() ? nullptr : indices_.data() + std::size_t(y) * width_;
  auto take = [&](int x0, int x1) {
    convert(in, y, x0, x1);
    converted_.push_back(Video::ColumnSpan{x0, x1});
  };
  if (!kept || !onlyChanged || !rowKept_[std::size_t(y)]) {
    take(span.first, span.last);
    if (kept && onlyChanged) {
      // From now on this row's changes are compared with what it holds.
      std::memcpy(kept, in, std::size_t(width_));
      rowKept_[std::size_t(y)] = 1;
    } else if (kept) {
      rowKept_[std::size_t(y)] = 0;  // the whole screen converted: nothing kept
    }
    return;
  }
  auto takeAndKeep = [&](int x0, int x1) {
    take(x0, x1);
    std::memcpy(kept + x0, in + x0, std::size_t(x1 - x0));
  };
  // Groups of eight columns that differ from the last conversion; runs closer than kJoin
  // columns are joined (a run costs about as much as that many more columns).
  constexpr int kJoin = 32;
  const std::size_t firstRun = converted_.size();
  int run0 = -1, run1 = -1;
  for (int x = span.first & ~7; x < span.last; x += 8) {
    const int n = std::min(8, width_ - x);
    if (n == 8) {
      std::uint64_t a, b;
      std::memcpy(&a, in + x, 8);
      std::memcpy(&b, kept + x, 8);
      if (a == b) continue;
    } else if (std::memcmp(in + x, kept + x, std::size_t(n)) == 0) {
      continue;
    }
    if (run0 >= 0 && x - run1 <= kJoin) {
      run1 = x + n;
      continue;
    }
    if (run0 >= 0) {
      if (converted_.size() - firstRun + 1 == std::size_t(kMostRuns)) {
        run1 = span.last;  // the last run takes the rest of the row's changes
        break;
      }
      takeAndKeep(run0, run1);
    }
    run0 = x;
    run1 = x + n;
  }
  if (run0 >= 0) takeAndKeep(run0, std::min(run1, width_));
}

RowSpan Picture::update(Video& video, BlinkPhase phase, const TextPointer& shownPointer) {
  Video::Changes& changes = changes_;
  HostPort::takeChanges(video, changes);
  const ModeInfo& mi = video.info();
  const std::uint32_t border = argbOf(HostPort::borderColour(video));
  const bool all =
      changes.all || !valid_ || mi.width != width_ || mi.height != height_ || mi.mode != mode_;
  if (mi.width != width_ || mi.height != height_) {
    width_ = mi.width;
    height_ = mi.height;
    pixels_.assign(std::size_t(width_) * height_, 0xFF000000u);
    indexRow_.assign(std::size_t(width_), 0);
    dirty_.assign(std::size_t(height_), Video::ColumnSpan{});
  }

  mode_ = mi.mode;
  border_ = border;  // the host compares it with what it presented

  const CursorBox cursor = cursorBox(video, phase);
  const bool blinkFlipped = mi.text && phase.textOff != phase_.textOff;
  const TextPointer& p = shownPointer;
  const bool onScreen = p.shown && mi.text && p.row >= 1 && p.row <= mi.rows && p.column >= 1 &&
                        p.column <= mi.columns;
  const TextPointer pointer = onScreen ? p : TextPointer{};
  if (!all && !changes.any() && !blinkFlipped && cursor == cursor_ && pointer == pointer_) {
    phase_ = phase;
    return RowSpan{};
  }
  return convertChanges(video, phase, cursor, pointer, all, blinkFlipped);
}

// Inlined into its loops: called for every changed row, it costs 12% of a menu drawn again
// unchanged as a call.
[[gnu::always_inline]] inline void Picture::mark(int y0, int y1, int x0, int x1) {
  if (x1 < 0) x1 = width_;
  x0 = std::max(0, x0);
  x1 = std::min(width_, x1);
  if (x0 >= x1) return;
  y0 = std::max(0, y0);
  y1 = std::min(height_, y1);
  for (int y = y0; y < y1; ++y) {
    Video::ColumnSpan& d = dirty_[y];
    d = d.empty() ? Video::ColumnSpan{x0, x1}
                  : Video::ColumnSpan{std::min(d.first, x0), std::max(d.last, x1)};
  }
}

void Picture::markChanges(const Video& video, CursorBox cursor, TextPointer pointer,
                          bool blinkFlipped) {
  const Video::Changes& changes = changes_;
  const ModeInfo& mi = video.info();
  const int n = std::min<int>(height_, static_cast<int>(changes.columns.size()));
  for (int y = 0; y < n; ++y) {
    const Video::ColumnSpan c = changes.columns[y];
    if (!c.empty()) mark(y, y + 1, c.first, c.last);
  }
  if (blinkFlipped) {
    // Only the cell rows that hold a blinking character look different.
    for (int r = 1; r <= mi.rows; ++r)
      for (int c = 1; c <= mi.columns; ++c)
        if (video.attrAtVisible(r, c) & 0x80) {
          mark((r - 1) * mi.cellHeight, r * mi.cellHeight);
          break;
        }
  }
  if (!(cursor == cursor_) && cursor_.shown)
    mark(cursor_.y, cursor_.y + cursor_.h, cursor_.x, cursor_.x + cursor_.w);
  if (!(pointer == pointer_)) {
    for (const TextPointer& p : {pointer_, pointer})
      if (p.shown)
        mark((p.row - 1) * mi.cellHeight, p.row * mi.cellHeight, (p.column - 1) * mi.cellWidth,
             p.column * mi.cellWidth);
  }
}

void Picture::loadColours(const Video& video) {
  const int colours = std::clamp(video.info().colours, 2, 256);
  for (int i = 0; i < 256; ++i)
    lut_[i] = i < colours ? argbOf(HostPort::colourOf(video, i)) : 0xFF000000u;
  pairs_ = colours <= 16;
  if (pairs_) {
    for (int i = 0; i < 256; ++i) {
      const std::uint32_t two[2] = {lut_[i & 15], lut_[i >> 4]};
      std::memcpy(&pairLut_[i], two, sizeof two);
    }
  }
}

void Picture::drawCursor(const Video& video, CursorBox cursor) {
  const int fg = video.attrAtVisible(video.cursorRow(), video.cursorColumn()) & 15;
  const std::uint32_t colour = lut_[fg];
  for (int y = std::max(0, cursor.y); y < std::min(height_, cursor.y + cursor.h); ++y) {
    if (dirty_[y].empty()) continue;
    std::uint32_t* out = pixels_.data() + std::size_t(y) * width_;
    for (int x = std::max(0, cursor.x); x < std::min(width_, cursor.x + cursor.w); ++x)
      out[x] = colour;
  }
}

RowSpan Picture::convertChanges(const Video& video, BlinkPhase phase, CursorBox cursor,
                                TextPointer pointer, bool all, bool blinkFlipped) {
  const bool cursorMoved = !(cursor == cursor_);
  const ModeInfo& mi = video.info();
  if (rowRuns_.size() != std::size_t(height_) + 1) rowRuns_.assign(std::size_t(height_) + 1, 0);
  if (mi.text) {
    indices_.clear();
  } else if (indices_.size() != pixels_.size()) {
    indices_.assign(pixels_.size(), 0);
    rowKept_.assign(std::size_t(height_), 0);
  }
  converted_.clear();
  std::fill(rowRuns_.begin(), rowRuns_.end(), 0);
  allColumns_ = Video::ColumnSpan{};

  int first = height_, last = 0;
  if (all) {
    mark(0, height_);
  } else {
    markChanges(video, cursor, pointer, blinkFlipped);
  }
  if (cursor.shown) {
    // The underline is drawn again whenever a row under it was converted.
    bool touched = cursorMoved;
    for (int y = std::max(0, cursor.y); y < std::min(height_, cursor.y + cursor.h); ++y)
      touched = touched || !dirty_[y].empty();
    if (touched) mark(cursor.y, cursor.y + cursor.h, cursor.x, cursor.x + cursor.w);
  }

  loadColours(video);

  for (int y = 0; y < height_; ++y) {
    rowRuns_[std::size_t(y)] = converted_.size();
    const Video::ColumnSpan span = dirty_[y];
    if (span.empty()) continue;
    const bool pointerRow = pointer.shown && y / std::max(1, mi.cellHeight) == pointer.row - 1;
    renderRow(video, y, mi.text && phase.textOff, pointerRow ? pointer.column : 0, span, !all);
    if (converted_.size() == rowRuns_[std::size_t(y)]) continue;  // drawn again, as it was
    const Video::ColumnSpan done{converted_[rowRuns_[std::size_t(y)]].first,
                                 converted_.back().last};
    allColumns_ = allColumns_.empty() ? done
                                      : Video::ColumnSpan{std::min(allColumns_.first, done.first),
                                                          std::max(allColumns_.last, done.last)};
    first = std::min(first, y);
    last = y + 1;
  }
  rowRuns_[std::size_t(height_)] = converted_.size();
  if (cursor.shown) drawCursor(video, cursor);
  std::fill(dirty_.begin(), dirty_.end(), Video::ColumnSpan{});
  valid_ = true;
  phase_ = phase;
  cursor_ = cursor;
  pointer_ = pointer;
  if (first >= last) return RowSpan{};
  return RowSpan{first, last};
}

namespace {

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

// Whether scaleColumns has a fixed pattern for this width.
bool patterned(int W, int w) {
  return w % W == 0 || (W % 2 == 0 && (2 * w == 3 * W || 2 * w == 5 * W));
}

// The destination columns [dx0, dx1) that show source columns [c0, c1) of a row W wide
// scaled to w; for the pair patterns (3/2, 5/2) the source columns are widened to whole pairs.
void destinationColumns(int W, int w, int& c0, int& c1, int& dx0, int& dx1) {
  if (w % W == 0) {
    dx0 = c0 * (w / W);
    dx1 = c1 * (w / W);
    return;
  }
  if (W % 2 == 0 && (2 * w == 3 * W || 2 * w == 5 * W)) {
    c0 &= ~1;
    c1 = std::min(W, (c1 + 1) & ~1);
    const int m = 2 * w / W;
    dx0 = c0 / 2 * m;
    dx1 = c1 / 2 * m;
    return;
  }
  dx0 = static_cast<int>((static_cast<long long>(c0) * w + W - 1) / W);
  dx1 = static_cast<int>((static_cast<long long>(c1) * w + W - 1) / W);
}

// Source columns [c0, c1) of one row into destination columns [dx0, dx1) of `out` (the
// destination row's start): out[dx] = in[floor(dx * W / w)], the common factors (whole
// ones, 3/2 and 5/2) written as fixed patterns, any other size from the column map.
void scaleColumns(const std::uint32_t* in, std::uint32_t* out, int W, int w, const int* xmap,
                  int c0, int c1, int dx0, int dx1) {
  if (w == W) {
    std::memcpy(out + c0, in + c0, std::size_t(c1 - c0) * sizeof *out);
    return;
  }
  if (w % W == 0) {
    const int k = w / W;
    out += dx0;
    switch (k) {
      case 2:
        for (int x = c0; x < c1; ++x, out += 2) out[0] = out[1] = in[x];
        return;
      case 3:
        for (int x = c0; x < c1; ++x, out += 3) out[0] = out[1] = out[2] = in[x];
        return;
      case 4:
        for (int x = c0; x < c1; ++x, out += 4) out[0] = out[1] = out[2] = out[3] = in[x];
        return;
      default:
        for (int x = c0; x < c1; ++x, out += k) std::fill(out, out + k, in[x]);
        return;
    }
  }
  if (W % 2 == 0 && 2 * w == 3 * W) {
    out += dx0;
    for (int x = c0; x < c1; x += 2, out += 3) {
      const std::uint32_t a = in[x], b = in[x + 1];
      out[0] = a;
      out[1] = a;
      out[2] = b;
    }
    return;
  }
  if (W % 2 == 0 && 2 * w == 5 * W) {
    out += dx0;
    for (int x = c0; x < c1; x += 2, out += 5) {
      const std::uint32_t a = in[x], b = in[x + 1];
      out[0] = a;
      out[1] = a;
      out[2] = a;
      out[3] = b;
      out[4] = b;
    }
    return;
  }
  for (int dx = dx0; dx < dx1; ++dx) out[dx] = in[xmap[dx]];
}

}  // namespace

int scaleChanged(const Picture& picture, RowSpan span, std::uint32_t* surface, int pitchPixels,
                 Rect r, std::vector<Rect>& changed) {
  changed.clear();
  const long long W = picture.width(), H = picture.height();
  if (W <= 0 || H <= 0 || r.w <= 0 || r.h <= 0 || span.empty()) return 0;
  const int d0 = static_cast<int>((span.first * static_cast<long long>(r.h) + H - 1) / H);
  const int d1 = static_cast<int>(
      std::min<long long>(r.h, (span.last * static_cast<long long>(r.h) + H - 1) / H));
  if (d0 >= d1) return 0;
  const int sw = static_cast<int>(W);
  std::vector<int> xmap;
  if (!patterned(sw, r.w)) fillColumnMap(xmap, sw, r.w);
  // The destination columns of the current source row's runs, and the surface rows they
  // cover so far.
  struct Band {
    int dx0, dx1;
  };
  Band bands[Picture::kMostRuns];
  int bandCount = 0, bandY = 0, bandH = 0;
  // A band joins one of the last rectangles (above it, or beside it in its own rows) when
  // their bounding rectangle has fewer pixels than the two apart plus this (the cost of
  // sending one more rectangle); the rows between them, unchanged, are sent again.
  constexpr long long kJoinPixels = 4096;
  constexpr std::size_t kCandidates = 16;
  auto flush = [&] {
    for (int i = 0; i < bandCount; ++i) {
      const Rect next{r.x + bands[i].dx0, bandY, bands[i].dx1 - bands[i].dx0, bandH};
      const long long area = static_cast<long long>(next.w) * next.h;
      bool joined = false;
      for (std::size_t k = changed.size(); k > 0 && k + kCandidates > changed.size(); --k) {
        Rect& q = changed[k - 1];
        const int x0 = std::min(q.x, next.x), x1 = std::max(q.x + q.w, next.x + next.w);
        const int y1 = std::max(q.y + q.h, next.y + next.h);
        const long long apart = static_cast<long long>(q.w) * q.h + area;
        if (static_cast<long long>(x1 - x0) * (y1 - q.y) > apart + kJoinPixels) continue;
        q = Rect{x0, q.y, x1 - x0, y1 - q.y};
        joined = true;
        break;
      }
      if (!joined) changed.push_back(next);
    }
    bandCount = 0;
  };
  long long sy = d0 * H / r.h, rest = d0 * H % r.h;
  const long long whole = H / r.h, part = H % r.h;
  long long lastSource = -1;
  const std::uint32_t* previous = nullptr;
  for (int dy = d0; dy < d1; ++dy) {
    std::uint32_t* out = surface + static_cast<std::size_t>(r.y + dy) * pitchPixels + r.x;
    if (sy != lastSource) {
      flush();
      bandY = r.y + dy;
      bandH = 1;
      const std::uint32_t* in = picture.row(static_cast<int>(sy));
      for (const Video::ColumnSpan& run : picture.runs(static_cast<int>(sy))) {
        int c0 = run.first, c1 = run.last, dx0 = 0, dx1 = 0;
        destinationColumns(sw, r.w, c0, c1, dx0, dx1);
        scaleColumns(in, out, sw, r.w, xmap.data(), c0, c1, dx0, dx1);
        // Runs widened to whole pairs of columns may meet: one band.
        if (bandCount > 0 && dx0 <= bands[bandCount - 1].dx1)
          bands[bandCount - 1].dx1 = std::max(bands[bandCount - 1].dx1, dx1);
        else
          bands[bandCount++] = Band{dx0, dx1};
      }
    } else {
      // A row repeated: copied as it was written.
      for (int i = 0; i < bandCount; ++i)
        std::memcpy(out + bands[i].dx0, previous + bands[i].dx0,
                    std::size_t(bands[i].dx1 - bands[i].dx0) * sizeof *out);
      ++bandH;
    }
    previous = out;
    lastSource = sy;
    sy += whole;
    rest += part;
    if (rest >= r.h) {
      rest -= r.h;
      ++sy;
    }
  }
  flush();
  return static_cast<int>(changed.size());
}

RowSpan scaleRows(const Picture& picture, RowSpan span, std::uint32_t* surface, int pitchPixels,
                  Rect r) {
  const long long W = picture.width(), H = picture.height();
  if (W <= 0 || H <= 0 || r.w <= 0 || r.h <= 0 || span.empty()) return RowSpan{};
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
      scaleColumns(picture.row(static_cast<int>(sy)), out, static_cast<int>(W), r.w, xmap.data(), 0,
                   static_cast<int>(W), 0, r.w);
    previous = out;
    lastSource = sy;
    sy += whole;
    rest += part;
    if (rest >= r.h) {
      rest -= r.h;
      ++sy;
    }
  }
  return RowSpan{r.y + d0, r.y + d1};
}

Rect pictureRect(int windowWidth, int windowHeight) {
  // Outer 4:3 area = picture * 66/64 in both directions.
  const long long w = std::max(1, windowWidth), h = std::max(1, windowHeight);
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
  const long long v = (static_cast<long long>(windowPos) - rectStart) * (maxValue + 1LL);
  const long long q = v >= 0 ? v / rectSize : -1;
  return static_cast<int>(std::clamp<long long>(q, 0, maxValue));
}

}  // namespace pc::host
