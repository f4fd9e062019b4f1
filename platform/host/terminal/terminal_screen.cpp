// SPDX-License-Identifier: MIT
#include "platform/host/terminal/terminal_screen.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/host_port.h"

namespace pc::host {
namespace {

void appendColour(std::string& out, bool foreground, Rgb c, ColourDepth depth) {
  out += foreground ? "38;" : "48;";
  if (depth == ColourDepth::truecolour) {
    out += "2;" + std::to_string(c.r) + ';' + std::to_string(c.g) + ';' + std::to_string(c.b);
  } else {
    out += "5;" + std::to_string(nearest256(c));
  }
}

int dist2(int r, int g, int b, Rgb c) {
  return (r - c.r) * (r - c.r) + (g - c.g) * (g - c.g) + (b - c.b) * (b - c.b);
}

// Whether the glyph of `code` printed in `colour` at text cell (row, column), 1-based, is
// still on the screen: every pixel of the glyph has that colour.
bool glyphIntact(const Video& video, int row, int column, std::uint8_t code, int colour) {
  const ModeInfo& mi = video.info();
  const int x0 = (column - 1) * mi.cellWidth, y0 = (row - 1) * mi.cellHeight;
  bool any = false;
  for (int y = 0; y < mi.cellHeight; ++y) {
    const std::uint8_t bits = glyphRow(code, mi.cellHeight, y);
    for (int x = 0; x < 8; ++x) {
      if (!(bits & (0x80 >> x))) continue;
      if (video.pixel(x0 + x, y0 + y) != colour) return false;
      any = true;
    }
  }
  return any;
}

// Whether text cell (row, column), 1-based, is all colour 0, as printing a blank leaves it.
bool cellClear(const Video& video, int row, int column) {
  const ModeInfo& mi = video.info();
  const int x0 = (column - 1) * mi.cellWidth, y0 = (row - 1) * mi.cellHeight;
  for (int y = 0; y < mi.cellHeight; ++y)
    for (int x = 0; x < mi.cellWidth; ++x)
      if (video.pixel(x0 + x, y0 + y) != 0) return false;
  return true;
}

// Which cells of the graphics screen show their printed character as text (1), or a blank
// inside a label (2): one flag per text cell, row by row.
// With `pictureRows`, `printed` holds the flags of the screen before, and only the text rows
// over a flagged row of the picture are looked at again.
void updatePrintedCells(const Video& video, std::vector<std::uint8_t>& printed,
                        const std::vector<bool>* pictureRows) {
  const ModeInfo& mi = video.info();
  const int colours = std::clamp(mi.colours, 2, 256);
  const std::size_t size = std::size_t(mi.rows) * mi.columns;
  if (printed.size() != size) {
    printed.assign(size, 0);
    pictureRows = nullptr;
  }
  for (int r = 0; r < mi.rows; ++r) {
    if (pictureRows) {
      bool touched = false;
      const int y1 = std::min<int>((r + 1) * mi.cellHeight, int(pictureRows->size()));
      for (int y = r * mi.cellHeight; y < y1 && !touched; ++y) touched = (*pictureRows)[y];
      if (!touched) continue;
    }
    std::fill_n(printed.begin() + std::ptrdiff_t(r) * mi.columns, mi.columns, std::uint8_t{0});
    for (int c = 0; c < mi.columns; ++c) {
      const int code = video.charAtVisible(r + 1, c + 1);
      if (code == 32 || code == 0) continue;
      const int colour = video.attrAtVisible(r + 1, c + 1) & (colours - 1);
      if (glyphIntact(video, r + 1, c + 1, static_cast<std::uint8_t>(code), colour))
        printed[std::size_t(r) * mi.columns + c] = 1;
    }
    // The blanks between the words of a label, still clear as printing left them.
    std::uint8_t* row = printed.data() + std::size_t(r) * mi.columns;
    for (int c = 1; c < mi.columns - 1; ++c) {
      if (row[c] || !row[c - 1]) continue;
      int end = c;
      while (end < mi.columns && end - c < 3 && !row[end] && cellClear(video, r + 1, end + 1))
        ++end;
      if (end < mi.columns && row[end] == 1)
        for (int k = c; k < end; ++k) row[k] = 2;
      c = end;
    }
  }
}

std::vector<std::uint8_t> printedCells(const Video& video) {
  std::vector<std::uint8_t> printed;
  updatePrintedCells(video, printed, nullptr);
  return printed;
}

// The terminal row of each text row (see textRowPlacement).
std::vector<int> placeRows(const ModeInfo& mi, const TermLayout& layout,
                           const std::vector<std::uint8_t>& printed) {
  std::vector<int> at(std::size_t(mi.rows), -1);
  std::vector<int> used;  // the text rows holding printed characters
  for (int r = 0; r < mi.rows; ++r) {
    for (int c = 0; c < mi.columns; ++c) {
      if (printed[std::size_t(r) * mi.columns + c]) {
        used.push_back(r);
        break;
      }
    }
  }
  if (layout.rows >= mi.rows) {
    for (int r : used) at[std::size_t(r)] = r;
    return at;
  }
  // Each row as near the terminal row over its middle as the rows before and after it let
  // it be, in order, one row each while there is room.
  const int n = static_cast<int>(used.size()), rows = layout.rows;
  std::vector<int> t(std::size_t(n), 0);
  for (int i = 0; i < n; ++i) {
    const int ideal = (2 * used[std::size_t(i)] + 1) * rows / (2 * mi.rows);
    t[std::size_t(i)] = i == 0 ? ideal : std::max(ideal, t[std::size_t(i) - 1] + 1);
  }
  for (int i = n - 1; i >= 0; --i) {
    const int limit = i == n - 1 ? rows - 1 : t[std::size_t(i) + 1] - 1;
    t[std::size_t(i)] = std::clamp(std::min(t[std::size_t(i)], limit), 0, rows - 1);
  }
  for (int i = 0; i < n; ++i) at[std::size_t(used[std::size_t(i)])] = t[std::size_t(i)];
  return at;
}

// The printed characters of text row `r` on terminal row `t`.
void overlayText(const Video& video, const TermLayout& layout, int r, int t,
                 const std::vector<std::uint8_t>& printed, const Rgb* lut, int colours,
                 std::vector<TermCell>& grid) {
  const ModeInfo& mi = video.info();
  for (int c = 0; c < mi.columns; ++c) {
    const std::uint8_t kind = printed[std::size_t(r) * mi.columns + c];
    if (!kind) continue;
    const int code = kind == 1 ? video.charAtVisible(r + 1, c + 1) : 32;
    const int colour = video.attrAtVisible(r + 1, c + 1) & (colours - 1);
    const std::size_t i = std::size_t(t) * layout.columns + std::size_t(c) * layout.cellColumns;
    if (i >= grid.size()) continue;
    TermCell& cell = grid[i];
    cell.ch = cp437ToUnicode(static_cast<std::uint8_t>(code));
    cell.fg = lut[colour];
    cell.bg = lut[0];  // printing cleared the rest of the cell
    cell.blink = false;
    if (layout.cellColumns == 2 && i + 1 < grid.size()) {
      grid[i + 1].ch = U' ';
      grid[i + 1].bg = lut[0];
      grid[i + 1].blink = false;
    }
  }
}

// The whole terminal: what size it is, what the screen needs, and that it goes on once the
// terminal is large enough.
void buildSizeMessage(const TermLayout& layout, std::vector<TermCell>& grid) {
  grid.assign(std::size_t(layout.columns) * layout.rows, TermCell{});
  const std::string size = std::to_string(layout.columns) + " x " + std::to_string(layout.rows);
  const std::string needed =
      std::to_string(layout.neededColumns) + " x " + std::to_string(layout.neededRows);
  const std::string lines[] = {"Terminal too small: " + size, "This screen needs " + needed,
                               "Resize the terminal to go on", "(Ctrl+C ends the program)"};
  const int count = std::min(4, layout.rows);
  const int top = (layout.rows - count) / 2;
  for (int k = 0; k < count; ++k) {
    const std::string& text = lines[k];
    const int length = std::min(static_cast<int>(text.size()), layout.columns);
    const int left = (layout.columns - length) / 2;
    for (int c = 0; c < length; ++c) {
      TermCell& cell = grid[std::size_t(top + k) * layout.columns + left + c];
      cell.ch = static_cast<unsigned char>(text[std::size_t(c)]);
      cell.fg = Rgb{255, 255, 255};
    }
  }
}

}  // namespace

int nearest256(Rgb c) {
  static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
  auto level = [](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(levels[i] - v) < std::abs(levels[best] - v)) best = i;
    return best;
  };
  const int r = level(c.r), g = level(c.g), b = level(c.b);
  int best = 16 + 36 * r + 6 * g + b;
  int bestDist = dist2(levels[r], levels[g], levels[b], c);
  for (int i = 0; i < 24; ++i) {
    const int v = 8 + 10 * i;
    const int d = dist2(v, v, v, c);
    if (d < bestDist) {
      bestDist = d;
      best = 232 + i;
    }
  }
  return best;
}

TermLayout layoutFor(const ModeInfo& mode, int terminalColumns, int terminalRows) {
  TermLayout l;
  terminalColumns = std::max(1, terminalColumns);
  terminalRows = std::max(1, terminalRows);
  l.blocks = !mode.text;
  l.cellColumns = !mode.text && mode.columns <= 40 ? 2 : 1;
  l.neededColumns = mode.columns * l.cellColumns;
  l.neededRows = mode.text ? mode.rows : std::min(mode.rows, 25);
  if (terminalColumns < l.neededColumns || terminalRows < l.neededRows) {
    l.tooSmall = true;
    l.columns = terminalColumns;
    l.rows = terminalRows;
    return l;
  }
  l.columns = l.neededColumns;
  l.rows = std::min(mode.rows, terminalRows);
  l.originColumn = (terminalColumns - l.columns) / 2;
  l.originRow = (terminalRows - l.rows) / 2;
  return l;
}

std::vector<int> textRowPlacement(const Video& video, const TermLayout& layout) {
  const ModeInfo& mi = video.info();
  if (!layout.blocks || layout.tooSmall) return std::vector<int>(std::size_t(mi.rows), -1);
  return placeRows(mi, layout, printedCells(video));
}

namespace {

// What changed in the picture since the last build: the picture rows and, within them, the
// pixel columns (each null when not known: everything counts as changed).
struct ChangedArea {
  const std::vector<bool>* rows = nullptr;
  const std::vector<Video::ColumnSpan>* columns = nullptr;
  int width = 0;
  // Whether a picture row in [y0, y1) changed.
  bool touched(int y0, int y1) const {
    if (!rows) return true;
    for (int y = y0; y < y1 && y < static_cast<int>(rows->size()); ++y)
      if ((*rows)[y]) return true;
    return false;
  }
  // The pixel columns [first, last) that changed in picture rows [y0, y1): all of them
  // without the columns of the record.
  Video::ColumnSpan columnsIn(int y0, int y1) const {
    if (!columns) return Video::ColumnSpan{0, width};
    Video::ColumnSpan span{width, 0};
    for (int y = std::max(0, y0); y < y1 && y < static_cast<int>(columns->size()); ++y) {
      const Video::ColumnSpan c = (*columns)[std::size_t(y)];
      if (c.empty()) continue;
      span.first = std::min(span.first, c.first);
      span.last = std::max(span.last, c.last);
    }
    return span;
  }
};

// A text mode: each cell as itself, over the rows and columns that changed.
void buildTextGrid(const Video& video, const TermLayout& layout, std::vector<TermCell>& grid,
                   const ChangedArea& changed) {
  const ModeInfo& mi = video.info();
  for (int r = 0; r < layout.rows; ++r) {
    if (!changed.touched(r * mi.cellHeight, (r + 1) * mi.cellHeight)) continue;
    const Video::ColumnSpan x = changed.columnsIn(r * mi.cellHeight, (r + 1) * mi.cellHeight);
    const int c0 = x.empty() ? 0 : x.first / mi.cellWidth;
    const int c1 = x.empty() ? 0 : std::min(layout.columns, (x.last - 1) / mi.cellWidth + 1);
    for (int c = c0; c < c1; ++c) {
      const int attr = video.attrAtVisible(r + 1, c + 1);
      TermCell& cell = grid[std::size_t(r) * layout.columns + c];
      cell.ch = cp437ToUnicode(static_cast<std::uint8_t>(video.charAtVisible(r + 1, c + 1)));
      if (cell.ch < U' ') cell.ch = U' ';
      cell.fg = HostPort::colourOf(video, attr & 15);
      cell.bg = HostPort::colourOf(video, (attr >> 4) & 7);
      cell.blink = (attr & 0x80) != 0;
    }
  }
}

// The pixels [start, end) of each terminal column, and the text column they lie in (-1 when
// they straddle two, which the grids of the modes never make them do).
struct TerminalColumns {
  std::vector<int> start, end, textColumn;
  TerminalColumns(const ModeInfo& mi, const TermLayout& layout)
      : start(std::size_t(layout.columns)),
        end(std::size_t(layout.columns)),
        textColumn(std::size_t(layout.columns)) {
    const auto textColumnOf = [&](int x) { return std::min(x / mi.cellWidth, mi.columns - 1); };
    for (int c = 0; c < layout.columns; ++c) {
      const int xa = std::min(c * mi.width / layout.columns, mi.width);
      const int xb = std::min(mi.width, std::max(xa + 1, (c + 1) * mi.width / layout.columns));
      start[std::size_t(c)] = xa;
      end[std::size_t(c)] = xb;
      textColumn[std::size_t(c)] =
          xb > xa && textColumnOf(xa) != textColumnOf(xb - 1) ? -1 : textColumnOf(xa);
    }
  }
};

// `cols` widened over the cells of text rows [t0, t1] whose printed flag changed.
void widenOverPrintedChanges(Video::ColumnSpan& cols, const ModeInfo& mi, int t0, int t1,
                             const std::vector<std::uint8_t>& printed,
                             const std::vector<std::uint8_t>& printedBefore) {
  for (int t = t0; t <= t1; ++t)
    for (int k = 0; k < mi.columns; ++k) {
      const std::size_t i = std::size_t(t) * mi.columns + k;
      if (printed[i] == printedBefore[i]) continue;
      cols.first = std::min(cols.first, k * mi.cellWidth);
      cols.last = std::max(cols.last, (k + 1) * mi.cellWidth);
    }
}

// Adds the colours of one picture row (`px`, its colour numbers) to the counts of terminal
// columns [cA, cB), `colours` a column; the pixels of cells shown as text (`textRow`, the
// printed flags of the row's text cells) take no part.
void countRowColours(const std::uint8_t* px, const std::uint8_t* textRow, int cA, int cB,
                     const TerminalColumns& columns, const ModeInfo& mi, int colours, int* counts) {
  const unsigned mask = static_cast<unsigned>(colours - 1);  // colours is a power of two
  const auto textColumnOf = [&](int x) { return std::min(x / mi.cellWidth, mi.columns - 1); };
  for (int c = cA; c < cB; ++c) {
    const int tc = columns.textColumn[std::size_t(c)];
    if (tc >= 0 && textRow[tc]) continue;
    const int xa = columns.start[std::size_t(c)], xb = columns.end[std::size_t(c)];
    // Colour 0 takes no part in the choice: a span of eight pixels of 0 (most of a
    // picture) is passed over in one look.
    if (xb - xa == 8) {
      std::uint64_t eight;
      std::memcpy(&eight, px + xa, sizeof eight);
      if (eight == 0) continue;
    }
    int* cc = counts + std::size_t(c) * colours;
    for (int x = xa; x < xb; ++x)
      if (tc >= 0 || !textRow[textColumnOf(x)]) ++cc[px[x] & mask];
  }
}

// The colour most pixels of a half cell have (`counts` per colour number), colour 0 only when
// it has no other.
int mostCommonColour(const int* counts, int colours) {
  int best = 0;
  for (int i = 1; i < colours; ++i)
    if (counts[i] > 0 && (best == 0 || counts[i] > counts[best])) best = i;
  return best;
}

}  // namespace

void buildGrid(const Video& video, const TermLayout& layout, std::vector<TermCell>& grid,
               const std::vector<bool>* pictureRows, std::vector<std::uint8_t>* printedKept,
               const std::vector<Video::ColumnSpan>* pictureColumns) {
  if (layout.tooSmall) {
    buildSizeMessage(layout, grid);
    return;
  }
  const ModeInfo& mi = video.info();
  grid.resize(std::size_t(layout.columns) * layout.rows);
  // Squeezed rows move labels between terminal rows: all of them are placed again.
  if (layout.blocks && layout.rows < mi.rows) pictureRows = nullptr;
  if (!pictureRows || (pictureColumns && pictureColumns->size() != pictureRows->size()))
    pictureColumns = nullptr;
  if (!layout.blocks) {
    buildTextGrid(video, layout, grid, ChangedArea{pictureRows, pictureColumns, mi.width});
    return;
  }
  const int colours = std::clamp(mi.colours, 2, 256);
  Rgb lut[256];
  for (int i = 0; i < colours; ++i) lut[i] = HostPort::colourOf(video, i);
  // The cells shown as text take no part in the blocks around them.
  std::vector<std::uint8_t> own;
  std::vector<std::uint8_t>& printed = printedKept ? *printedKept : own;
  // Which cells showed their printed character before: a cell that comes to show it, or
  // stops, is made again even where no pixel of it changed.
  std::vector<std::uint8_t> printedBefore;
  if (pictureColumns && printedKept) printedBefore = printed;
  updatePrintedCells(video, printed, printedKept ? pictureRows : nullptr);
  if (printedBefore.size() != printed.size()) pictureColumns = nullptr;
  const ChangedArea changed{pictureRows, pictureColumns, mi.width};
  const std::vector<int> placement = placeRows(mi, layout, printed);
  std::vector<std::uint8_t> line(std::size_t(mi.width));
  std::vector<int> counts(std::size_t(layout.columns) * colours);
  std::vector<std::uint8_t> half(std::size_t(layout.columns));
  std::vector<std::uint8_t> rowBuilt(std::size_t(layout.rows), 0);
  const TerminalColumns columns(mi, layout);
  const std::vector<int>& spanStart = columns.start;
  const std::vector<int>& spanEnd = columns.end;
  const int halves = layout.rows * 2;
  for (int r = 0; r < layout.rows; ++r) {
    const int y0 = (2 * r) * mi.height / halves, y2 = (2 * r + 2) * mi.height / halves;
    if (!changed.touched(y0, std::max(y2, y0 + 1))) continue;
    rowBuilt[std::size_t(r)] = 1;
    // The terminal columns over the changed pixels and over the cells whose printed flag
    // changed.
    Video::ColumnSpan cols = changed.columnsIn(y0, std::max(y2, y0 + 1));
    if (pictureColumns)
      widenOverPrintedChanges(cols, mi, std::min(y0 / mi.cellHeight, mi.rows - 1),
                              std::min((std::max(y2, y0 + 1) - 1) / mi.cellHeight, mi.rows - 1),
                              printed, printedBefore);
    int cA = 0, cB = 0;  // terminal columns [cA, cB)
    while (cA < layout.columns && spanEnd[std::size_t(cA)] <= cols.first) ++cA;
    cB = cA;
    while (cB < layout.columns && spanStart[std::size_t(cB)] < cols.last) ++cB;
    if (cols.empty()) cA = cB = 0;
    for (int h = 0; h < 2; ++h) {
      const int ya = (2 * r + h) * mi.height / halves;
      const int yb = std::max(ya + 1, (2 * r + h + 1) * mi.height / halves);
      std::fill(counts.begin() + std::ptrdiff_t(cA) * colours,
                counts.begin() + std::ptrdiff_t(cB) * colours, 0);
      for (int y = ya; y < yb && y < mi.height && cA < cB; ++y) {
        HostPort::renderIndexRow(video, y, line.data(), false);
        const std::uint8_t* textRow =
            printed.data() + std::size_t(std::min(y / mi.cellHeight, mi.rows - 1)) * mi.columns;
        countRowColours(line.data(), textRow, cA, cB, columns, mi, colours, counts.data());
      }
      for (int c = cA; c < cB; ++c) {
        const int best = mostCommonColour(counts.data() + std::size_t(c) * colours, colours);
        if (h == 0) {
          half[c] = static_cast<std::uint8_t>(best);
        } else {
          TermCell& cell = grid[std::size_t(r) * layout.columns + c];
          cell.blink = false;
          cell.fg = lut[half[c]];
          cell.bg = lut[best];
          cell.ch = cell.fg == cell.bg ? U' ' : U'\u2580';
        }
      }
    }
  }
  for (int r = 0; r < mi.rows; ++r) {
    const int t = placement[std::size_t(r)];
    if (t >= 0 && rowBuilt[std::size_t(t)])
      overlayText(video, layout, r, t, printed, lut, colours, grid);
  }
}

void drawTextPointer(const Video& video, const Mouse& mouse, const TermLayout& layout,
                     std::vector<TermCell>& grid) {
  const ModeInfo& mi = video.info();
  if (!mi.text || layout.blocks || layout.tooSmall || !HostPort::installed(mouse) ||
      !HostPort::visible(mouse))
    return;
  const MouseState m = mouse.position();
  const int column =
      static_cast<int>(static_cast<long long>(m.x) * mi.columns / (HostPort::maxX(mouse) + 1));
  const int row =
      static_cast<int>(static_cast<long long>(m.y) * mi.rows / (HostPort::maxY(mouse) + 1));
  if (column < 0 || column >= layout.columns || row < 0 || row >= layout.rows) return;
  const int attr = (video.attrAtVisible(row + 1, column + 1) & 0x77) ^ 0x77;
  TermCell& cell = grid[std::size_t(row) * layout.columns + column];
  cell.fg = HostPort::colourOf(video, attr & 15);
  cell.bg = HostPort::colourOf(video, (attr >> 4) & 7);
  cell.blink = false;
}

std::string drawDiff(std::vector<TermCell>& shown, const std::vector<TermCell>& wanted,
                     const TermLayout& layout, ColourDepth depth) {
  std::string out;
  if (shown.size() != wanted.size()) {
    shown.assign(wanted.size(), TermCell{U'\uFFFF', {}, {}, false});
  }
  int atRow = -1, atColumn = -1;  // where the terminal's cursor is, when known
  bool haveAttr = false;
  TermCell attr;
  for (int r = 0; r < layout.rows; ++r) {
    for (int c = 0; c < layout.columns; ++c) {
      const std::size_t i = std::size_t(r) * layout.columns + c;
      const TermCell& w = wanted[i];
      if (shown[i] == w) continue;
      if (r != atRow || c != atColumn) {
        out += "\x1b[" + std::to_string(layout.originRow + r + 1) + ';' +
               std::to_string(layout.originColumn + c + 1) + 'H';
      }
      // The background of a space is all that shows, so its foreground need not change.
      const bool fgMatters = w.ch != U' ';
      if (!haveAttr || attr.bg != w.bg || attr.blink != w.blink || (fgMatters && attr.fg != w.fg)) {
        out += "\x1b[";
        out += w.blink ? "0;5;" : "0;";
        appendColour(out, true, fgMatters || !haveAttr ? w.fg : attr.fg, depth);
        out += ';';
        appendColour(out, false, w.bg, depth);
        out += 'm';
        attr.bg = w.bg;
        attr.blink = w.blink;
        if (fgMatters || !haveAttr) attr.fg = w.fg;
        haveAttr = true;
      }
      appendUtf8(out, w.ch);
      shown[i] = w;
      atRow = r;
      atColumn = c + 1;
    }
  }
  if (haveAttr) out += "\x1b[0m";
  return out;
}

}  // namespace pc::host
