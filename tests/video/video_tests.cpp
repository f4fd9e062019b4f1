// SPDX-License-Identifier: MIT
// The screen of the emulated PC, driven directly (a Video needs only a machine profile): colours,
// modes, text, the record of changes, code page 437 (the drawing: drawing_tests.cpp).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/host_port.h"
#include "platform/video.h"
#include "tests/video/video_fixture.h"

namespace pc {
namespace {

using namespace video_test;

// ---- colours ----------------------------------------------------------------------------

TEST(VideoColour, PixelsKeepColourMaskedByTheMode) {
  const std::vector<std::pair<int, int>> cases = {{1, 3},  {2, 1},  {7, 15}, {8, 15},
                                                  {9, 15}, {11, 1}, {12, 15}};
  for (auto [mode, expected] : cases) {
    Video v = screen(mode);
    v.pset(5, 5, 15);
    EXPECT_EQ(v.point(5, 5), expected) << "mode " << mode;
    v.line(0, 7, 3, 7, 14);
    EXPECT_EQ(v.point(1, 7), 14 & (v.info().colours - 1)) << "mode " << mode;
  }
  Video mono(profileOf(Adapter::ega, false));
  mono.setScreen(10);
  mono.pset(1, 1, 15);
  EXPECT_EQ(mono.point(1, 1), 3);
  Video herc(profileOf(Adapter::hercules, false));
  herc.setScreen(3);
  herc.pset(719, 347, 15);
  EXPECT_EQ(herc.point(719, 347), 1);
  // The default colour (-1) is the foreground: the highest colour of the mode.
  Video m1 = screen(1);
  m1.pset(0, 0);
  EXPECT_EQ(m1.point(0, 0), 3);
}

TEST(VideoColour, PaletteRegistersAndDacDecideWhatAColourLooksLike) {
  Video v = screen(12);
  EXPECT_EQ(pc::HostPort::colourOf(v, 6), (Rgb{170, 85, 0}));  // brown: register 20
  EXPECT_EQ(pc::HostPort::colourOf(v, 8), (Rgb{85, 85, 85}));
  EXPECT_EQ(pc::HostPort::colourOf(v, 15), (Rgb{255, 255, 255}));
  EXPECT_EQ(v.dacEntry(20), (std::array<std::uint8_t, 3>{42, 21, 0}));

  pc::HostPort::takeChanges(v);
  v.palette(1, 63);
  EXPECT_EQ(pc::HostPort::colourOf(v, 1), (Rgb{255, 255, 255}));
  EXPECT_TRUE(pc::HostPort::takeChanges(v).all);
  v.setDacEntry(63, 63, 0, 0);
  EXPECT_EQ(pc::HostPort::colourOf(v, 1), (Rgb{255, 0, 0}));
  EXPECT_EQ(pc::HostPort::colourOf(v, 15), (Rgb{255, 0, 0}));
  EXPECT_EQ(v.dacEntry(63), (std::array<std::uint8_t, 3>{63, 0, 0}));
  v.paletteReset();
  EXPECT_EQ(pc::HostPort::colourOf(v, 1), (Rgb{0, 0, 170}));
  // The DAC survives a mode switch.
  v.setScreen(9);
  EXPECT_EQ(pc::HostPort::colourOf(v, 15), (Rgb{255, 0, 0}));

  // A background colour in a 16-colour graphics mode loads palette register 0.
  Video bg = screen(9);
  bg.color(14, 1);
  EXPECT_EQ(bg.paletteRegister(0), 1);
  EXPECT_EQ(pc::HostPort::colourOf(bg, 0), (Rgb{0, 0, 170}));
  EXPECT_EQ(bg.foreground(), 14);

  EXPECT_EQ(dosErrorCode([&] { bg.palette(16, 1); }), 5);
  EXPECT_EQ(dosErrorCode([&] { bg.palette(1, 64); }), 5);
  EXPECT_EQ(dosErrorCode([&] { bg.color(16); }), 5);
  Video cga = screen(1, Adapter::cga);
  EXPECT_EQ(dosErrorCode([&] { cga.palette(1, 2); }), 5);
}

TEST(VideoColour, CgaPalettesTwoColourModesAndMonoText) {
  // Mode 1 as the BIOS mode set leaves it on every colour adapter: palette 1 of the bright
  // set (light cyan, light magenta, white), palette 0 of the same intensity (light green,
  // light red, yellow).
  for (Adapter adapter : {Adapter::cga, Adapter::ega, Adapter::mcga, Adapter::vga}) {
    SCOPED_TRACE(static_cast<int>(adapter));
    Video v = screen(1, adapter);
    EXPECT_EQ(pc::HostPort::colourOf(v, 1), (Rgb{85, 255, 255}));
    EXPECT_EQ(pc::HostPort::colourOf(v, 2), (Rgb{255, 85, 255}));
    EXPECT_EQ(pc::HostPort::colourOf(v, 3), (Rgb{255, 255, 255}));
    pc::HostPort::takeChanges(v);
    v.color(1, 0);  // background blue, palette 0
    EXPECT_TRUE(pc::HostPort::takeChanges(v).all);
    EXPECT_EQ(pc::HostPort::colourOf(v, 0), (Rgb{0, 0, 170}));
    EXPECT_EQ(pc::HostPort::colourOf(v, 1), (Rgb{85, 255, 85}));
    EXPECT_EQ(pc::HostPort::colourOf(v, 2), (Rgb{255, 85, 85}));
    EXPECT_EQ(pc::HostPort::colourOf(v, 3), (Rgb{255, 255, 85}));
  }

  Video m11 = screen(11);
  EXPECT_EQ(pc::HostPort::colourOf(m11, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(pc::HostPort::colourOf(m11, 1), (Rgb{255, 255, 255}));
  m11.setDacEntry(63, 0, 63, 0);
  EXPECT_EQ(pc::HostPort::colourOf(m11, 1), (Rgb{0, 255, 0}));

  Video mono(profileOf(Adapter::vga, false));
  for (int c = 0; c < 16; ++c) {
    const Rgb rgb = pc::HostPort::colourOf(mono, c);
    EXPECT_TRUE(rgb.r == rgb.g && rgb.g == rgb.b) << c;
  }
  EXPECT_EQ(pc::HostPort::colourOf(mono, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(pc::HostPort::colourOf(mono, 15), (Rgb{255, 255, 255}));
  // Mode 10: black, normal, blinking shown as normal, intense.
  mono.setScreen(10);
  EXPECT_EQ(pc::HostPort::colourOf(mono, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(pc::HostPort::colourOf(mono, 1), (Rgb{170, 170, 170}));
  EXPECT_EQ(pc::HostPort::colourOf(mono, 2), (Rgb{170, 170, 170}));
  EXPECT_EQ(pc::HostPort::colourOf(mono, 3), (Rgb{255, 255, 255}));
}

TEST(VideoColour, ModeOneBackgroundIsAlsoTheBorder) {
  // One colour register on the CGA, one BIOS call on the EGA and VGA: the background set by
  // the colour call of mode 1 is the border too, shown in the same colour.
  for (Adapter adapter : {Adapter::cga, Adapter::ega, Adapter::mcga, Adapter::vga}) {
    SCOPED_TRACE(static_cast<int>(adapter));
    Video v = screen(1, adapter);
    EXPECT_EQ(v.border(), 0);
    for (int background : {1, 2, 6, 14}) {
      pc::HostPort::takeChanges(v);
      v.color(background, 1);
      EXPECT_EQ(v.border(), background);
      EXPECT_TRUE(pc::HostPort::takeChanges(v).all);
      EXPECT_EQ(pc::HostPort::borderColour(v), pc::HostPort::colourOf(v, 0));
    }
    EXPECT_EQ(pc::HostPort::borderColour(v), (Rgb{255, 255, 85}));  // 14: yellow
    v.color(std::nullopt, 0);                                       // the palette alone leaves both
    EXPECT_EQ(v.border(), 14);
    v.setScreen(1);
    EXPECT_EQ(v.border(), 0);
  }
}

TEST(VideoColour, TwoHundredLineModesReadBitFourOfAPaletteValueAsIntensity) {
  // Palette value 20 (the standard value of brown in rgbRGB form) is light red where a
  // CGA-compatible display reads the palette (modes 7 and 8), brown in the 350- and 480-line
  // modes; colour 6 of the mode's own registers and a background of 6 are brown in all of
  // them.
  struct Case {
    int mode;
    Rgb twenty;
  } cases[] = {{7, {255, 85, 85}}, {8, {255, 85, 85}}, {9, {170, 85, 0}}, {12, {170, 85, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Video v = screen(c.mode);
    EXPECT_EQ(pc::HostPort::colourOf(v, 6), (Rgb{170, 85, 0}));
    for (int n = 0; n < 16; ++n) {
      Video standard = screen(0);
      EXPECT_EQ(pc::HostPort::colourOf(v, n), pc::HostPort::colourOf(standard, n)) << n;
    }
    v.color(15, 6);
    EXPECT_EQ(pc::HostPort::colourOf(v, 0), (Rgb{170, 85, 0}));
    v.palette(6, 20);
    EXPECT_EQ(pc::HostPort::colourOf(v, 6), c.twenty);
    v.palette(6, 56);  // rgbRGB 111000: dark grey in both readings
    EXPECT_EQ(pc::HostPort::colourOf(v, 6), (Rgb{85, 85, 85}));
    v.paletteReset();
    EXPECT_EQ(pc::HostPort::colourOf(v, 6), (Rgb{170, 85, 0}));
  }
  // The DAC is still behind the palette: a fade of its entries darkens modes 7 and 8 too.
  Video v = screen(7);
  const auto brown = v.dacEntry(20);
  v.setDacEntry(20, 0, 0, 0);
  EXPECT_EQ(pc::HostPort::colourOf(v, 6), (Rgb{0, 0, 0}));
  v.setDacEntry(20, brown[0], brown[1], brown[2]);
}

// ---- modes ------------------------------------------------------------------------------

TEST(VideoMode, OfferedModesPerAdapter) {
  struct Case {
    Adapter adapter;
    bool colour;
    std::set<int> modes;
  };
  const std::vector<Case> cases = {
      {Adapter::mda, false, {0}},
      {Adapter::hercules, false, {0, 3}},
      {Adapter::cga, true, {0, 1, 2}},
      {Adapter::ega, true, {0, 1, 2, 7, 8, 9}},
      {Adapter::ega, false, {0, 10}},
      {Adapter::mcga, true, {0, 1, 2, 11}},
      {Adapter::vga, true, {0, 1, 2, 7, 8, 9, 11, 12}},
      {Adapter::vga, false, {0, 10, 11}},
  };
  for (const auto& c : cases) {
    Video v(profileOf(c.adapter, c.colour));
    for (int mode = -1; mode <= 13; ++mode) {
      EXPECT_EQ(v.offersMode(mode), c.modes.count(mode) == 1)
          << adapterName(c.adapter) << (c.colour ? " colour" : " mono") << " mode " << mode;
    }
  }
}

TEST(VideoMode, RefusedModeRaisesAndLeavesTheScreen) {
  Video v = screen(9, Adapter::ega);
  v.pset(3, 3, 5);
  for (int mode : {12, 11, 10}) {
    EXPECT_EQ(dosErrorCode([&] { v.setScreen(mode); }), 5) << mode;
  }
  EXPECT_EQ(v.mode(), 9);
  EXPECT_EQ(v.pixel(3, 3), 5);
  v.setScreen(9);  // accepted, and clears
  EXPECT_EQ(v.pixel(3, 3), 0);
}

TEST(VideoMode, SizesAndBiosModes) {
  struct Case {
    int mode, width, height, colours, columns, rows, bios;
  };
  const std::vector<Case> cases = {{0, 640, 400, 16, 80, 25, 3},  {1, 320, 200, 4, 40, 25, 4},
                                   {2, 640, 200, 2, 80, 25, 6},   {7, 320, 200, 16, 40, 25, 13},
                                   {8, 640, 200, 16, 80, 25, 14}, {9, 640, 350, 16, 80, 25, 16},
                                   {11, 640, 480, 2, 80, 30, 17}, {12, 640, 480, 16, 80, 30, 18}};
  for (const auto& c : cases) {
    Video v = screen(c.mode);
    const ModeInfo& m = v.info();
    EXPECT_EQ(std::make_tuple(m.width, m.height, m.colours, m.columns, m.rows, v.biosMode()),
              std::make_tuple(c.width, c.height, c.colours, c.columns, c.rows, c.bios))
        << "mode " << c.mode;
  }
  Video herc(profileOf(Adapter::hercules, false));
  EXPECT_EQ(herc.biosMode(), 7);
  EXPECT_EQ(herc.info().width, 720);
  EXPECT_EQ(dosErrorCode([&] { herc.setWidth(40); }), 5);  // monochrome text is 80 wide
  EXPECT_EQ(herc.info().columns, 80);
  herc.setScreen(3);
  EXPECT_EQ(std::make_pair(herc.info().width, herc.info().height), std::make_pair(720, 348));
  Video text(profileOf(Adapter::vga));
  text.setScreen(0, false);
  EXPECT_EQ(text.biosMode(), 2);
  text.setWidth(40);
  EXPECT_EQ(text.biosMode(), 0);
  EXPECT_EQ(text.info().columns, 40);
  EXPECT_EQ(dosErrorCode([&] { text.setWidth(60); }), 5);
  EXPECT_EQ(dosErrorCode([&] { text.setPages(2, 0); }), 5);
  Video g = screen(12);
  EXPECT_EQ(dosErrorCode([&] { g.setPages(1, 0); }), 5);
}

TEST(VideoMode, LogicalWindowCornerLandsOnTheLastPixelInEveryMode) {
  std::vector<std::pair<Profile, int>> cases;
  for (int mode : {1, 2, 7, 8, 9, 11, 12}) cases.emplace_back(profileOf(Adapter::vga), mode);
  cases.emplace_back(profileOf(Adapter::vga, false), 10);
  cases.emplace_back(profileOf(Adapter::hercules, false), 3);
  for (const auto& [profile, mode] : cases) {
    Video v(profile);
    v.setScreen(mode);
    v.setWindowScreen(0, 0, 639, 479);
    const int w = v.info().width, h = v.info().height;
    v.pset(639, 479, 1);
    v.pset(0, 0, 1);
    v.pset(320, 240, 1);
    EXPECT_EQ(v.pixel(w - 1, h - 1), 1) << "mode " << mode;
    EXPECT_EQ(v.pixel(0, 0), 1) << "mode " << mode;
    EXPECT_EQ(v.point(639, 479), 1) << "mode " << mode;
    EXPECT_EQ(v.point(641, 481), -1) << "mode " << mode;
    EXPECT_EQ(litPixels(v).size(), 3u) << "mode " << mode;
  }
  // Halves round to the even pixel: 640 wide, window 0..1278 maps x = 1 to pixel 0.5 -> 0,
  // x = 3 to 1.5 -> 2.
  Video v = screen(12);
  v.setWindowScreen(0, 0, 1278, 958);
  v.pset(1, 1, 2);
  v.pset(3, 3, 4);
  EXPECT_EQ(v.pixel(0, 0), 2);
  EXPECT_EQ(v.pixel(2, 2), 4);
}

// ---- text -------------------------------------------------------------------------------

TEST(VideoText, FullRowFollowedByALineEndLeavesAnEmptyRow) {
  Video v(profileOf(Adapter::vga));
  v.print(std::string(80, 'x'));
  EXPECT_EQ(v.cursorRow(), 2);
  EXPECT_EQ(v.cursorColumn(), 1);
  v.newline();
  v.print("next");
  EXPECT_EQ(rowText(v, 1), std::string(80, 'x'));
  EXPECT_EQ(rowText(v, 2), std::string(80, ' '));
  EXPECT_EQ(rowText(v, 3).substr(0, 4), "next");
}

TEST(VideoText, TextThatDoesNotFitStartsOnTheNextRow) {
  Video v(profileOf(Adapter::vga));
  v.printAt(5, 75, "abcdefghij");  // 10 characters, 6 cells left
  EXPECT_EQ(v.charAt(5, 75), ' ');
  EXPECT_EQ(rowText(v, 6).substr(0, 10), "abcdefghij");
  // A text longer than a row is not moved; it wraps where it reaches the last column.
  v.printAt(10, 71, std::string(85, 'y') + "z");
  EXPECT_EQ(v.charAt(10, 71), 'y');
  EXPECT_EQ(v.charAt(11, 75), 'y');
  EXPECT_EQ(v.charAt(11, 76), 'z');
  // Control codes are characters.
  v.printAt(12, 1, "\r\n\a");
  EXPECT_EQ(v.charAt(12, 1), 13);
  EXPECT_EQ(v.charAt(12, 3), 7);
  EXPECT_EQ(v.cursorRow(), 12);
}

TEST(VideoText, ScrollingMovesEveryRowUp) {
  Video v(profileOf(Adapter::vga));
  v.color(14, 1);
  v.printAt(1, 1, "first");
  v.printAt(25, 1, "last");
  v.newline();
  EXPECT_EQ(v.cursorRow(), 25);
  EXPECT_EQ(rowText(v, 24).substr(0, 4), "last");
  EXPECT_EQ(rowText(v, 1).substr(0, 5), std::string(5, ' '));
  EXPECT_EQ(rowText(v, 25), std::string(80, ' '));
  EXPECT_EQ(v.attrAt(25, 1), 0x1E);  // blanked in the current colours
  // Writing the last cell of the screen scrolls at once.
  v.printAt(25, 80, "!");
  EXPECT_EQ(v.charAt(24, 80), '!');
  EXPECT_EQ(v.cursorRow(), 25);

  // putCell writes the last cell without scrolling and leaves the cursor.
  v.locate(3, 4);
  v.putCell(25, 80, '#');
  EXPECT_EQ(v.charAt(25, 80), '#');
  EXPECT_EQ(v.charAt(24, 80), '!');
  EXPECT_EQ(std::make_pair(v.cursorRow(), v.cursorColumn()), std::make_pair(3, 4));
  EXPECT_EQ(dosErrorCode([&] { v.putCell(26, 1, '#'); }), 5);

  // Graphics modes scroll the pixels along with the characters.
  Video g = screen(12);
  g.printAt(30, 1, "A");
  g.pset(100, 470, 3);
  g.newline();
  EXPECT_EQ(g.charAt(29, 1), 'A');
  EXPECT_EQ(g.charAt(30, 1), ' ');
  EXPECT_EQ(g.pixel(100, 470 - 16), 3);
  EXPECT_EQ(g.pixel(100, 470), 0);
}

TEST(VideoText, PrintZonesOf14Columns) {
  Video v(profileOf(Adapter::vga));
  v.print("Minimum value");
  v.nextPrintZone();
  EXPECT_EQ(v.cursorColumn(), 15);
  v.nextPrintZone();
  EXPECT_EQ(v.cursorColumn(), 29);
  for (int expected : {43, 57, 71}) {
    v.nextPrintZone();
    EXPECT_EQ(v.cursorColumn(), expected);
  }
  v.nextPrintZone();  // no zone after 71: a line end
  EXPECT_EQ(std::make_pair(v.cursorRow(), v.cursorColumn()), std::make_pair(2, 1));

  v.setWidth(40);
  v.locate(3, 30);
  v.nextPrintZone();
  EXPECT_EQ(std::make_pair(v.cursorRow(), v.cursorColumn()), std::make_pair(4, 1));
  v.locate(3, 16);
  v.nextPrintZone();
  EXPECT_EQ(v.cursorColumn(), 29);
}

TEST(VideoText, AttributesPagesAndBlink) {
  Video v(profileOf(Adapter::vga));
  v.color(31, 9);  // blinking bright white on blue (background modulo 8)
  v.printAt(1, 1, "\xDB");
  EXPECT_EQ(v.attrAt(1, 1), 0x9F);
  std::vector<std::uint8_t> row(640);
  pc::HostPort::renderIndexRow(v, 0, row.data());
  EXPECT_EQ(row[0], 15);
  pc::HostPort::renderIndexRow(v, 0, row.data(), true);
  EXPECT_EQ(row[0], 1);

  // Writing to the hidden page leaves the visible one, and flipping shows it.
  v.color(7, 0);
  v.setPages(1, 0);
  v.cls();
  v.printAt(2, 1, "hidden");
  EXPECT_EQ(v.charAtVisible(2, 1), ' ');
  EXPECT_EQ(v.charAt(2, 1), 'h');
  pc::HostPort::takeChanges(v);
  v.setPages(1, 1);
  EXPECT_TRUE(pc::HostPort::takeChanges(v).all);
  EXPECT_EQ(v.charAtVisible(2, 1), 'h');
  EXPECT_EQ(dosErrorCode([&] { v.locate(26, 1); }), 5);
  EXPECT_EQ(dosErrorCode([&] { v.locate(1, 81); }), 5);
}

TEST(VideoText, GraphicsTextDrawsGlyphsAndRecordsCharacters) {
  Video v = screen(12);
  v.fillPixels(0, 0, 639, 479, 4);
  v.color(14);
  v.printAt(2, 3, "A");
  EXPECT_EQ(v.charAt(2, 3), 'A');
  EXPECT_EQ(v.attrAt(2, 3), 14);
  EXPECT_EQ(v.charAt(2, 4), ' ');
  for (int r = 0; r < 16; ++r) {
    const std::uint8_t bits = glyphRow('A', 16, r);
    for (int c = 0; c < 8; ++c)
      ASSERT_EQ(v.pixel(16 + c, 16 + r), (bits >> (7 - c)) & 1 ? 14 : 0) << r << "," << c;
  }
  EXPECT_EQ(v.pixel(24, 16), 4);  // the next cell is untouched
  v.line(16, 16, 23, 31, 0, LineKind::filledBox);
  EXPECT_EQ(v.charAt(2, 3), 'A');  // drawing over a cell keeps the record
  v.cls();
  EXPECT_EQ(v.charAt(2, 3), ' ');
  v.printAt(1, 1, "B");
  v.setScreen(12);
  EXPECT_EQ(v.charAt(1, 1), ' ');

  // 40-column modes and 8-pixel cells; Hercules cells are 9 wide and 14 high.
  Video m1 = screen(1);
  m1.printAt(25, 40, "Z");
  EXPECT_EQ(m1.charAt(24, 40), 'Z');  // the last cell scrolled the screen
  Video herc(profileOf(Adapter::hercules, false));
  herc.setScreen(3);
  herc.printAt(2, 2, "\xC4\x2D");  // box line: 9th column repeats; '-': 9th column blank
  int y = -1;
  for (int r = 0; r < 14; ++r)
    if (glyphRow(0xC4, 14, r) == 0xFF) y = 14 + r;
  ASSERT_GE(y, 0);
  EXPECT_EQ(herc.pixel(9 + 8, y), 1);
  EXPECT_EQ(herc.pixel(18 + 8, y), 0);
  // The same cells in monochrome text mode.
  Video mda(profileOf(Adapter::mda, false));
  mda.printAt(1, 1, "\xC4\x2D");
  std::vector<std::uint8_t> row(720);
  pc::HostPort::renderIndexRow(mda, y - 14, row.data());
  EXPECT_EQ(row[8], 7);
  EXPECT_EQ(row[9 + 8], 0);
}

// ---- change tracking --------------------------------------------------------------------

TEST(VideoChanges, RowsTouchedSinceTheLastCall) {
  Video v = screen(12);
  EXPECT_TRUE(pc::HostPort::takeChanges(v).all);
  EXPECT_FALSE(pc::HostPort::takeChanges(v).any());
  const auto before = pc::HostPort::drawCount(v);
  v.pset(5, 100, 1);
  v.line(0, 200, 10, 201, 2);
  auto c = pc::HostPort::takeChanges(v);
  EXPECT_FALSE(c.all);
  ASSERT_EQ(c.rows.size(), 480u);
  std::vector<int> rows;
  for (int y = 0; y < 480; ++y)
    if (c.rows[static_cast<std::size_t>(y)]) rows.push_back(y);
  EXPECT_EQ(rows, (std::vector<int>{100, 200, 201}));
  EXPECT_EQ(pc::HostPort::drawCount(v), before + 2);

  Video t(profileOf(Adapter::vga));
  pc::HostPort::takeChanges(t);
  t.printAt(3, 1, "x");
  c = pc::HostPort::takeChanges(t);
  EXPECT_TRUE(c.rows[32] && c.rows[47] && !c.rows[31] && !c.rows[48]);
}

// Beside each changed row the record holds the columns from its leftmost to its rightmost
// changed pixel: drawn on a clear screen in a colour of its own, every operation's span is
// exactly that of the pixels that now differ (characters: of the cells written).
TEST(VideoChanges, EachRowKeepsTheColumnsThatChanged) {
  struct Case {
    const char* what;
    int mode;
    std::function<void(Video&)> draw;
  };
  const Image stamp{7, 3, std::vector<std::uint8_t>(21, 9)};
  const std::vector<Case> cases = {
      {"a point", 12, [](Video& v) { v.pset(17, 40, 15); }},
      {"a short steep line", 12, [](Video& v) { v.line(30, 50, 33, 59, 15); }},
      {"a steep line right to left", 12, [](Video& v) { v.line(300, 10, 280, 400, 15); }},
      {"a flat line", 12, [](Video& v) { v.line(600, 33, 20, 40, 15); }},
      {"a line clipped at both sides", 12, [](Video& v) { v.line(-500, 90, 1500, 300, 15); }},
      {"a styled line", 12, [](Video& v) { v.line(10, 10, 200, 60, 15, LineKind::line, 0x0F0F); }},
      {"a box", 12, [](Video& v) { v.line(100, 100, 150, 130, 15, LineKind::box); }},
      {"a filled box", 12, [](Video& v) { v.line(100, 100, 150, 130, 15, LineKind::filledBox); }},
      {"a circle", 12, [](Video& v) { v.circle(320, 240, 50, 15); }},
      {"a filled circle", 12,
       [](Video& v) {
         v.circle(320, 240, 50, 15);
         v.paint(320, 240, 15, 15);
       }},
      {"a stamp partly off the screen", 12,
       [&stamp](Video& v) { v.putImage(-3, 478, stamp, PutAction::pset); }},
      {"setPixel", 1, [](Video& v) { v.setPixel(319, 199, 3); }},
      {"a line in a window", 9,
       [](Video& v) {
         v.setWindowScreen(0, 0, 639, 479);
         v.line(5, 5, 634, 474, 15);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Video v = screen(c.mode);
    pc::HostPort::takeChanges(v);
    c.draw(v);
    const Video::Changes changes = pc::HostPort::takeChanges(v);
    const int w = v.info().width, h = v.info().height;
    ASSERT_EQ(changes.columns.size(), static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
      Video::ColumnSpan want{w, 0};
      for (int x = 0; x < w; ++x)
        if (v.pixel(x, y) != 0) want = {std::min(want.first, x), std::max(want.last, x + 1)};
      if (want.empty()) want = {};
      EXPECT_EQ(changes.columns[static_cast<std::size_t>(y)], want) << "row " << y;
      EXPECT_EQ(changes.rows[static_cast<std::size_t>(y)], !want.empty()) << "row " << y;
    }
  }

  // A short flat line: its rows between its ends.
  Video f = screen(12);
  pc::HostPort::takeChanges(f);
  f.line(36, 50, 30, 52, 15);
  const Video::Changes flat = pc::HostPort::takeChanges(f);
  for (std::size_t y : {50u, 51u, 52u}) EXPECT_EQ(flat.columns[y], (Video::ColumnSpan{30, 37}));
  EXPECT_TRUE(flat.columns[53].empty());

  // Characters: the glyph lines of the cells written; in text modes the cells, whole rows
  // after a clear, every column after a mode switch.
  Video g = screen(12);
  pc::HostPort::takeChanges(g);
  g.printAt(5, 70, "span");
  const Video::Changes glyphs = pc::HostPort::takeChanges(g);
  EXPECT_EQ(glyphs.columns[71], (Video::ColumnSpan{552, 584}));  // a line of s, p, a and n
  EXPECT_TRUE(glyphs.columns[64].empty());                       // their top line is blank
  Video t(profileOf(Adapter::vga));
  EXPECT_EQ(pc::HostPort::takeChanges(t).columns[399], (Video::ColumnSpan{0, 640}));
  t.printAt(3, 10, "ab");
  t.printAt(3, 40, "c");
  Video::Changes c = pc::HostPort::takeChanges(t);
  EXPECT_EQ(c.columns[32], (Video::ColumnSpan{72, 320}));
  EXPECT_EQ(c.columns[47], (Video::ColumnSpan{72, 320}));
  EXPECT_TRUE(c.columns[48].empty());
  t.cls();
  EXPECT_EQ(pc::HostPort::takeChanges(t).columns[40], (Video::ColumnSpan{0, 640}));
  EXPECT_TRUE(pc::HostPort::takeChanges(t).columns[40].empty());
}

// printInPlace keeps a text within its row and never scrolls: on the bottom row the text is
// cut at the row's end and its last character put into the last cell.
TEST(VideoText, PrintInPlaceStaysInItsRowWithoutScrolling) {
  struct Case {
    const char* what;
    int mode, row, column;
    std::string text;
    std::string rowAfter;         // the row's last 6 cells
    int cursorRow, cursorColumn;  // where the cursor ends (it starts at 3, 4)
  };
  const std::vector<Case> cases = {
      {"ends in the last cell", 0, 25, 75, "abcdef", "abcdef", 25, 80},
      {"passes the last cell", 0, 25, 77, "abcdef", "  abcd", 25, 80},
      {"one character in the last cell", 0, 25, 80, "xy", "     x", 3, 4},
      {"ends before the last cell", 0, 25, 74, "abcdef", "bcdef ", 25, 80},
      {"another row, cut at its end", 0, 10, 77, "abcdef", "  abcd", 11, 1},
      {"an empty text", 0, 25, 80, "", "      ", 3, 4},
      {"the bottom row of a graphics mode", 12, 30, 78, "123", "   123", 30, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Video v = screen(c.mode);
    v.printAt(1, 1, "top");
    v.locate(3, 4);
    v.printInPlace(c.row, c.column, c.text);
    const int columns = v.info().columns;
    std::string last;
    for (int col = columns - 5; col <= columns; ++col)
      last += static_cast<char>(v.charAt(c.row, col));
    EXPECT_EQ(last, c.rowAfter);
    EXPECT_EQ(v.charAt(1, 1), 't');  // nothing scrolled
    EXPECT_EQ(std::make_pair(v.cursorRow(), v.cursorColumn()),
              std::make_pair(c.cursorRow, c.cursorColumn));
    if (c.row < v.info().rows) {
      EXPECT_EQ(v.charAt(c.row + 1, 1), ' ');  // nothing wrapped
    }
  }
  Video v(profileOf(Adapter::vga));
  EXPECT_EQ(dosErrorCode([&] { v.printInPlace(26, 1, "x"); }), 5);
  EXPECT_EQ(dosErrorCode([&] { v.printInPlace(1, 81, ""); }), 5);
}

// The rows a change record holds, in order.
std::vector<int> changedRows(const Video::Changes& c) {
  std::vector<int> rows;
  for (std::size_t y = 0; y < c.rows.size(); ++y)
    if (c.rows[y]) rows.push_back(static_cast<int>(y));
  return rows;
}

// A program that redraws its screen every pass (a menu with its clock) writes mostly what is
// already there: the second time marks nothing, so the host converts nothing.
TEST(VideoChanges, WritingWhatIsAlreadyThereMarksNothing) {
  struct Case {
    const char* what;
    int mode;
    std::function<void(Video&)> draw;
  };
  const std::vector<Case> cases = {
      {"text printed again", 0, [](Video& v) { v.printAt(3, 5, "09:00:01"); }},
      {"the last cell put again", 0, [](Video& v) { v.putCell(25, 80, 'x'); }},
      {"text printed again in graphics", 12,
       [](Video& v) {
         v.color(14);
         v.printAt(30, 70, "Q");
       }},
      {"the cursor off and on", 0,
       [](Video& v) {
         v.setCursorVisible(false);
         v.setCursorVisible(true);
       }},
      {"a clear of a clear screen", 0, [](Video& v) { v.cls(); }},
      {"a clear of a clear graphics screen", 12, [](Video& v) { v.cls(); }},
      {"a palette register set to its value", 12, [](Video& v) { v.palette(3, 3); }},
      {"the default palette again", 12, [](Video& v) { v.paletteReset(); }},
      {"a DAC entry set to its value", 12, [](Video& v) { v.setDacEntry(9, 1, 2, 3); }},
      {"the same background colour", 12, [](Video& v) { v.color(15, 1); }},
      {"the same colours of mode 1", 1, [](Video& v) { v.color(2, 0); }},
      {"the same border", 0, [](Video& v) { v.color(7, 0, 4); }},
      {"a point set again", 12, [](Video& v) { v.pset(100, 50, 13); }},
      {"a circle drawn again", 12, [](Video& v) { v.circle(200, 100, 7, 9); }},
      {"a short line drawn again", 12, [](Video& v) { v.line(300, 200, 310, 203, 11); }},
  };
  for (const Case& c : cases) {
    Video v = screen(c.mode);
    c.draw(v);
    pc::HostPort::takeChanges(v);
    c.draw(v);
    const Video::Changes changes = pc::HostPort::takeChanges(v);
    EXPECT_FALSE(changes.any()) << c.what << ": " << changedRows(changes).size() << " rows";
  }

  // What does differ still shows: another character, the same one in another colour, a
  // cleared cell; in graphics only the glyph lines that differ ('O' and 'Q' share their top).
  Video t = screen(0);
  t.printAt(3, 5, "09:00:01");
  pc::HostPort::takeChanges(t);
  t.printAt(3, 5, "09:00:02");
  EXPECT_EQ(changedRows(pc::HostPort::takeChanges(t)).size(), 16u);
  t.color(14);
  t.printAt(3, 5, "0");
  EXPECT_EQ(changedRows(pc::HostPort::takeChanges(t)).front(), 32);
  t.color(7);
  t.cls();
  const Video::Changes cleared = pc::HostPort::takeChanges(t);
  EXPECT_FALSE(cleared.all);
  EXPECT_EQ(changedRows(cleared).size(), 16u);  // only the row that held text

  Video g = screen(12);
  g.printAt(2, 1, "O");
  pc::HostPort::takeChanges(g);
  g.printAt(2, 1, "Q");
  const std::vector<int> glyphLines = changedRows(pc::HostPort::takeChanges(g));
  ASSERT_FALSE(glyphLines.empty());
  EXPECT_GT(glyphLines.front(), 16);
  EXPECT_LT(glyphLines.back(), 32);
  g.cls();
  const std::vector<int> clearedLines = changedRows(pc::HostPort::takeChanges(g));
  ASSERT_FALSE(clearedLines.empty());
  EXPECT_GE(clearedLines.front(), 16);  // the rows that held the glyph, no others
  EXPECT_LT(clearedLines.back(), 32);
}

// A host keeps one record and has it filled in place: the same rows as a new record, and a
// record that held changes comes back clean when nothing changed since.
TEST(VideoChanges, FilledInPlaceLikeANewRecord) {
  Video a = screen(12), b = screen(12);
  Video::Changes kept;
  const std::vector<std::function<void(Video&)>> steps = {
      [](Video&) {},
      [](Video& v) { v.pset(5, 100, 1); },
      [](Video&) {},
      [](Video& v) { v.line(0, 200, 10, 207, 2); },
      [](Video& v) { v.palette(1, 9); },
      [](Video&) {},
      [](Video& v) { v.setScreen(9); },
      [](Video& v) { v.printAt(25, 1, "x"); },
      [](Video&) {},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    steps[i](a);
    steps[i](b);
    const Video::Changes fresh = pc::HostPort::takeChanges(a);
    pc::HostPort::takeChanges(b, kept);
    EXPECT_EQ(kept.all, fresh.all) << "step " << i;
    EXPECT_EQ(kept.any(), fresh.any()) << "step " << i;
    EXPECT_EQ(kept.rows, fresh.rows) << "step " << i;
    EXPECT_EQ(kept.rows.size(), static_cast<std::size_t>(b.info().height));
  }
}

// ---- code page 437 ----------------------------------------------------------------------

TEST(Cp437, BoxCharactersAndSymbolsAsUtf8) {
  EXPECT_EQ(cp437ToUtf8("\xC9\xCD\xBB\xBA\xC8\xBC\xB3\xC4\xDA\xBF\xC0\xD9"),
            "\u2554\u2550\u2557\u2551\u255A\u255D\u2502\u2500\u250C\u2510\u2514\u2518");
  EXPECT_EQ(cp437ToUtf8("\x01\x10\x1E\x7F\xDB\xFE"), "\u263A\u25BA\u25B2\u2302\u2588\u25A0");
  EXPECT_EQ(cp437ToUtf8(std::string("a\0b", 3)), "a b");
  EXPECT_EQ(cp437ToUtf8("\x82t\xE3"), "\u00E9t\u03C0");
  EXPECT_EQ(cp437ToUnicode(0xFA), U'\u00B7');
}

TEST(Cp437, Utf8BackToCodesAndBadInput) {
  for (int code = 1; code < 256; ++code) {
    const std::string one(1, static_cast<char>(code));
    EXPECT_EQ(utf8ToCp437(cp437ToUtf8(one)), one) << code;
  }
  EXPECT_EQ(utf8ToCp437("\u00E9\u20AC!"), "\x82?!");  // the euro sign has no code
  EXPECT_EQ(utf8ToCp437("a\xC3"), "a?");              // truncated sequence
  EXPECT_EQ(utf8ToCp437("\xC0\xAF"
                        "b"),
            "??b");                               // overlong form
  EXPECT_EQ(utf8ToCp437("\xED\xA0\x80"), "???");  // a surrogate
  EXPECT_EQ(glyphRow('A', 16, 16), 0);
  EXPECT_EQ(glyphRow('A', 12, 3), 0);
}

}  // namespace
}  // namespace pc
