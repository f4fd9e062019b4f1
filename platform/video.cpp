// SPDX-License-Identifier: MIT
// The screen of the emulated PC: mode switches, colours, text and cells, and the record of
// changes. Every mode keeps one colour number per physical pixel (or one character cell per
// text position); the host turns them into a picture with renderIndexRow and colourOf,
// converting only the rows reported by takeChanges (reached through platform/host_port.h).
// The mode tables are in video_modes.cpp, the raster operations in video_raster.cpp.
#include "platform/video.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/video_internal.h"

namespace pc {

using video_detail::illegal;
using video_detail::monoAdapter;

namespace {

// The standard 6-bit EGA value (rgbRGB) of each of the 16 colour numbers.
constexpr std::array<int, 16> kStandardPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                  56, 57, 58, 59, 60, 61, 62, 63};
// The registers of the 200-line 16-colour modes as the BIOS mode set loads them: colour n
// in the form a CGA-compatible display reads (bits 0-2 blue, green, red; bit 4 intensity).
constexpr std::array<int, 16> kCgaFormPalette = {0,  1,  2,  3,  4,  5,  6,  7,
                                                 16, 17, 18, 19, 20, 21, 22, 23};
// Colours 1..3 of the two CGA palettes of mode 1. A CGA shows each palette in one intensity,
// chosen by bit 4 of its colour select register; the BIOS mode set writes 30h there for the
// 320 x 200 modes (palette 1, intensity on), and the EGA and VGA BIOS load the same bright
// set into their palette registers. So palette 1 is light cyan, light magenta and white, and
// palette 0, of the same intensity, light green, light red and yellow.
constexpr int kCgaPalettes[2][3] = {{10, 12, 14}, {11, 13, 15}};

// A colour adapter with display=mono counts as well, so colourOf reduces its text colours to three
// shades too.
bool monoDisplay(const Profile& p) { return monoAdapter(p.adapter) || !p.colourDisplay; }

// The 200-line 16-colour modes (7, 8): their display is CGA-compatible and takes bit 4 of a
// palette value as the intensity (bits 3 and 5 are not wired to it).
bool cgaFormModes(const ModeInfo& info) {
  // loadDefaultPalette and color store register values in this form and colourOf decodes them, so
  // all three must ask this same question about the mode.
  return !info.text && info.colours == 16 && info.height == 200;
}

// Scales 0..63 to 0..255 with rounding: 21 gives 85, 42 gives 170 and 63 gives 255. A component
// above 63 would not fit the byte, which is why setDacEntry masks its input.
inline Rgb fromDac(const std::array<std::uint8_t, 3>& e) {
  auto c = [](std::uint8_t v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); };
  return Rgb{c(e[0]), c(e[1]), c(e[2])};
}

// The glyph bits of one cell row, widened to 9 columns for the monochrome 9-pixel cells
// (bit 8 = left column).
inline unsigned glyphBits(std::uint8_t code, int cellWidth, int cellHeight, int row) {
  unsigned bits = glyphRow(code, cellHeight, row);
  // The shift leaves the ninth column blank. For codes C0h to DFh the eighth column is repeated
  // there, so that horizontal lines join between cells: a glyph row of FFh becomes 1FEh and then
  // 1FFh.
  if (cellWidth == 9) {
    bits <<= 1;
    if (code >= 0xC0 && code <= 0xDF) bits |= (bits >> 1) & 1u;
  }
  return bits;
}

// For each glyph byte, eight bytes of FF (pixel set) or 00, left pixel first.
constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
// Glyph byte 81h gives FF, six times 00, FF. The masks are bytes in screen order, so
// renderIndexRow can load eight of them with memcpy whatever the byte order of the host.
constexpr auto kPixelMasks = [] {
  std::array<std::array<std::uint8_t, 8>, 256> masks{};
  for (std::size_t b = 0; b < 256; ++b)
    for (std::size_t c = 0; c < 8; ++c) masks[b][c] = ((b >> (7 - c)) & 1u) ? 0xFF : 0x00;
  return masks;
}();

}  // namespace

// ---- modes ------------------------------------------------------------------------------

Video::Video(const Profile& profile) : profile_(profile) {
  // Fills the first 64 DAC entries with the colours of the 6-bit EGA values. A primary bit adds 42
  // and a secondary bit 21, so value 20 (bits 2 and 4) becomes red 42, green 21, blue 0, which is
  // brown.
  for (int v = 0; v < 64; ++v) {
    auto comp = [v](int primary, int secondary) {
      return static_cast<std::uint8_t>(42 * ((v >> primary) & 1) + 21 * ((v >> secondary) & 1));
    };
    dac_[static_cast<std::size_t>(v)] = {comp(2, 5), comp(1, 4), comp(0, 3)};
  }
  // The result is used without a test, so modeInfo has to offer mode 0 with 80 columns for every
  // profile.
  applyMode(*modeInfo(profile_, 0, 80));
}

void Video::setScreen(int mode, bool colourBurst) {
  // textColumns_ still holds the width of the last text screen while a graphics mode is on,
  // because applyMode updates it in text modes only.
  auto next = modeInfo(profile_, mode, textColumns_);
  if (!next) illegal("screen mode " + std::to_string(mode) + " is not available");
  // Stored only once the mode is known to exist, so a refused mode leaves the current screen
  // untouched.
  colourBurst_ = colourBurst;
  applyMode(*next);
}

// Starts a mode from scratch: pages, colours, palette registers, contents and cursor are all
// reset. A caller that wants to keep some of this has to save it first, as setWidth does with the
// colours.
void Video::applyMode(const ModeInfo& info) {
  info_ = info;
  if (info_.text) textColumns_ = info_.columns;
  activePage_ = visualPage_ = 0;
  windowSet_ = false;
  if (info_.text) {
    foreground_ = 7;
  } else if (info_.colours == 16) {
    foreground_ = 15;
  } else {
    foreground_ = info_.colours - 1;  // 1 in two-colour modes, 3 in modes 1 and 10
  }
  background_ = 0;
  border_ = 0;
  cgaPalette_ = 1;
  // Has to follow the assignments above, since it reads info_, background_ and cgaPalette_.
  loadDefaultPalette();
  const auto cells = static_cast<std::size_t>(info_.columns * info_.rows);
  // Only one kind of store is filled: character cells in text modes, pixels with their
  // graphicsText_ codes in graphics modes. The other is left empty, so code that indexes either
  // must test info_.text first.
  if (info_.text) {
    pixels_.clear();
    graphicsText_.clear();
    // A cell holds the attribute in its high byte and the character code in its low byte: a blank
    // in colour 7 on 0 is 0720h.
    const auto blank = static_cast<std::uint16_t>(textAttribute() << 8 | ' ');
    for (auto& page : textPages_) page.assign(cells, blank);
  } else {
    for (auto& page : textPages_) page.clear();
    pixels_.assign(static_cast<std::size_t>(info_.width * info_.height), 0);
    graphicsText_.assign(cells, ' ');
  }
  // One span of changed pixel columns per pixel row. A first column of kNoColumn with a last
  // column of 0 stands for an unchanged row, and takeChanges restores exactly this state.
  changedFirst_.assign(static_cast<std::size_t>(info_.height), kNoColumn);
  changedLast_.assign(static_cast<std::size_t>(info_.height), 0);
  cursorRow_ = cursorColumn_ = 1;
  markAll();
  ++drawCount_;
}

void Video::setPages(int activePage, int visualPage) {
  const int pages = info_.text ? 2 : 1;
  if (activePage < 0 || activePage >= pages || visualPage < 0 || visualPage >= pages)
    illegal("screen page");
  activePage_ = activePage;
  // Only a new visual page alters the picture. Writes to a hidden page are not recorded by
  // markTextRow, so showing that page has to mark everything.
  if (visualPage_ != visualPage) {
    visualPage_ = visualPage;
    markAll();
  }
  ++drawCount_;
}

void Video::setWidth(int columns) {
  if (columns != 40 && columns != 80) illegal("width " + std::to_string(columns));
  // Comes before the graphics test, so asking for the width already in use does nothing even in a
  // graphics mode.
  if (columns == info_.columns) return;
  if (!info_.text) illegal("width in a graphics mode");
  auto next = modeInfo(profile_, 0, columns);
  if (!next) illegal("width " + std::to_string(columns) + " on this display");
  // applyMode resets the colours and fills the pages with 7 on 0. The saved colours are put back
  // afterwards, and cls then repaints the active page with them.
  const int fg = foreground_, bg = background_, bd = border_;
  applyMode(*next);
  foreground_ = fg, background_ = bg, border_ = bd;
  cls();
}

// ---- colours ----------------------------------------------------------------------------

void Video::loadDefaultPalette() {
  paletteRegisters_ = cgaFormModes(info_) ? kCgaFormPalette : kStandardPalette;
  // Mode 1 shows four colours: register 0 follows the background and registers 1 to 3 the chosen
  // CGA palette. Background 1 with palette 1 gives the values 1, 59, 61 and 63.
  if (info_.mode == 1) {
    paletteRegisters_[0] = kStandardPalette[static_cast<std::size_t>(background_ & 15)];
    for (std::size_t i = 0; i < 3; ++i)
      paletteRegisters_[i + 1] =
          kStandardPalette[static_cast<std::size_t>(kCgaPalettes[cgaPalette_ & 1][i])];
  } else if (!info_.text && info_.colours == 2) {
    paletteRegisters_[0] = 0;
    paletteRegisters_[1] = 63;
  }
}

void Video::color(std::optional<int> a, std::optional<int> b, std::optional<int> c) {
  // An omitted argument passes. Within each mode all checks run before the first assignment, so a
  // refused call changes no colour.
  auto check = [](const std::optional<int>& v, int high, const char* what) {
    if (v && (*v < 0 || *v > high)) illegal(std::string("colour ") + what);
  };
  check(c, 15, "border");
  if (info_.text) {
    // Values 16 to 31 are colours 0 to 15 blinking; textAttribute turns them into the blink bit.
    // Nothing is marked here, because cells already written keep their own attribute.
    check(a, 31, "foreground");
    check(b, 15, "background");
    if (a) foreground_ = *a;
    if (b) background_ = *b;
  } else if (info_.mode == 1) {
    check(a, 15, "background");
    check(b, 255, "palette");
    // One colour register holds the background and the border on the CGA, and the BIOS call
    // behind this sets both on the EGA and VGA: the border is the background.
    if (a) background_ = *a;
    if (a && border_ != *a) {
      border_ = *a;
      markAll();
    }
    // Any value up to 255 is accepted but only bit 0 counts, so even numbers select palette 0 and
    // odd numbers palette 1.
    if (b) cgaPalette_ = *b & 1;
    // The reload rewrites all registers, so values set through palette are lost here. Comparing
    // with the old registers avoids a full redraw when the colours stay the same.
    const std::array<int, 16> before = paletteRegisters_;
    loadDefaultPalette();
    if (paletteRegisters_ != before) markAll();
  } else {
    check(a, 15, "foreground");
    check(b, 15, "background");
    if (a) foreground_ = *a;
    if (b) {
      background_ = *b;
      const auto& standard = cgaFormModes(info_) ? kCgaFormPalette : kStandardPalette;
      // In 16-colour modes the background is pixel value 0, so it changes at once through register
      // 0. Two-colour modes only remember the number.
      if (info_.colours == 16 && paletteRegisters_[0] != standard[static_cast<std::size_t>(*b)]) {
        paletteRegisters_[0] = standard[static_cast<std::size_t>(*b)];
        markAll();
      }
    }
  }
  // Runs last, so in mode 1 an explicit border wins over the one taken from the background.
  if (c && *c != border_) {
    border_ = *c;
    markAll();
  }
  ++drawCount_;
}

void Video::palette(int attribute, int value) {
  if (profile_.adapter == Adapter::cga || monoAdapter(profile_.adapter))
    illegal("palette registers on this adapter");
  if (attribute < 0 || attribute > 15) illegal("palette attribute " + std::to_string(attribute));
  if (value < 0 || value > 63) illegal("palette value " + std::to_string(value));
  // Pixels hold colour numbers, not colours, so one changed register can recolour any part of the
  // picture. That is why a real change marks the whole screen.
  int& reg = paletteRegisters_[static_cast<std::size_t>(attribute)];
  if (reg != value) {
    reg = value;
    markAll();
  }
  ++drawCount_;
}

void Video::paletteReset() {
  const std::array<int, 16> before = paletteRegisters_;
  // In mode 1 this keeps the current background and palette choice, because loadDefaultPalette
  // reads both.
  loadDefaultPalette();
  if (paletteRegisters_ != before) markAll();
  ++drawCount_;
}

std::array<std::uint8_t, 3> Video::dacEntry(int index) const {
  return dac_[static_cast<std::size_t>(index & 255)];
}

void Video::setDacEntry(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const std::array<std::uint8_t, 3> entry = {static_cast<std::uint8_t>(r & 63),
                                             static_cast<std::uint8_t>(g & 63),
                                             static_cast<std::uint8_t>(b & 63)};
  auto& e = dac_[static_cast<std::size_t>(index & 255)];
  if (e != entry) {
    e = entry;
    markAll();
  }
  ++drawCount_;
}

std::uint8_t Video::dacPortRead(std::uint16_t port) {
  const bool hasDac = profile_.adapter == Adapter::vga || profile_.adapter == Adapter::mcga;
  if (!hasDac) return 0xFF;
  // Reading and writing each have their own index and phase, so a read sequence does not move the
  // position of a write sequence.
  DacPorts& d = dacPorts_;
  switch (port) {
    case 0x3C7:
      return d.reading ? 0x03 : 0x00;
    case 0x3C8:
      return static_cast<std::uint8_t>(d.writeIndex);
    case 0x3C9: {
      const std::uint8_t v =
          dac_[static_cast<std::size_t>(d.readIndex)][static_cast<std::size_t>(d.readPhase)];
      // Three reads deliver red, green and blue of one entry, then the index moves on and wraps
      // from 255 to 0.
      if (++d.readPhase == 3) {
        d.readPhase = 0;
        d.readIndex = (d.readIndex + 1) & 0xFF;
      }
      return v;
    }
    default:
      return 0xFF;
  }
}

void Video::dacPortWrite(std::uint16_t port, std::uint8_t value) {
  if (profile_.adapter != Adapter::vga && profile_.adapter != Adapter::mcga) return;
  DacPorts& d = dacPorts_;
  switch (port) {
    case 0x3C7:
      d.readIndex = value;
      d.readPhase = 0;
      d.reading = true;
      break;
    case 0x3C8:
      d.writeIndex = value;
      // Setting the index also restarts the triple, so one or two bytes sent earlier are dropped.
      d.writePhase = 0;
      d.reading = false;
      break;
    case 0x3C9:
      // The bytes wait in the latch until the third arrives, so a half-written colour is never
      // shown. Index 5 followed by 63, 0, 0 makes entry 5 red and leaves the index at 6.
      d.latch[d.writePhase] = value & 0x3F;
      if (++d.writePhase == 3) {
        d.writePhase = 0;
        setDacEntry(d.writeIndex, d.latch[0], d.latch[1], d.latch[2]);
        d.writeIndex = (d.writeIndex + 1) & 0xFF;
      }
      break;
    default:
      break;
  }
}

Rgb Video::colourOf(int index) const {
  // A monochrome display shows black, normal (grey) and intense (white), taken from the DAC
  // entries of those EGA values so that a fade darkens them too.
  if (info_.text && monoDisplay(profile_)) {
    // Colour 0 is black, 1 to 7 normal and 8 to 15 intense. The palette registers play no part
    // here.
    const int c = index & 15;
    return fromDac(dac_[c == 0 ? 0 : c < 8 ? 7 : 63]);
  }
  if (info_.mode == 10) {
    // The four values of mode 10 map the same way: 0 is black, 1 and 2 normal, 3 intense.
    const int c = index & 3;
    return fromDac(dac_[c == 0 ? 0 : c == 3 ? 63 : 7]);
  }
  // The mask wraps the index to the colours of the mode, which works because their number is a
  // power of two: in mode 1, index 5 uses register 1.
  const int reg = paletteRegisters_[static_cast<std::size_t>(index & (info_.colours - 1) & 15)];
  if (cgaFormModes(info_)) {
    // The display's colour n (intensity from bit 4), as the DAC holds it at n's EGA value.
    const int n = (reg & 7) | ((reg & 16) >> 1);
    // Register value 20 has bits 2 and 4 set, so n is 4 + 8 = 12, and the colour comes from DAC
    // entry 60.
    return fromDac(dac_[static_cast<std::size_t>(kStandardPalette[static_cast<std::size_t>(n)])]);
  }
  return fromDac(dac_[static_cast<std::size_t>(reg & 63)]);
}

Rgb Video::borderColour() const {
  // Mode 1's border is a colour number of its own (its background's), not a pixel's colour
  // through the four palette registers.
  if (info_.mode == 1)
    return fromDac(
        dac_[static_cast<std::size_t>(kStandardPalette[static_cast<std::size_t>(border_ & 15)])]);
  return colourOf(border_);
}

// ---- text -------------------------------------------------------------------------------

int Video::textAttribute() const {
  // Blink is bit 7, the background bits 4 to 6 and the foreground bits 0 to 3. Foreground 30 on
  // background 1 gives 9Eh. Only three bits are left for the background, so 12 is shown as 4.
  return ((background_ & 7) << 4) | (foreground_ & 15) | (foreground_ >= 16 ? 0x80 : 0);
}

void Video::markAll() { allChanged_ = true; }

void Video::markTextRow(int row, int firstColumn, int lastColumn) {
  // Drawing on a hidden page changes nothing on the screen; setPages marks everything when that
  // page is shown.
  if (info_.text && activePage_ != visualPage_) return;
  const int top = (row - 1) * info_.cellHeight;
  const int bottom = std::min(top + info_.cellHeight, info_.height);
  const auto x0 = static_cast<std::uint16_t>((firstColumn - 1) * info_.cellWidth);
  // Both pixel columns are inclusive: in 8-pixel cells, column 3 alone covers pixels 16 to 23.
  const auto x1 =
      static_cast<std::uint16_t>(std::min(lastColumn * info_.cellWidth, info_.width) - 1);
  for (int y = std::max(top, 0); y < bottom; ++y) markPixels(static_cast<std::size_t>(y), x0, x1);
}

void Video::cls() {
  if (info_.text) {
    const auto blank = static_cast<std::uint16_t>(textAttribute() << 8 | ' ');
    auto& page = textPages_[static_cast<std::size_t>(activePage_)];
    const auto columns = static_cast<std::ptrdiff_t>(info_.columns);
    for (int r = 0; r < info_.rows; ++r) {
      const auto begin = page.begin() + r * columns, end = begin + columns;
      // Rows that are already blank are skipped and not marked, so clearing an empty screen again
      // gives the host nothing to convert.
      if (std::all_of(begin, end, [blank](std::uint16_t cell) { return cell == blank; })) continue;
      std::fill(begin, end, blank);
      markTextRow(r + 1, 1, info_.columns);
    }
  } else {
    const auto width = static_cast<std::size_t>(info_.width);
    for (int y = 0; y < info_.height; ++y) {
      std::uint8_t* row = &pixels_[static_cast<std::size_t>(y) * width];
      if (std::all_of(row, row + width, [](std::uint8_t p) { return p == 0; })) continue;
      std::memset(row, 0, width);
      markRow(static_cast<std::size_t>(y));
    }
    std::fill(graphicsText_.begin(), graphicsText_.end(), std::uint16_t{' '});
  }
  cursorRow_ = cursorColumn_ = 1;
  ++drawCount_;
}

void Video::checkPosition(int row, int column) const {
  if (row < 1 || row > info_.rows || column < 1 || column > info_.columns)
    illegal("cursor position " + std::to_string(row) + "," + std::to_string(column));
}

void Video::locate(int row, int column) {
  checkPosition(row, column);
  cursorRow_ = row;
  cursorColumn_ = column;
}

void Video::setCursorVisible(bool visible) { cursorVisible_ = visible; }

void Video::drawGlyph(int row, int column, std::uint8_t code, std::uint8_t colour) {
  const int cw = info_.cellWidth, ch = info_.cellHeight;
  const int x0 = (column - 1) * cw, y0 = (row - 1) * ch;
  const auto width = static_cast<std::size_t>(info_.width);
  std::uint8_t line[16];
  const auto lineBytes = static_cast<std::size_t>(cw);
  // The second test clips the glyph when the height of the mode cuts off the last text row.
  for (int r = 0; r < ch && y0 + r < info_.height; ++r) {
    const unsigned bits = glyphBits(code, cw, ch, r);
    // Clear glyph bits write 0, so a character replaces the whole cell instead of being laid over
    // the old pixels.
    for (int c = 0; c < cw; ++c) line[c] = ((bits >> (cw - 1 - c)) & 1u) ? colour : 0;
    std::uint8_t* out =
        &pixels_[static_cast<std::size_t>(y0 + r) * width + static_cast<std::size_t>(x0)];
    if (std::memcmp(out, line, lineBytes) == 0) continue;  // the same glyph line again
    std::memcpy(out, line, lineBytes);
    markPixels(static_cast<std::size_t>(y0 + r), static_cast<std::uint16_t>(x0),
               static_cast<std::uint16_t>(std::min(x0 + cw, info_.width) - 1));
  }
}

// The common end of putCharacter and putCell. It does not check the position or move the cursor;
// callers do both where needed.
void Video::writeCell(int row, int column, std::uint8_t code) {
  const auto cell = static_cast<std::size_t>((row - 1) * info_.columns + column - 1);
  if (info_.text) {
    std::uint16_t& old = textPages_[static_cast<std::size_t>(activePage_)][cell];
    const auto written = static_cast<std::uint16_t>(textAttribute() << 8 | code);
    if (old != written) {
      old = written;
      markTextRow(row, column, column);
    }
  } else {
    const auto colour = static_cast<std::uint8_t>(drawColour(-1));
    drawGlyph(row, column, code, colour);
    // Same layout as a text cell, with the drawing colour in place of the attribute, so charAt and
    // attrAt can split it the same way.
    graphicsText_[cell] = static_cast<std::uint16_t>(colour << 8 | code);
  }
}

void Video::putCharacter(std::uint8_t code) {
  writeCell(cursorRow_, cursorColumn_, code);
  // The cursor wraps as soon as the last column is filled, not when the next character comes. A
  // character in the bottom right cell therefore scrolls the screen, which printInPlace has to
  // avoid.
  if (++cursorColumn_ > info_.columns) {
    cursorColumn_ = 1;
    advanceRow();
  }
}

void Video::advanceRow() {
  if (cursorRow_ < info_.rows) {
    ++cursorRow_;
  } else {
    // On the last row the cursor stays where it is and the contents move up instead.
    scrollUp();
  }
}

void Video::scrollUp() {
  const auto cols = static_cast<std::size_t>(info_.columns);
  const auto rows = static_cast<std::size_t>(info_.rows);
  if (info_.text) {
    auto& page = textPages_[static_cast<std::size_t>(activePage_)];
    std::move(page.begin() + static_cast<std::ptrdiff_t>(cols), page.end(), page.begin());
    std::fill(page.end() - static_cast<std::ptrdiff_t>(cols), page.end(),
              static_cast<std::uint16_t>(textAttribute() << 8 | ' '));
    if (activePage_ == visualPage_) markAll();
  } else {
    const auto width = static_cast<std::size_t>(info_.width);
    const auto height = static_cast<std::size_t>(info_.height);
    const auto shift = static_cast<std::size_t>(info_.cellHeight);
    // Source and destination overlap, so this needs memmove and not memcpy.
    std::memmove(pixels_.data(), pixels_.data() + shift * width, (height - shift) * width);
    const std::size_t lastTop = std::min((rows - 1) * shift, height);
    std::fill(pixels_.begin() + static_cast<std::ptrdiff_t>(lastTop * width), pixels_.end(),
              std::uint8_t{0});
    std::move(graphicsText_.begin() + static_cast<std::ptrdiff_t>(cols), graphicsText_.end(),
              graphicsText_.begin());
    std::fill(graphicsText_.end() - static_cast<std::ptrdiff_t>(cols), graphicsText_.end(),
              std::uint16_t{' '});
    markAll();
  }
}

void Video::print(std::string_view text) {
  if (text.empty()) return;
  ++drawCount_;
  const auto columns = static_cast<std::size_t>(info_.columns);
  const auto room = static_cast<std::size_t>(info_.columns - cursorColumn_ + 1);
  // Text that does not fit the rest of the row but would fit a whole one starts on a new row. In
  // 80 columns with the cursor at 75 there is room for 6: a text of 10 moves down, while one of
  // 100 starts at 75 and wraps.
  if (text.size() > room && text.size() <= columns) newline();
  for (char ch : text) putCharacter(static_cast<std::uint8_t>(ch));
}

void Video::newline() {
  cursorColumn_ = 1;
  advanceRow();
  ++drawCount_;
}

void Video::nextPrintZone() {
  constexpr int kZone = 14;
  // Zones start at columns 1, 15, 29 and so on. From column 15 the next is 29; from column 71 it
  // would be 85, past the end of an 80-column row, so a new line begins.
  const int next = ((cursorColumn_ - 1) / kZone + 1) * kZone + 1;
  if (next > info_.columns) {
    newline();
    return;
  }
  while (cursorColumn_ < next) putCharacter(' ');
  ++drawCount_;
}

void Video::printAt(int row, int column, std::string_view text) {
  locate(row, column);
  print(text);
}

void Video::printInPlace(int row, int column, std::string_view text) {
  checkPosition(row, column);
  const auto room = static_cast<std::size_t>(info_.columns - column + 1);
  text = text.substr(0, std::min(text.size(), room));
  if (text.empty()) return;
  // Printing scrolls only when the text fills the last row up to its last column. Anything else
  // can go through printAt.
  if (row < info_.rows || text.size() < room) {
    printAt(row, column, text);
    return;
  }
  if (text.size() > 1) printAt(row, column, text.substr(0, text.size() - 1));
  // The corner character goes through putCell, which leaves the cursor alone and so cannot scroll.
  putCell(row, info_.columns, static_cast<std::uint8_t>(text.back()));
}

void Video::putCell(int row, int column, std::uint8_t code) {
  checkPosition(row, column);
  ++drawCount_;
  writeCell(row, column, code);
}

int Video::charAt(int row, int column) const {
  if (row < 1 || row > info_.rows || column < 1 || column > info_.columns)
    illegal("screen position");
  const auto cell = static_cast<std::size_t>((row - 1) * info_.columns + column - 1);
  if (info_.text) return textPages_[static_cast<std::size_t>(activePage_)][cell] & 0xFF;
  // Graphics modes answer from the codes kept beside the pixels; the pixels themselves are not
  // examined.
  return graphicsText_[cell] & 0xFF;
}

int Video::attrAt(int row, int column) const {
  if (row < 1 || row > info_.rows || column < 1 || column > info_.columns)
    illegal("screen position");
  const auto cell = static_cast<std::size_t>((row - 1) * info_.columns + column - 1);
  if (info_.text) return textPages_[static_cast<std::size_t>(activePage_)][cell] >> 8;
  return graphicsText_[cell] >> 8;
}

// Reads the page being shown, where charAt reads the page being written. They differ only in text
// modes, while the active and visual pages differ.
int Video::charAtVisible(int row, int column) const {
  if (!info_.text) return charAt(row, column);
  if (row < 1 || row > info_.rows || column < 1 || column > info_.columns)
    illegal("screen position");
  const auto cell = static_cast<std::size_t>((row - 1) * info_.columns + column - 1);
  return textPages_[static_cast<std::size_t>(visualPage_)][cell] & 0xFF;
}

int Video::attrAtVisible(int row, int column) const {
  if (!info_.text) return attrAt(row, column);
  if (row < 1 || row > info_.rows || column < 1 || column > info_.columns)
    illegal("screen position");
  const auto cell = static_cast<std::size_t>((row - 1) * info_.columns + column - 1);
  return textPages_[static_cast<std::size_t>(visualPage_)][cell] >> 8;
}

// ---- for hosts --------------------------------------------------------------------------

void Video::takeChanges(Changes& out) {
  const std::size_t n = changedFirst_.size();
  const std::uint16_t* first = changedFirst_.data();
  const std::uint16_t* last = changedLast_.data();
  // An unchanged row's first column is kNoColumn, all bytes 0xFF: nothing changed when every
  // byte of the first columns is 0xFF (one byte and a compare with itself one byte on).
  const auto* bytes = reinterpret_cast<const unsigned char*>(first);
  const std::size_t size = n * sizeof *first;
  const bool touched = n > 0 && (bytes[0] != 0xFF || std::memcmp(bytes, bytes + 1, size - 1) != 0);
  // A record the last call left empty, of this size, needs no filling when nothing changed.
  const bool leftEmpty = !out.all && !out.anyRow && out.rows.size() == n && out.columns.size() == n;
  // The shortcut trusts the two flags and the sizes of the record, so a host that reuses it must
  // not edit the rows or columns in between.
  if (!touched && !allChanged_ && leftEmpty) return;
  if (out.rows.size() != n) out.rows.resize(n);
  if (out.columns.size() != n) out.columns.resize(n);
  out.all = allChanged_;
  out.anyRow = allChanged_ || touched;
  std::fill(out.rows.begin(), out.rows.end(), allChanged_);
  const ColumnSpan whole{0, allChanged_ ? info_.width : 0};
  std::fill(out.columns.begin(), out.columns.end(), whole);
  if (touched) {
    if (!allChanged_)
      for (std::size_t i = 0; i < n; ++i)
        if (first[i] <= last[i]) {
          out.rows[i] = true;
          // The stored last column is inclusive and the reported end is exclusive, so pixels 16 to
          // 23 become the span 16, 24.
          out.columns[i] = ColumnSpan{first[i], last[i] + 1};
        }
    // Done even when everything was marked, or the old spans would be reported again by the next
    // call. Taking the changes uses them up, so a second reader would find nothing.
    std::fill(changedFirst_.begin(), changedFirst_.end(), kNoColumn);
    std::fill(changedLast_.begin(), changedLast_.end(), std::uint16_t{0});
  }
  allChanged_ = false;
}

Video::Changes Video::takeChanges() {
  Changes c;
  takeChanges(c);
  return c;
}

// Writes info_.width colour numbers to out, which must have room for them; colourOf turns them
// into colours. The pointer column counts from 1 and applies to any row asked for, so the caller
// passes it only for the rows the pointer covers, and 0 for none.
void Video::renderIndexRow(int py, std::uint8_t* out, bool blinkPhaseOff, int pointerColumn) const {
  const auto width = static_cast<std::size_t>(info_.width);
  if (py < 0 || py >= info_.height) {
    std::fill(out, out + width, std::uint8_t{0});
    return;
  }
  if (!info_.text) {
    std::memcpy(out, &pixels_[static_cast<std::size_t>(py) * width], width);
    return;
  }
  const int cw = info_.cellWidth, ch = info_.cellHeight;
  const int row = py / ch, glyphLine = py % ch;
  const std::uint16_t* cells = &textPages_[static_cast<std::size_t>(visualPage_)]
                                          [static_cast<std::size_t>(row * info_.columns)];
  const unsigned char* glyphs = ch == 16 ? kGlyphs16 : ch == 14 ? kGlyphs14 : kGlyphs8;
  if (cw == 8 && (ch == 8 || ch == 14 || ch == 16)) {
    // Eight pixels at a time: each glyph byte selects, per pixel, the foreground or the
    // background byte.
    for (int col = 0; col < info_.columns; ++col, out += 8) {
      const std::uint16_t cell = cells[col];
      // Inverts the colour bits under the pointer and drops intensity and blink: 07h becomes 70h,
      // and 1Eh becomes 61h.
      const int attr = col + 1 == pointerColumn ? ((cell >> 8) & 0x77) ^ 0x77 : cell >> 8;
      const std::uint64_t bg = (attr >> 4) & 7;
      std::uint64_t fg = attr & 15;
      // In the off phase of a blinking cell the glyph takes the background colour and so vanishes.
      if ((attr & 0x80) && blinkPhaseOff) fg = bg;
      const std::uint8_t bits =
          glyphs[static_cast<std::size_t>(cell & 0xFF) * static_cast<std::size_t>(ch) +
                 static_cast<std::size_t>(glyphLine)];
      std::uint64_t mask;
      std::memcpy(&mask, kPixelMasks[bits].data(), 8);
      // The multiplication copies the colour number into all eight bytes; it is below 16, so no
      // byte carries into the next. The mask then picks foreground or background for each pixel.
      const std::uint64_t pixels = ((fg * kEveryByte) & mask) | ((bg * kEveryByte) & ~mask);
      std::memcpy(out, &pixels, 8);
    }
    return;
  }
  // The general path, used for the 9-pixel cells, with the same attribute rules as above. It
  // advances out by one cell width per column.
  for (int col = 0; col < info_.columns; ++col) {
    const std::uint16_t cell = cells[col];
    const auto code = static_cast<std::uint8_t>(cell & 0xFF);
    const int attr = col + 1 == pointerColumn ? ((cell >> 8) & 0x77) ^ 0x77 : cell >> 8;
    const auto bg = static_cast<std::uint8_t>((attr >> 4) & 7);
    auto fg = static_cast<std::uint8_t>(attr & 15);
    if ((attr & 0x80) && blinkPhaseOff) fg = bg;
    const unsigned bits = glyphBits(code, cw, ch, glyphLine);
    for (int c = 0; c < cw; ++c) *out++ = ((bits >> (cw - 1 - c)) & 1u) ? fg : bg;
  }
}

}  // namespace pc
