// The screen of the emulated PC. Every mode keeps one colour number per physical pixel (or
// one character cell per text position); the host turns them into a picture with
// renderIndexRow and colourOf, converting only the rows reported by takeChanges.
#include "platform/video.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/numbers.h"

namespace pc {

namespace {

// The standard 6-bit EGA value (rgbRGB) of each of the 16 colour numbers.
constexpr std::array<int, 16> kStandardPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                  56, 57, 58, 59, 60, 61, 62, 63};
// Colours 1..3 of the two CGA palettes of mode 1.
constexpr int kCgaPalettes[2][3] = {{2, 4, 6}, {3, 5, 15}};

// Coordinates beyond this are clamped before rasterising: far outside every screen, and small
// enough that the line arithmetic below cannot overflow 64 bits.
constexpr double kCoordinateLimit = 536870912.0;  // 2^29
// Ellipse radii above this are not drawn (the integer midpoint arithmetic would overflow).
constexpr long long kRadiusLimit = 16384;

[[noreturn]] void illegal(const std::string& what) {
  throw DosError(err::illegalFunctionCall, "Illegal function call: " + what);
}

bool monoAdapter(Adapter a) { return a == Adapter::mda || a == Adapter::hercules; }

bool monoDisplay(const Profile& p) { return monoAdapter(p.adapter) || !p.colourDisplay; }

bool adapterOffers(const Profile& p, int mode) {
  auto in = [mode](std::initializer_list<int> modes) {
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
  };
  switch (p.adapter) {
    case Adapter::mda:
      return mode == 0;
    case Adapter::hercules:
      return in({0, 3});
    case Adapter::cga:
      return in({0, 1, 2});
    case Adapter::ega:
      return p.colourDisplay ? in({0, 1, 2, 7, 8, 9}) : in({0, 10});
    case Adapter::mcga:
      return in({0, 1, 2, 11});
    case Adapter::vga:
      return p.colourDisplay ? in({0, 1, 2, 7, 8, 9, 11, 12}) : in({0, 10, 11});
  }
  return false;
}

// Integral window coordinates this far beyond the window's edges are mapped by table.
constexpr int kMapMargin = 1024;
// Windows wider than this (in world units) are mapped by arithmetic only.
constexpr double kMapTableSpan = 8192;

inline long long clampToLong(double v) {
  if (!(v > -kCoordinateLimit)) return static_cast<long long>(-kCoordinateLimit);  // also NaN
  if (v > kCoordinateLimit) return static_cast<long long>(kCoordinateLimit);
  return static_cast<long long>(v);
}

inline Rgb fromDac(const std::array<std::uint8_t, 3>& e) {
  auto c = [](std::uint8_t v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); };
  return Rgb{c(e[0]), c(e[1]), c(e[2])};
}

// The glyph bits of one cell row, widened to 9 columns for the monochrome 9-pixel cells
// (bit 8 = left column).
inline unsigned glyphBits(std::uint8_t code, int cellWidth, int cellHeight, int row) {
  unsigned bits = glyphRow(code, cellHeight, row);
  if (cellWidth == 9) {
    bits <<= 1;
    if (code >= 0xC0 && code <= 0xDF) bits |= (bits >> 1) & 1u;
  }
  return bits;
}

// For each glyph byte, eight bytes of FF (pixel set) or 00, left pixel first.
constexpr std::uint64_t kEveryByte = 0x0101010101010101ULL;
constexpr auto kPixelMasks = [] {
  std::array<std::array<std::uint8_t, 8>, 256> masks{};
  for (std::size_t b = 0; b < 256; ++b)
    for (std::size_t c = 0; c < 8; ++c) masks[b][c] = ((b >> (7 - c)) & 1u) ? 0xFF : 0x00;
  return masks;
}();

}  // namespace

// ---- modes ------------------------------------------------------------------------------

std::optional<ModeInfo> modeInfo(const Profile& profile, int mode, int textColumns) {
  if (!adapterOffers(profile, mode)) return std::nullopt;
  ModeInfo m;
  m.mode = mode;
  auto graphics = [&m](int w, int h, int colours, int columns, int rows, int cw, int ch) {
    m.text = false;
    m.width = w;
    m.height = h;
    m.colours = colours;
    m.columns = columns;
    m.rows = rows;
    m.cellWidth = cw;
    m.cellHeight = ch;
  };
  switch (mode) {
    case 0: {
      if (textColumns != 40 && textColumns != 80) return std::nullopt;
      // Monochrome text of the MDA, Hercules and EGA on a mono display is 80 columns only.
      if (textColumns == 40 && (monoAdapter(profile.adapter) ||
                                (profile.adapter == Adapter::ega && !profile.colourDisplay)))
        return std::nullopt;
      m.text = true;
      m.colours = 16;
      m.columns = textColumns;
      m.rows = 25;
      switch (profile.adapter) {
        case Adapter::vga:
        case Adapter::mcga:
          m.cellWidth = 8, m.cellHeight = 16;
          break;
        case Adapter::ega:
          m.cellWidth = 8, m.cellHeight = 14;
          break;
        case Adapter::cga:
          m.cellWidth = 8, m.cellHeight = 8;
          break;
        case Adapter::mda:
        case Adapter::hercules:
          m.cellWidth = 9, m.cellHeight = 14;
          break;
      }
      m.width = m.columns * m.cellWidth;
      m.height = m.rows * m.cellHeight;
      return m;
    }
    case 1:
      graphics(320, 200, 4, 40, 25, 8, 8);
      return m;
    case 2:
      graphics(640, 200, 2, 80, 25, 8, 8);
      return m;
    case 3:
      graphics(720, 348, 2, 80, 25, 9, 14);
      return m;
    case 7:
      graphics(320, 200, 16, 40, 25, 8, 8);
      return m;
    case 8:
      graphics(640, 200, 16, 80, 25, 8, 8);
      return m;
    case 9:
      graphics(640, 350, 16, 80, 25, 8, 14);
      return m;
    case 10:
      graphics(640, 350, 4, 80, 25, 8, 14);
      return m;
    case 11:
      graphics(640, 480, 2, 80, 30, 8, 16);
      return m;
    case 12:
      graphics(640, 480, 16, 80, 30, 8, 16);
      return m;
    default:
      return std::nullopt;
  }
}

Video::Video(const Profile& profile) : profile_(profile) {
  for (int v = 0; v < 64; ++v) {
    auto comp = [v](int primary, int secondary) {
      return static_cast<std::uint8_t>(42 * ((v >> primary) & 1) + 21 * ((v >> secondary) & 1));
    };
    dac_[static_cast<std::size_t>(v)] = {comp(2, 5), comp(1, 4), comp(0, 3)};
  }
  applyMode(*modeInfo(profile_, 0, 80));
}

bool Video::offersMode(int mode) const {
  return modeInfo(profile_, mode, textColumns_).has_value();
}

void Video::setScreen(int mode, bool colourBurst) {
  auto next = modeInfo(profile_, mode, textColumns_);
  if (!next) illegal("screen mode " + std::to_string(mode) + " is not available");
  colourBurst_ = colourBurst;
  applyMode(*next);
}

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
  loadDefaultPalette();
  const auto cells = static_cast<std::size_t>(info_.columns * info_.rows);
  if (info_.text) {
    pixels_.clear();
    graphicsText_.clear();
    const auto blank = static_cast<std::uint16_t>(textAttribute() << 8 | ' ');
    for (auto& page : textPages_) page.assign(cells, blank);
  } else {
    for (auto& page : textPages_) page.clear();
    pixels_.assign(static_cast<std::size_t>(info_.width * info_.height), 0);
    graphicsText_.assign(cells, ' ');
  }
  changedRows_.assign(static_cast<std::size_t>(info_.height), 0);
  cursorRow_ = cursorColumn_ = 1;
  markAll();
  ++drawCount_;
}

void Video::setPages(int activePage, int visualPage) {
  const int pages = info_.text ? 2 : 1;
  if (activePage < 0 || activePage >= pages || visualPage < 0 || visualPage >= pages)
    illegal("screen page");
  activePage_ = activePage;
  if (visualPage_ != visualPage) {
    visualPage_ = visualPage;
    markAll();
  }
  ++drawCount_;
}

void Video::setWidth(int columns) {
  if (columns != 40 && columns != 80) illegal("width " + std::to_string(columns));
  if (columns == info_.columns) return;
  if (!info_.text) illegal("width in a graphics mode");
  auto next = modeInfo(profile_, 0, columns);
  if (!next) illegal("width " + std::to_string(columns) + " on this display");
  const int fg = foreground_, bg = background_, bd = border_;
  applyMode(*next);
  foreground_ = fg, background_ = bg, border_ = bd;
  cls();
}

int Video::biosMode() const {
  if (info_.text) {
    if (info_.columns == 40) return colourBurst_ ? 1 : 0;
    if (monoAdapter(profile_.adapter) ||
        (!profile_.colourDisplay && profile_.adapter != Adapter::cga))
      return 7;
    return colourBurst_ ? 3 : 2;
  }
  switch (info_.mode) {
    case 1:
      return 4;
    case 2:
      return 6;
    case 3:
      return 7;
    case 7:
      return 13;
    case 8:
      return 14;
    case 9:
      return 16;
    case 10:
      return 15;
    case 11:
      return 17;
    case 12:
      return 18;
    default:
      return 3;
  }
}

// ---- colours ----------------------------------------------------------------------------

void Video::loadDefaultPalette() {
  for (std::size_t i = 0; i < 16; ++i) paletteRegisters_[i] = kStandardPalette[i];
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
  auto check = [](const std::optional<int>& v, int high, const char* what) {
    if (v && (*v < 0 || *v > high)) illegal(std::string("colour ") + what);
  };
  check(c, 15, "border");
  if (info_.text) {
    check(a, 31, "foreground");
    check(b, 15, "background");
    if (a) foreground_ = *a;
    if (b) background_ = *b;
  } else if (info_.mode == 1) {
    check(a, 15, "background");
    check(b, 255, "palette");
    if (a) background_ = *a;
    if (b) cgaPalette_ = *b & 1;
    const std::array<int, 16> before = paletteRegisters_;
    loadDefaultPalette();
    if (paletteRegisters_ != before) markAll();
  } else {
    check(a, 15, "foreground");
    check(b, 15, "background");
    if (a) foreground_ = *a;
    if (b) {
      background_ = *b;
      if (info_.colours == 16 &&
          paletteRegisters_[0] != kStandardPalette[static_cast<std::size_t>(*b)]) {
        paletteRegisters_[0] = kStandardPalette[static_cast<std::size_t>(*b)];
        markAll();
      }
    }
  }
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
  int& reg = paletteRegisters_[static_cast<std::size_t>(attribute)];
  if (reg != value) {
    reg = value;
    markAll();
  }
  ++drawCount_;
}

void Video::paletteReset() {
  const std::array<int, 16> before = paletteRegisters_;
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

Rgb Video::colourOf(int index) const {
  // A monochrome display shows black, normal (grey) and intense (white), taken from the DAC
  // entries of those EGA values so that a fade darkens them too.
  if (info_.text && monoDisplay(profile_)) {
    const int c = index & 15;
    return fromDac(dac_[c == 0 ? 0 : c < 8 ? 7 : 63]);
  }
  if (info_.mode == 10) {
    const int c = index & 3;
    return fromDac(dac_[c == 0 ? 0 : c == 3 ? 63 : 7]);
  }
  const int reg = paletteRegisters_[static_cast<std::size_t>(index & (info_.colours - 1) & 15)];
  return fromDac(dac_[static_cast<std::size_t>(reg & 63)]);
}

// ---- text -------------------------------------------------------------------------------

int Video::textAttribute() const {
  return ((background_ & 7) << 4) | (foreground_ & 15) | (foreground_ >= 16 ? 0x80 : 0);
}

void Video::markAll() { allChanged_ = true; }

void Video::markTextRow(int row) {
  if (info_.text && activePage_ != visualPage_) return;
  const int top = (row - 1) * info_.cellHeight;
  const int bottom = std::min(top + info_.cellHeight, info_.height);
  for (int y = std::max(top, 0); y < bottom; ++y) changedRows_[static_cast<std::size_t>(y)] = 1;
}

void Video::cls() {
  if (info_.text) {
    const auto blank = static_cast<std::uint16_t>(textAttribute() << 8 | ' ');
    auto& page = textPages_[static_cast<std::size_t>(activePage_)];
    const auto columns = static_cast<std::ptrdiff_t>(info_.columns);
    for (int r = 0; r < info_.rows; ++r) {
      const auto begin = page.begin() + r * columns, end = begin + columns;
      if (std::all_of(begin, end, [blank](std::uint16_t cell) { return cell == blank; })) continue;
      std::fill(begin, end, blank);
      markTextRow(r + 1);
    }
  } else {
    const auto width = static_cast<std::size_t>(info_.width);
    for (int y = 0; y < info_.height; ++y) {
      std::uint8_t* row = &pixels_[static_cast<std::size_t>(y) * width];
      if (std::all_of(row, row + width, [](std::uint8_t p) { return p == 0; })) continue;
      std::memset(row, 0, width);
      changedRows_[static_cast<std::size_t>(y)] = 1;
    }
    std::fill(graphicsText_.begin(), graphicsText_.end(), std::uint16_t{' '});
  }
  cursorRow_ = cursorColumn_ = 1;
  ++drawCount_;
}

void Video::locate(int row, int column) {
  if (row < 1 || row > info_.rows || column < 1 || column > info_.columns)
    illegal("cursor position " + std::to_string(row) + "," + std::to_string(column));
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
  for (int r = 0; r < ch && y0 + r < info_.height; ++r) {
    const unsigned bits = glyphBits(code, cw, ch, r);
    for (int c = 0; c < cw; ++c) line[c] = ((bits >> (cw - 1 - c)) & 1u) ? colour : 0;
    std::uint8_t* out =
        &pixels_[static_cast<std::size_t>(y0 + r) * width + static_cast<std::size_t>(x0)];
    if (std::memcmp(out, line, lineBytes) == 0) continue;  // the same glyph line again
    std::memcpy(out, line, lineBytes);
    changedRows_[static_cast<std::size_t>(y0 + r)] = 1;
  }
}

void Video::putCharacter(std::uint8_t code) {
  const auto cell = static_cast<std::size_t>((cursorRow_ - 1) * info_.columns + cursorColumn_ - 1);
  if (info_.text) {
    std::uint16_t& old = textPages_[static_cast<std::size_t>(activePage_)][cell];
    const auto written = static_cast<std::uint16_t>(textAttribute() << 8 | code);
    if (old != written) {
      old = written;
      markTextRow(cursorRow_);
    }
  } else {
    const auto colour = static_cast<std::uint8_t>(drawColour(-1));
    drawGlyph(cursorRow_, cursorColumn_, code, colour);
    graphicsText_[cell] = static_cast<std::uint16_t>(colour << 8 | code);
  }
  if (++cursorColumn_ > info_.columns) {
    cursorColumn_ = 1;
    advanceRow();
  }
}

void Video::advanceRow() {
  if (cursorRow_ < info_.rows) {
    ++cursorRow_;
  } else {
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

int Video::charAt(int row, int column) const {
  if (row < 1 || row > info_.rows || column < 1 || column > info_.columns)
    illegal("screen position");
  const auto cell = static_cast<std::size_t>((row - 1) * info_.columns + column - 1);
  if (info_.text) return textPages_[static_cast<std::size_t>(activePage_)][cell] & 0xFF;
  return graphicsText_[cell] & 0xFF;
}

int Video::attrAt(int row, int column) const {
  if (row < 1 || row > info_.rows || column < 1 || column > info_.columns)
    illegal("screen position");
  const auto cell = static_cast<std::size_t>((row - 1) * info_.columns + column - 1);
  if (info_.text) return textPages_[static_cast<std::size_t>(activePage_)][cell] >> 8;
  return graphicsText_[cell] >> 8;
}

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

// ---- graphics ---------------------------------------------------------------------------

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

void Video::clearWindow() { windowSet_ = false; }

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
  const std::ptrdiff_t majorStep = xMajor ? sx : sy * w;
  const std::ptrdiff_t minorStep = xMajor ? sy * w : sx;
  const long long rowMajor = xMajor ? 0 : sy, rowMinor = xMajor ? sy : 0;
  std::uint8_t* const base = pixels_.data();
  std::uint8_t* const changed = changedRows_.data();
  std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y0) * w + static_cast<std::ptrdiff_t>(x0);
  long long py = y0;
  long long r = n;  // the remainder of (2 i dMinor + n) / (2 n) at i = 0
  // Without branches inside: the steps of a short line are too irregular to predict.
  for (long long i = 0; i <= n; ++i) {
    base[at] = colour;
    changed[py] = 1;
    r += 2 * dMinor;
    const bool carry = r >= twoN;
    at += majorStep + (carry ? minorStep : 0);
    py += rowMajor + (carry ? rowMinor : 0);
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
  for (long long i = lo; i <= hi; ++i) {
    const long long minor = minor0 + sMinor * q;
    if (minor >= 0 && minor < minorSize && ((style >> (15 - (i & 15))) & 1u)) {
      const long long px = xMajor ? major : minor, py = xMajor ? minor : major;
      pixels_[static_cast<std::size_t>(py) * width + static_cast<std::size_t>(px)] = colour;
      changedRows_[static_cast<std::size_t>(py)] = 1;
    }
    major += sMajor;
    r += 2 * dMinor;
    if (r >= twoN) {
      r -= twoN;
      ++q;
    }
  }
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
    changedRows_[static_cast<std::size_t>(y)] = 1;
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
    changedRows_[static_cast<std::size_t>(py)] = 1;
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
    if (c0 < c1) changedRows_[static_cast<std::size_t>(top + r)] = 1;
  }
}

void Video::fillPixels(int px1, int py1, int px2, int py2, int colour) {
  ++drawCount_;
  if (info_.text) return;
  fillRect(px1, py1, px2, py2, static_cast<std::uint8_t>(drawColour(colour)));
}

// ---- for hosts --------------------------------------------------------------------------

void Video::takeChanges(Changes& out) {
  const std::size_t n = changedRows_.size();
  const bool touched = std::memchr(changedRows_.data(), 1, n) != nullptr;
  if (out.rows.size() != n) out.rows.resize(n);
  out.all = allChanged_;
  out.anyRow = allChanged_ || touched;
  std::fill(out.rows.begin(), out.rows.end(), allChanged_);
  if (touched) {
    if (!allChanged_)
      for (std::size_t i = 0; i < n; ++i)
        if (changedRows_[i] != 0) out.rows[i] = true;
    std::memset(changedRows_.data(), 0, n);
  }
  allChanged_ = false;
}

Video::Changes Video::takeChanges() {
  Changes c;
  takeChanges(c);
  return c;
}

void Video::renderIndexRow(int py, std::uint8_t* out, bool blinkPhaseOff) const {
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
      const int attr = cell >> 8;
      const std::uint64_t bg = (attr >> 4) & 7;
      std::uint64_t fg = attr & 15;
      if ((attr & 0x80) && blinkPhaseOff) fg = bg;
      const std::uint8_t bits =
          glyphs[static_cast<std::size_t>(cell & 0xFF) * static_cast<std::size_t>(ch) +
                 static_cast<std::size_t>(glyphLine)];
      std::uint64_t mask;
      std::memcpy(&mask, kPixelMasks[bits].data(), 8);
      const std::uint64_t pixels = ((fg * kEveryByte) & mask) | ((bg * kEveryByte) & ~mask);
      std::memcpy(out, &pixels, 8);
    }
    return;
  }
  for (int col = 0; col < info_.columns; ++col) {
    const std::uint16_t cell = cells[col];
    const auto code = static_cast<std::uint8_t>(cell & 0xFF);
    const int attr = cell >> 8;
    const auto bg = static_cast<std::uint8_t>((attr >> 4) & 7);
    auto fg = static_cast<std::uint8_t>(attr & 15);
    if ((attr & 0x80) && blinkPhaseOff) fg = bg;
    const unsigned bits = glyphBits(code, cw, ch, glyphLine);
    for (int c = 0; c < cw; ++c) *out++ = ((bits >> (cw - 1 - c)) & 1u) ? fg : bg;
  }
}

}  // namespace pc
