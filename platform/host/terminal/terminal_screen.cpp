#include "platform/host/terminal/terminal_screen.h"

#include <algorithm>

#include "platform/cp437.h"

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

// The printed characters of PC text row r + 1 over the blocks of terminal row r.
void overlayText(const Video& video, const TermLayout& layout, int r, const Rgb* lut, int colours,
                 std::vector<TermCell>& grid) {
  const ModeInfo& mi = video.info();
  if (r >= mi.rows) return;
  for (int c = 0; c < mi.columns; ++c) {
    const int code = video.charAtVisible(r + 1, c + 1);
    if (code == 32 || code == 0) continue;
    const int colour = video.attrAtVisible(r + 1, c + 1) & (colours - 1);
    if (!glyphIntact(video, r + 1, c + 1, static_cast<std::uint8_t>(code), colour)) continue;
    const std::size_t i = std::size_t(r) * layout.columns + std::size_t(c) * layout.cellColumns;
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
  if (mode.text) {
    l.columns = std::min(mode.columns, terminalColumns);
    l.rows = std::min(mode.rows, terminalRows);
  } else {
    l.blocks = true;
    l.cellColumns = mode.columns <= 40 ? 2 : 1;
    if (terminalColumns >= mode.columns * l.cellColumns && terminalRows >= mode.rows) {
      l.textGrid = true;
      l.columns = mode.columns * l.cellColumns;
      l.rows = mode.rows;
      l.originColumn = (terminalColumns - l.columns) / 2;
      l.originRow = (terminalRows - l.rows) / 2;
      return l;
    }
    // Half-block "pixels" are about square: columns / (2 rows) = 4 / 3.
    l.rows = std::min(terminalRows, mode.height / 2);
    l.columns = (l.rows * 8 + 1) / 3;
    if (l.columns > terminalColumns) {
      l.columns = terminalColumns;
      l.rows = std::max(1, (l.columns * 3 + 4) / 8);
    }
    l.columns = std::max(1, std::min(l.columns, mode.width));
  }
  l.originColumn = (terminalColumns - l.columns) / 2;
  l.originRow = (terminalRows - l.rows) / 2;
  return l;
}

void buildGrid(const Video& video, const TermLayout& layout, std::vector<TermCell>& grid,
               const std::vector<bool>* pictureRows) {
  const ModeInfo& mi = video.info();
  grid.resize(std::size_t(layout.columns) * layout.rows);
  auto rowTouched = [&](int y0, int y1) {
    if (!pictureRows) return true;
    for (int y = y0; y < y1 && y < static_cast<int>(pictureRows->size()); ++y)
      if ((*pictureRows)[y]) return true;
    return false;
  };
  if (!layout.blocks) {
    for (int r = 0; r < layout.rows; ++r) {
      if (!rowTouched(r * mi.cellHeight, (r + 1) * mi.cellHeight)) continue;
      for (int c = 0; c < layout.columns; ++c) {
        const int attr = video.attrAtVisible(r + 1, c + 1);
        TermCell& cell = grid[std::size_t(r) * layout.columns + c];
        cell.ch = cp437ToUnicode(static_cast<std::uint8_t>(video.charAtVisible(r + 1, c + 1)));
        if (cell.ch < U' ') cell.ch = U' ';
        cell.fg = video.colourOf(attr & 15);
        cell.bg = video.colourOf((attr >> 4) & 7);
        cell.blink = (attr & 0x80) != 0;
      }
    }
    return;
  }
  const int colours = std::clamp(mi.colours, 2, 256);
  Rgb lut[256];
  for (int i = 0; i < colours; ++i) lut[i] = video.colourOf(i);
  std::vector<std::uint8_t> line(std::size_t(mi.width));
  std::vector<int> counts(std::size_t(layout.columns) * colours);
  std::vector<std::uint8_t> half(std::size_t(layout.columns));
  const int halves = layout.rows * 2;
  for (int r = 0; r < layout.rows; ++r) {
    const int y0 = (2 * r) * mi.height / halves, y2 = (2 * r + 2) * mi.height / halves;
    if (!rowTouched(y0, std::max(y2, y0 + 1))) continue;
    for (int h = 0; h < 2; ++h) {
      const int ya = (2 * r + h) * mi.height / halves;
      const int yb = std::max(ya + 1, (2 * r + h + 1) * mi.height / halves);
      std::fill(counts.begin(), counts.end(), 0);
      for (int y = ya; y < yb && y < mi.height; ++y) {
        video.renderIndexRow(y, line.data(), false);
        for (int c = 0; c < layout.columns; ++c) {
          const int xa = c * mi.width / layout.columns;
          const int xb = std::max(xa + 1, (c + 1) * mi.width / layout.columns);
          int* cc = counts.data() + std::size_t(c) * colours;
          for (int x = xa; x < xb && x < mi.width; ++x) ++cc[line[x] % colours];
        }
      }
      for (int c = 0; c < layout.columns; ++c) {
        const int* cc = counts.data() + std::size_t(c) * colours;
        int best = 0;
        for (int i = 1; i < colours; ++i)
          if (cc[i] > 0 && (best == 0 || cc[i] > cc[best])) best = i;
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
    if (layout.textGrid) overlayText(video, layout, r, lut, colours, grid);
  }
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
