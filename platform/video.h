// SPDX-License-Identifier: MIT
#pragma once
// The screen of the emulated PC: text modes and graphics modes, drawing, text output, the
// palette registers and the DAC. Programs reach it through Pc::video().
//
// Modes are numbered as the classic PC graphics modes: 0 text (40 or 80 columns, 25 rows,
// two pages), 1 = 320x200x4, 2 = 640x200x2, 3 = 720x348x2 (Hercules), 7 = 320x200x16,
// 8 = 640x200x16, 9 = 640x350x16, 10 = 640x350 monochrome (4 attributes), 11 = 640x480x2,
// 12 = 640x480x16. Which modes exist depends on the adapter of the profile (offersMode).
//
// Coordinates: graphics calls take coordinates in the current window (setWindowScreen, the
// logical 640x480 space of the demonstrations) or, with no window set, physical pixels.
// A window coordinate maps to pixel roundHalfEven((x - x1) * (width - 1) / (x2 - x1)) and
// likewise for y. Pixels outside the screen are clipped. Text positions are 1-based rows and
// columns.
//
// Colours: a pixel keeps colour AND (colours of the mode - 1). In 16-colour modes a colour
// number goes through its palette register (a 6-bit EGA value rgbRGB) and then through the
// 256-entry DAC (6 bits per component; entries 0..63 hold the 64 EGA colours at start). In
// the 200-line 16-colour modes (7, 8) the display behind the palette is CGA-compatible: it
// takes bit 4 of a palette value as the intensity (value 20 is light red there, brown in the
// 350- and 480-line modes), and those modes' registers start as 0..7, 16..23. Mode 1 shows the
// two CGA palettes in the bright intensity the BIOS mode set chooses; its background is also
// the border.
//
// Sections of this header, and where they are implemented:
//   ModeInfo, modeInfo   the facts of each mode on each adapter        video_modes.cpp
//   Video: modes         switches, pages, width                        video.cpp
//                        offersMode, biosMode                          video_modes.cpp
//   Video: colours       COLOR, palette registers, the DAC             video.cpp
//   Video: text          CLS, LOCATE, printing, cells                  video.cpp
//   Video: graphics      window mapping, points, lines and boxes,      video_raster.cpp
//                        circles, PAINT, GET and PUT, fills
//                        pixel, setPixel                               inline, end of file
//   Video: for hosts     the record of changes, rows as colours        video.cpp
//                        (private: hosts reach them through platform/host_port.h)
// The helpers the three files share are in video_internal.h.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile.h"

namespace pc {

class HostPort;
class Pc;

enum class LineKind { line, box, filledBox };
enum class PutAction { pset, preset, andAction, orAction, xorAction };

// A captured rectangle of physical pixels (colour numbers).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row by row
};

struct ModeInfo {
  int mode = 0;
  bool text = true;
  int width = 640;  // physical pixels (text modes: the size the host renders, cells x glyphs)
  int height = 400;
  int colours = 16;  // pixel colours (text modes: 16 foregrounds)
  int columns = 80;  // text grid
  int rows = 25;
  int cellWidth = 8;  // pixels per text cell
  int cellHeight = 16;
};

// The facts of a mode on a given adapter (nullopt when the adapter does not offer it).
std::optional<ModeInfo> modeInfo(const Profile& profile, int mode, int textColumns = 80);

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;  // 8 bits per component, as the person sees it
  bool operator==(const Rgb&) const = default;
};

class Video {
 public:
  explicit Video(const Profile& profile);

  // ---- modes -----------------------------------------------------------------------------
  bool offersMode(int mode) const;
  // SCREEN mode: switches and clears; pages 0; window cleared; palette and colours reset to
  // the mode's defaults; the DAC keeps its contents. In text mode the width is kept (80 at
  // start). `colourBurst` false selects BIOS mode 2 instead of 3 (no effect on colours here).
  // Throws DosError(5) when the adapter does not offer the mode.
  void setScreen(int mode, bool colourBurst = true);
  // Text pages (0 or 1) written to and shown. Throws DosError(5) for other pages, and for
  // any page other than 0 in graphics modes.
  void setPages(int activePage, int visualPage);
  // WIDTH 40|80 in text mode (switches to that width and clears). Throws DosError(5)
  // otherwise.
  void setWidth(int columns);
  const ModeInfo& info() const { return info_; }
  int mode() const { return info_.mode; }
  int activePage() const { return activePage_; }
  int visualPage() const { return visualPage_; }
  // What the BIOS video mode query (int 10h, function 0Fh) answers: mode and text columns.
  // Text: 7 on a monochrome adapter, else 3 (2 without colour burst; 1/0 with 40 columns);
  // graphics: 4 (mode 1), 6 (2), 13 (7), 14 (8), 16 (9), 15 (10), 17 (11), 18 (12), 7 (3).
  int biosMode() const;

  // ---- colours ---------------------------------------------------------------------------
  // COLOR with its per-mode meaning; an absent argument keeps the current value.
  //  text: a = foreground 0..31 (16 added = blink), b = background (taken modulo 8), c = border.
  //  mode 1: a = background colour 0..15 (palette register 0, and the border), b = palette 0
  //  (light green, light red, yellow) or 1 (light cyan, light magenta, white).
  //  16-colour graphics modes: a = foreground, b = background: palette register 0 is loaded
  //  with the standard value of that colour (in modes 7 and 8 in the form their display reads).
  //  modes 2, 3, 10, 11: a = foreground (b is accepted, 0..15, and has no visible effect).
  // Out-of-range values throw DosError(5).
  void color(std::optional<int> a, std::optional<int> b = std::nullopt,
             std::optional<int> c = std::nullopt);
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  int border() const { return border_; }
  // PALETTE attribute, value (a 6-bit EGA value in 16-colour modes). Throws DosError(5) for
  // a bad attribute (outside 0..15) or value (outside 0..63), and on CGA, MDA and Hercules
  // adapters, which have no palette registers.
  void palette(int attribute, int value);
  // PALETTE with no arguments: the mode's default registers.
  void paletteReset();
  int paletteRegister(int attribute) const { return paletteRegisters_.at(attribute & 15); }
  // The DAC (256 entries x 6-bit red, green, blue), as the ports 3C7h/3C8h/3C9h see it.
  std::array<std::uint8_t, 3> dacEntry(int index) const;
  void setDacEntry(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b);
  // The DAC's I/O ports on a VGA or MCGA: 3C7h (written: the read index; read: 3 while
  // reading, else 0), 3C8h (the write index) and 3C9h (data: red, green, blue in turn, the
  // index moving on after blue). On other adapters, and for other ports, reads give FFh and
  // writes do nothing.
  std::uint8_t dacPortRead(std::uint16_t port);
  void dacPortWrite(std::uint16_t port, std::uint8_t value);

  // ---- text ------------------------------------------------------------------------------
  // CLS: clears the active page (text: blanks in the current colours; graphics: colour 0 and
  // the record of printed characters), cursor to row 1, column 1.
  void cls();
  // LOCATE: 1-based; throws DosError(5) outside the text grid.
  void locate(int row, int column);
  void setCursorVisible(bool visible);
  bool cursorVisible() const { return cursorVisible_; }
  int cursorRow() const { return cursorRow_; }        // CSRLIN
  int cursorColumn() const { return cursorColumn_; }  // POS(0)
  // Prints code page 437 text at the cursor by the text output rule: no control codes are
  // interpreted; a text that does not fit in the rest of the row but is at most as long as a
  // row starts at column 1 of the next row; writing past the last column continues at column
  // 1 of the next row at once; below the last row the screen scrolls up by one row. In
  // graphics modes a character draws its glyph in the foreground colour and clears the rest
  // of its cell to colour 0.
  void print(std::string_view text);
  // A line end: cursor to column 1 of the next row (scrolling below the last row).
  void newline();
  // PRINT's comma: the cursor moves to the start of the next 14-column print zone (a line
  // end first when no further zone fits in the row).
  void nextPrintZone();
  // Convenience: locate, then print.
  void printAt(int row, int column, std::string_view text);
  // Prints the text at a position as printAt does, kept within that row: what passes the
  // row's end is dropped, and a character reaching the last cell of the bottom row is put there
  // without the scroll print() would cause (the cursor then stays after the text before it).
  // An empty text leaves the cursor where it was. Throws DosError(5) outside the text grid.
  void printInPlace(int row, int column, std::string_view text);
  // Writes one character in the current colours at a cell of the active page without moving
  // the cursor and without scrolling, so the last cell of the bottom row can be written
  // (print() would scroll the screen after it). Throws DosError(5) outside the text grid.
  void putCell(int row, int column, std::uint8_t code);
  // SCREEN(row, column): the code of the character on the active page (in graphics modes the
  // character last printed there since the screen was cleared, 32 where none was).
  int charAt(int row, int column) const;
  // The attribute of a cell (text: background * 16 + foreground, blink in bit 7; graphics:
  // the colour the character was printed in).
  int attrAt(int row, int column) const;
  int charAtVisible(int row, int column) const;  // the same on the visible page
  int attrAtVisible(int row, int column) const;

  // ---- graphics --------------------------------------------------------------------------
  // WINDOW SCREEN (x1, y1)-(x2, y2): world coordinates with y growing downward.
  void setWindowScreen(double x1, double y1, double x2, double y2);
  // A colour of -1 means the current foreground colour.
  void pset(double x, double y, int colour = -1);
  // POINT: the colour number at the point, -1 outside the screen.
  int point(double x, double y) const;
  // LINE with its kinds; `style` is the 16-bit pattern (most significant bit first, repeated
  // along the line; ignored for filled boxes). End points are both drawn.
  void line(double x1, double y1, double x2, double y2, int colour = -1,
            LineKind kind = LineKind::line, std::uint16_t style = 0xFFFF);
  // CIRCLE: radius in x units of the current coordinates; `aspect` is the ratio of the
  // vertical to the horizontal radius in pixels (a value above 1 makes the vertical radius
  // `radius` and the horizontal one radius / aspect). nullopt: the mode's default aspect
  // (4/3 x height/width, so the circle looks round). Pixel radii are rounded; a negative
  // radius, or one of more than 16384 pixels, draws nothing.
  void circle(double x, double y, double radius, int colour = -1,
              std::optional<double> aspect = std::nullopt);
  // PAINT: fills the 4-connected region around (x, y) that is not of the border colour
  // (the start pixel included; nothing when it is off the screen or of the border colour).
  // A negative fill colour is the foreground, a negative border the fill colour.
  void paint(double x, double y, int fillColour, int borderColour);
  // GET: the rectangle between the two corners (both included). Throws DosError(5) when a
  // corner lies off the screen, and in text modes.
  Image getImage(double x1, double y1, double x2, double y2) const;
  // PUT: the image with its top-left corner at (x, y); pset copies, preset copies inverted
  // (each colour complemented within the mode's colours), and/or/xor combine. Clipped.
  void putImage(double x, double y, const Image& image, PutAction action);
  // Physical pixel access (no window mapping, no colour masking beyond the mode's).
  int pixel(int px, int py) const;
  void setPixel(int px, int py, int colour);
  // Scroll-free fill of a whole pixel row span, for fast clears.
  void fillPixels(int px1, int py1, int px2, int py2, int colour);

  // ---- for hosts -------------------------------------------------------------------------
  // The calls below are the host side, reached through platform/host_port.h.
  // Physical rows (of the visible picture, info().height rows) whose pixels changed since the
  // last call, which clears the record; `all` is set (with every row) after a mode switch,
  // page flip, palette or DAC change, a colour change of mode 1 and a scroll. Writing what is
  // already there (the same character and colour in a cell, a palette register or DAC entry
  // its own value, a clear of a clear screen) changes nothing and marks nothing; neither does
  // the text cursor, which the hosts draw themselves from cursorVisible, cursorRow and
  // cursorColumn.
  // Beside each row, `columns` holds the pixel columns [first, last) that changed in it (from
  // the leftmost to the rightmost pixel drawn; a short flat line of at most 17 pixels marks
  // its rows between its ends, a character its cell's width); an unchanged row has an empty
  // span, and with `all` every row spans the whole width.
  struct ColumnSpan {
    int first = 0;
    int last = 0;
    bool empty() const { return first >= last; }
    bool operator==(const ColumnSpan&) const = default;
  };
  struct Changes {
    bool all = false;
    bool anyRow = false;              // a row was found changed (set by takeChanges)
    std::vector<bool> rows;           // info().height entries
    std::vector<ColumnSpan> columns;  // info().height entries
    bool any() const { return all || anyRow; }
  };

  // Each drawing call bumps this counter: the pacer's idle rule and the hosts watch it, and
  // a view that plots the same point step after step can tell that nothing was drawn since
  // (so its point is still there).
  std::uint64_t drawCount() const { return drawCount_; }

 private:
  // ---- the host side (platform/host_port.h) -----------------------------------------------
  friend class HostPort;
  friend class Pc;
  // Fills `out` in place: its rows keep their storage from call to call, so a host that holds
  // one Changes allocates nothing, and finding that nothing changed costs a compare of two
  // bytes a row. A record that the last call left empty (all and anyRow false) is taken to
  // be still as it was left: it is not filled again while nothing changes.
  void takeChanges(Changes& out);
  // The same into a new record.
  Changes takeChanges();
  // Renders physical row `py` of the visible picture as colour numbers (graphics: the pixels;
  // text: glyphs of the visible page in their foreground/background, blinking characters
  // shown in their background when `blinkPhaseOff`). `out` holds info().width entries.
  // In text modes, the cell at column `pointerColumn` (1-based; 0: none) is drawn as the mouse
  // driver's text cursor does: its attribute ANDed with 0x77 and XORed with 0x77.
  void renderIndexRow(int py, std::uint8_t* out, bool blinkPhaseOff = false,
                      int pointerColumn = 0) const;
  // In graphics modes the colour numbers of physical row `py` as the screen holds them
  // (info().width entries, what renderIndexRow gives); in text modes null.
  const std::uint8_t* graphicsRow(int py) const {
    if (info_.text || py < 0 || py >= info_.height) return nullptr;
    return &pixels_[static_cast<std::size_t>(py) * static_cast<std::size_t>(info_.width)];
  }
  // What colour number `index` looks like now (palette registers, DAC, CGA palettes).
  Rgb colourOf(int index) const;
  Rgb borderColour() const;

  void applyMode(const ModeInfo& info);
  void loadDefaultPalette();
  int textAttribute() const;
  // Throws DosError(5) for a position outside the text grid.
  void checkPosition(int row, int column) const;
  int drawColour(int colour) const {
    return (colour < 0 ? foreground_ : colour) & (info_.colours - 1);
  }
  // Window (or physical) coordinates to a pixel position, rounded halves to even; NaN and
  // huge values come back as values outside any screen.
  double mapX(double x) const;
  double mapY(double y) const;
  // The mapped positions of the integral coordinates lo..hi of one axis; an empty table holds
  // one entry for the out-of-range lookups (lo > hi).
  struct MapTable {
    double lo = 1, hi = 0;
    long long first = 1;  // lo as an integer: the coordinate of pixels[0]
    std::vector<std::int32_t> pixels = {0};
  };
  static void buildMapTable(MapTable& table, double w1, double w2, int pixels);
  static double mapAxis(double v, double w1, double w2, int pixels);
  // The table's pixel for `v` when `v` is a whole number in its range (else false).
  static bool lookUp(const MapTable& table, double v, long long& pixel);
  static double mapWith(const MapTable& table, double v, double w1, double w2, int pixels);
  // A pixel set again to the colour it has is not recorded as changed (the views that plot
  // the same stored point step after step leave the hosts nothing to convert).
  void plot(long long px, long long py, std::uint8_t colour) {
    if (px >= 0 && py >= 0 && px < info_.width && py < info_.height) {
      std::uint8_t& pixel =
          pixels_[static_cast<std::size_t>(py) * static_cast<std::size_t>(info_.width) +
                  static_cast<std::size_t>(px)];
      if (pixel == colour) return;
      pixel = colour;
      markPixels(static_cast<std::size_t>(py), static_cast<std::uint16_t>(px),
                 static_cast<std::uint16_t>(px));
    }
  }
  // Pixels [x0, x1] of row `py` changed.
  void markPixels(std::size_t py, std::uint16_t x0, std::uint16_t x1) {
    std::uint16_t& first = changedFirst_[py];
    std::uint16_t& last = changedLast_[py];
    first = x0 < first ? x0 : first;
    last = x1 > last ? x1 : last;
  }
  // The whole row `py` changed.
  void markRow(std::size_t py) { markPixels(py, 0, static_cast<std::uint16_t>(info_.width - 1)); }
  void drawLinePixels(long long x0, long long y0, long long x1, long long y1, std::uint8_t colour,
                      std::uint16_t style);
  bool solidOnScreen(long long x0, long long y0, long long x1, long long y1, std::uint8_t colour);
  void fillRect(long long x0, long long y0, long long x1, long long y1, std::uint8_t colour);
  // One character in the current colours at a valid cell of the active page, marking what
  // changed; the cursor is not moved.
  void writeCell(int row, int column, std::uint8_t code);
  void putCharacter(std::uint8_t code);
  void drawGlyph(int row, int column, std::uint8_t code, std::uint8_t colour);
  void advanceRow();
  void scrollUp();
  // Cells [firstColumn, lastColumn] (1-based) of a text row changed.
  void markTextRow(int row, int firstColumn, int lastColumn);
  void markAll();

  const Profile profile_;
  ModeInfo info_;
  int textColumns_ = 80;
  bool colourBurst_ = true;
  int activePage_ = 0, visualPage_ = 0;
  int foreground_ = 7, background_ = 0, border_ = 0;
  int cgaPalette_ = 1;
  bool cursorVisible_ = false;
  int cursorRow_ = 1, cursorColumn_ = 1;
  std::array<int, 16> paletteRegisters_{};
  std::array<std::array<std::uint8_t, 3>, 256> dac_{};
  // The DAC ports' state: the indices, the component next read or written, the latch of a
  // write.
  struct DacPorts {
    int readIndex = 0, writeIndex = 0, readPhase = 0, writePhase = 0;
    bool reading = false;
    std::uint8_t latch[3] = {0, 0, 0};
  };
  DacPorts dacPorts_;
  // Text pages: one 16-bit cell (attribute << 8 | character) per position.
  std::array<std::vector<std::uint16_t>, 2> textPages_;
  // Graphics: one byte per physical pixel; plus the characters last printed per cell
  // (colour << 8 | character).
  std::vector<std::uint8_t> pixels_;
  std::vector<std::uint16_t> graphicsText_;
  bool windowSet_ = false;
  double windowX1_ = 0, windowY1_ = 0, windowX2_ = 639, windowY2_ = 479;
  MapTable xMap_, yMap_;  // valid while windowSet_
  std::uint64_t drawCount_ = 0;
  bool allChanged_ = true;
  // The changed pixels of each physical row: the leftmost and the rightmost; a row that did
  // not change holds kNoColumn and 0.
  static constexpr std::uint16_t kNoColumn = 0xFFFF;
  std::vector<std::uint16_t> changedFirst_;
  std::vector<std::uint16_t> changedLast_;
};

// The per-pixel calls are made pixel by pixel (the anaglyph lines of the 3-D view), so they are
// defined here, where the callers can inline them.
inline int Video::pixel(int px, int py) const {
  if (info_.text || px < 0 || py < 0 || px >= info_.width || py >= info_.height) return -1;
  return pixels_[static_cast<std::size_t>(py) * static_cast<std::size_t>(info_.width) +
                 static_cast<std::size_t>(px)];
}

inline void Video::setPixel(int px, int py, int colour) {
  ++drawCount_;
  if (info_.text) return;
  plot(px, py, static_cast<std::uint8_t>(drawColour(colour)));
}

}  // namespace pc
