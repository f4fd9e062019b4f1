// SPDX-License-Identifier: MIT
#pragma once
// The screen as the window and the page show it: a copy of the visible screen as 32-bit pixels
// (0xAARRGGBB), kept up to date from the screen's record of changes (HostPort::takeChanges): only
// the rows that changed are converted again, and nothing at all is done when nothing changed. The
// text cursor (an underline in the cell's foreground colour) and blinking characters are drawn
// here, at the phase the caller gives, so the conversion needs no window and can be measured
// and tested on its own.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/mouse.h"
#include "platform/video.h"

namespace pc::host {

// Rows [first, last) of the picture that changed in one update; empty when first == last.
struct RowSpan {
  int first = 0;
  int last = 0;
  bool empty() const { return first >= last; }
};

// The phases of the PC's blinking at a host time: the cursor blinks with a period of 16
// frames of 60 Hz (8 on, 8 off), blinking text with a period of 32 frames.
struct BlinkPhase {
  bool cursorOn = true;
  bool textOff = false;
  static BlinkPhase at(double seconds);
  bool operator==(const BlinkPhase&) const = default;
};

// The mouse driver's text cursor in text modes: its cell (1-based), drawn with the cell's
// attribute ANDed with 0x77 and XORed with 0x77, as the driver draws it on the PC.
struct TextPointer {
  bool shown = false;
  int row = 0, column = 0;
  bool operator==(const TextPointer&) const = default;
};

// Where the mouse driver's text cursor is: its cell in a text mode while `shown` (the driver
// installed and its cursor on, as the host lets it show), else not shown.
TextPointer textPointerOf(const Video& video, const Mouse& mouse, bool shown);

class Picture {
 public:
  // Brings the pixels up to date with the visible screen of `video` and returns the rows
  // that changed. Takes the video's record of changed rows; only the changed columns of each
  // are converted. In graphics modes the colour numbers of those columns are compared with
  // the ones last converted, in groups of eight, and only the groups that differ (joined
  // when close) are converted: a row where a few scattered points changed converts a few
  // short runs.
  RowSpan update(Video& video, BlinkPhase phase, const TextPointer& shownPointer = {});
  // The runs of columns [first, last) of row y converted by the last update, left to right
  // (none for a row it left as it was), at most kMostRuns; and all of them together.
  static constexpr int kMostRuns = 8;
  std::span<const Video::ColumnSpan> runs(int y) const {
    const auto* first = converted_.data() + rowRuns_[std::size_t(y)];
    return {first, first + (rowRuns_[std::size_t(y) + 1] - rowRuns_[std::size_t(y)])};
  }
  Video::ColumnSpan allColumns() const { return allColumns_; }
  // Forgets everything: the next update converts the whole screen.
  void invalidate() { valid_ = false; }

  int width() const { return width_; }
  int height() const { return height_; }
  const std::uint32_t* pixels() const { return pixels_.data(); }
  const std::uint32_t* row(int y) const { return pixels_.data() + std::size_t(y) * width_; }
  std::uint32_t border() const { return border_; }

 private:
  struct CursorBox {
    bool shown = false;
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const CursorBox&) const = default;
  };
  CursorBox cursorBox(const Video& video, BlinkPhase phase) const;
  // The conversion of update, once something changed.
  RowSpan convertChanges(const Video& video, BlinkPhase phase, CursorBox cursor,
                         TextPointer pointer, bool all, bool blinkFlipped);
  // Marks columns [x0, x1) of rows [y0, y1) (x1 < 0: to the right edge) to convert.
  void mark(int y0, int y1, int x0 = 0, int x1 = -1);
  // Marks what changed since the last conversion: the screen's changed columns, the rows of
  // blinking characters when the phase flipped, the old cursor, the text pointer's cells.
  void markChanges(const Video& video, CursorBox cursor, TextPointer pointer, bool blinkFlipped);
  // The colour of each colour number (lut_, and pairLut_ for two pixels a byte when the mode has
  // at most 16 colours).
  void loadColours(const Video& video);
  // Draws the text cursor's underline over the rows converted.
  void drawCursor(const Video& video, CursorBox cursor);
  // Renders row y's colour numbers (the text pointer in its column when not 0) and converts
  // `span` of it, or with `onlyChanged` the runs of it whose colour numbers differ from the
  // last conversion; adds what it converted to converted_.
  void renderRow(const Video& video, int y, bool textOff, int pointerColumn, Video::ColumnSpan span,
                 bool onlyChanged);
  // Colour numbers in[x, end) into row y's pixels.
  void convert(const std::uint8_t* in, int y, int x, int end);

  bool valid_ = false;
  int width_ = 0, height_ = 0, mode_ = -1;
  std::uint32_t border_ = 0xFF000000u;
  BlinkPhase phase_{};
  CursorBox cursor_{};
  TextPointer pointer_{};
  std::uint32_t lut_[256] = {};
  std::uint64_t pairLut_[256] = {};  // two neighbouring pixels of colours below 16
  bool pairs_ = false;
  std::vector<std::uint8_t> indexRow_;
  // Graphics modes: the colour numbers last converted, in the rows where rowKept_ is 1 (a
  // row is kept from its first change after a whole conversion on).
  std::vector<std::uint8_t> indices_;
  std::vector<std::uint8_t> rowKept_;
  std::vector<std::uint32_t> pixels_;
  std::vector<Video::ColumnSpan> dirty_;      // the columns to convert, row by row
  std::vector<Video::ColumnSpan> converted_;  // the runs the last update converted
  std::vector<std::size_t> rowRuns_;          // row y's runs: [rowRuns_[y], rowRuns_[y + 1])
  Video::ColumnSpan allColumns_{};
  Video::Changes changes_;  // kept from update to update: finding nothing allocates nothing
};

// Where the picture goes in a window of the given size: the largest 4:3 rectangle that
// leaves a border of 1/64 of its size on every side, centred (the rest of the window shows
// the border colour).
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};
Rect pictureRect(int windowWidth, int windowHeight);

// A window coordinate on one axis mapped into the mouse driver's range 0..maxValue over the
// picture's extent [rectStart, rectStart + rectSize): clipped at the edges.
int mouseCoordinate(int windowPos, int rectStart, int rectSize, int maxValue);

// Copies the picture's rows [span.first, span.last), scaled by nearest neighbour, into the
// rectangle `r` of a 32-bit xRGB surface (`pitchPixels` pixels a row) and returns the
// surface rows written. The surface must hold r.
RowSpan scaleRows(const Picture& picture, RowSpan span, std::uint32_t* surface, int pitchPixels,
                  Rect r);

// The same for what the last update converted (Picture::runs of the rows in `span`): only
// the surface pixels those runs cover are written. `changed` receives the surface
// rectangles written, neighbouring rows of similar columns joined into one; returns their
// number.
int scaleChanged(const Picture& picture, RowSpan span, std::uint32_t* surface, int pitchPixels,
                 Rect r, std::vector<Rect>& changed);

inline std::uint32_t argbOf(Rgb c) {
  return 0xFF000000u | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
}

}  // namespace pc::host
