// SPDX-License-Identifier: MIT
// The terminal host's pieces that need no terminal: what the bytes a terminal sends mean,
// where the PC's screen sits, and what is written to draw it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/terminal/terminal_input.h"
#include "platform/host/terminal/terminal_screen.h"
#include "platform/host_port.h"
#include "platform/mouse.h"

namespace pc::host {
namespace {

std::vector<TerminalEvent> parse(std::string_view bytes) {
  TerminalInput in;
  in.feed(bytes, 0);
  return in.take(1.0);  // long after: a lone ESC counts
}

KeyCode named(const char* name) { return keyFromName(name).value(); }
KeyCode ext(int scan) { return KeyCode{0, static_cast<std::uint8_t>(scan)}; }

// Each key in the forms of the common terminals: xterm and its followers (VTE, Konsole,
// kitty, tmux), VT220 and screen, rxvt, the Linux console.
TEST(TerminalInput, SequencesBecomeThePcsKeys) {
  struct Case {
    const char* bytes;
    KeyCode key;
  };
  const Case cases[] = {
      {"a", named("a")},
      {"Z", named("Z")},
      {"+", named("+")},
      {"\r", named("Enter")},
      {"\t", named("Tab")},
      {"\x7f", named("Backspace")},
      {"\x1b", named("Esc")},
      {"\x03", named("Ctrl+C")},
      {"\x1c", named("Ctrl+Break")},
      {"\x01", named("Ctrl+A")},
      // Ctrl+Home: xterm, xterm in VT220 mode, the old forms, rxvt, and Ctrl with Shift or Alt.
      {"\x1b[1;5H", named("Ctrl+Home")},
      {"\x1b[1;5~", named("Ctrl+Home")},
      {"\x1b[5H", named("Ctrl+Home")},
      {"\x1bO5H", named("Ctrl+Home")},
      {"\x1b[7^", named("Ctrl+Home")},
      {"\x1b[1^", named("Ctrl+Home")},
      {"\x1b[7;5~", named("Ctrl+Home")},
      {"\x1b[1;6H", named("Ctrl+Home")},
      {"\x1b[1;7H", named("Ctrl+Home")},
      {"\x1b[7@", named("Ctrl+Home")},
      // Ctrl with the keypad's 7, in the application keypad: as the BIOS gives it.
      {"\x1bO5w", named("Ctrl+Home")},
      {"\x1bO1;5w", named("Ctrl+Home")},
      {"\x1bO5q", ext(117)},
      // The cursor keys in normal and application mode, with Shift (no change) and Ctrl.
      {"\x1b[A", named("Up")},
      {"\x1b[B", named("Down")},
      {"\x1b[C", named("Right")},
      {"\x1b[D", named("Left")},
      {"\x1bOA", named("Up")},
      {"\x1bOD", named("Left")},
      {"\x1b[1;2A", named("Up")},
      {"\x1b[a", named("Up")},
      {"\x1b[1;5A", ext(141)},
      {"\x1bOa", ext(141)},
      {"\x1b[1;5D", ext(115)},
      {"\x1bOd", ext(115)},
      {"\x1b[H", named("Home")},
      {"\x1bOH", named("Home")},
      {"\x1b[1~", named("Home")},
      {"\x1b[7~", named("Home")},
      {"\x1b[7$", named("Home")},
      {"\x1b[1;2H", named("Home")},
      {"\x1b[F", named("End")},
      {"\x1bOF", named("End")},
      {"\x1b[4~", named("End")},
      {"\x1b[8~", named("End")},
      {"\x1b[1;5F", ext(117)},
      {"\x1b[8^", ext(117)},
      {"\x1b[5~", named("PgUp")},
      {"\x1b[6~", named("PgDn")},
      {"\x1b[5^", ext(132)},
      {"\x1b[6;5~", ext(118)},
      {"\x1b[2~", named("Ins")},
      {"\x1b[3~", named("Del")},
      {"\x1b[Z", ext(15)},
      // Function keys: xterm, VT220 and rxvt, the Linux console; Shift and Ctrl.
      {"\x1bOP", named("F1")},
      {"\x1bOS", named("F4")},
      {"\x1b[11~", named("F1")},
      {"\x1b[14~", named("F4")},
      {"\x1b[15~", named("F5")},
      {"\x1b[21~", named("F10")},
      {"\x1b[24~", ext(134)},
      {"\x1b[[A", named("F1")},
      {"\x1b[[E", named("F5")},
      {"\x1b[1;2P", ext(84)},
      {"\x1bO2P", ext(84)},
      {"\x1b[15;5~", ext(98)},
      {"\x1b[15^", ext(98)},
      {"\x1b[28~", ext(88)},  // rxvt Shift+F5
      // The application keypad's own keys.
      {"\x1bOM", named("Enter")},
      {"\x1bOk", named("+")},
      {"\x1bOm", named("-")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    const std::vector<TerminalEvent> ev = parse(c.bytes);
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].kind, TerminalEvent::Kind::key);
    EXPECT_EQ(ev[0].code, c.key);
  }
}

TEST(TerminalInput, ReportsThatAreNoKeysAreDropped) {
  for (const char* bytes : {"\x1b[?1;2c", "\x1b[>0;276;0c", "\x1b[I", "\x1b[O", "\x1b[99~",
                            "\x1b[<64;3;3M", "\x1bOz"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(bytes)));
    EXPECT_TRUE(parse(bytes).empty());
  }
  // The next key after one of them is read as it is.
  const std::vector<TerminalEvent> ev = parse("\x1b[?6c\x1b[7^\x1b");
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].code, named("Ctrl+Home"));
  EXPECT_EQ(ev[1].code, named("Esc"));
}

TEST(TerminalInput, LoneEscWaitsForTheRestOfASequence) {
  TerminalInput in;
  in.feed("\x1b", 0);
  EXPECT_TRUE(in.take(0.01).empty());  // may still become a sequence
  in.feed("[", 0.011);
  EXPECT_TRUE(in.take(0.012).empty());
  in.feed("B", 0.013);
  const std::vector<TerminalEvent> ev = in.take(0.014);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].code, keyFromName("Down").value());

  in.feed("\x1b", 1.0);
  EXPECT_TRUE(in.take(1.0 + TerminalInput::escapeDelaySeconds / 2).empty());
  const std::vector<TerminalEvent> esc = in.take(1.0 + TerminalInput::escapeDelaySeconds * 2);
  ASSERT_EQ(esc.size(), 1u);
  EXPECT_EQ(esc[0].code, keyFromName("Esc").value());
  EXPECT_FALSE(in.pending());

  // Esc followed by a letter in one read: two keys.
  const std::vector<TerminalEvent> two = parse("\x1bx");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].code, keyFromName("Esc").value());
  EXPECT_EQ(two[1].code, keyForChar('x'));
}

TEST(TerminalInput, Utf8AndKeypadAndMouse) {
  const std::vector<TerminalEvent> e = parse("\xC3\xA9");
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].code, (KeyCode{0x82, 0}));

  // The keypad keys go to the PC's Num Lock: the digits of the application keypad, the
  // centre key of the cursor keypad.
  const std::vector<TerminalEvent> kp = parse("\x1bOx\x1bOw\x1bOn\x1b[E\x1bOE\x1b[G");
  ASSERT_EQ(kp.size(), 6u);
  const KeypadKey pads[] = {KeypadKey::k8, KeypadKey::k7, KeypadKey::dot,
                            KeypadKey::k5, KeypadKey::k5, KeypadKey::k5};
  for (std::size_t i = 0; i < kp.size(); ++i) {
    EXPECT_EQ(kp[i].kind, TerminalEvent::Kind::keypad);
    EXPECT_EQ(kp[i].keypad, pads[i]);
  }

  const std::vector<TerminalEvent> m =
      parse("\x1b[<0;12;5M\x1b[<0;12;5m\x1b[<35;40;20M\x1b[<2;1;1M\x1b[<64;1;1M");
  ASSERT_EQ(m.size(), 4u);  // the wheel is ignored
  EXPECT_EQ(m[0].kind, TerminalEvent::Kind::mouse);
  EXPECT_EQ(m[0].column, 12);
  EXPECT_EQ(m[0].row, 5);
  EXPECT_EQ(m[0].button, 0);
  EXPECT_TRUE(m[0].down);
  EXPECT_EQ(m[1].button, 0);
  EXPECT_FALSE(m[1].down);
  EXPECT_EQ(m[2].button, -1);  // a move
  EXPECT_EQ(m[2].column, 40);
  EXPECT_EQ(m[3].button, 1);  // right
}

// A row of the grid as text (code page 437 characters above 127 as '?').
std::string rowText(const std::vector<TermCell>& grid, const TermLayout& l, int row) {
  std::string out;
  for (int c = 0; c < l.columns; ++c) {
    const char32_t ch = grid[std::size_t(row) * l.columns + c].ch;
    out += ch < 128 ? static_cast<char>(ch) : '?';
  }
  return out;
}
std::string gridText(const std::vector<TermCell>& grid, const TermLayout& l) {
  std::string out;
  for (int r = 0; r < l.rows; ++r) out += rowText(grid, l, r) + '\n';
  return out;
}

TEST(TerminalScreen, LayoutFitsTheTerminalOrSaysWhatItNeeds) {
  Video video{Profile{}};
  struct Case {
    int mode, textColumns, terminalColumns, terminalRows;
    bool tooSmall;
    int neededColumns, neededRows;
    int columns, rows, originColumn, originRow, cellColumns;
  };
  const Case cases[] = {
      {0, 80, 80, 25, false, 80, 25, 80, 25, 0, 0, 1},
      {0, 80, 100, 30, false, 80, 25, 80, 25, 10, 2, 1},
      {0, 80, 80, 24, true, 80, 25, 80, 24, 0, 0, 1},  // never a row cut off
      {0, 80, 79, 40, true, 80, 25, 79, 40, 0, 0, 1},
      {0, 40, 40, 25, false, 40, 25, 40, 25, 0, 0, 1},
      {12, 80, 80, 24, true, 80, 25, 80, 24, 0, 0, 1},
      {12, 80, 80, 25, false, 80, 25, 80, 25, 0, 0, 1},  // 30 text rows in 25
      {12, 80, 80, 28, false, 80, 25, 80, 28, 0, 0, 1},
      {12, 80, 120, 40, false, 80, 25, 80, 30, 20, 5, 1},
      {9, 80, 80, 25, false, 80, 25, 80, 25, 0, 0, 1},
      {1, 80, 80, 25, false, 80, 25, 80, 25, 0, 0, 2},  // 40 columns, two cells each
      {1, 80, 79, 25, true, 80, 25, 79, 25, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "mode " << c.mode << " in " << c.terminalColumns << " x " << c.terminalRows);
    video.setScreen(c.mode);
    if (c.mode == 0 && video.info().columns != c.textColumns) video.setWidth(c.textColumns);
    const TermLayout l = layoutFor(video.info(), c.terminalColumns, c.terminalRows);
    EXPECT_EQ(l.tooSmall, c.tooSmall);
    EXPECT_EQ(l.neededColumns, c.neededColumns);
    EXPECT_EQ(l.neededRows, c.neededRows);
    EXPECT_EQ(l.columns, c.columns);
    EXPECT_EQ(l.rows, c.rows);
    EXPECT_EQ(l.originColumn, c.originColumn);
    EXPECT_EQ(l.originRow, c.originRow);
    EXPECT_EQ(l.cellColumns, c.cellColumns);
    EXPECT_EQ(l.blocks, c.mode != 0);
  }
}

TEST(TerminalScreen, TooSmallATerminalShowsItsSizeAndTheSizeNeeded) {
  Video video{Profile{}};
  video.setScreen(0);
  video.printAt(1, 1, "MENU");
  for (const auto& [columns, rows] : {std::pair{80, 24}, std::pair{30, 4}}) {
    const TermLayout l = layoutFor(video.info(), columns, rows);
    ASSERT_TRUE(l.tooSmall);
    std::vector<TermCell> grid;
    buildGrid(video, l, grid);
    ASSERT_EQ(grid.size(), std::size_t(columns) * rows);
    const std::string text = gridText(grid, l);
    SCOPED_TRACE(text);
    EXPECT_NE(text.find(std::to_string(columns) + " x " + std::to_string(rows)), std::string::npos);
    EXPECT_NE(text.find("needs 80 x 25"), std::string::npos);
    EXPECT_NE(text.find("Resize"), std::string::npos);
    EXPECT_EQ(text.find("MENU"), std::string::npos);
  }
}

TEST(TerminalScreen, TextCellsCarryCharactersColoursAndBlink) {
  Video video{Profile{}};
  video.setScreen(0);
  video.color(14 + 16, 1);
  video.printAt(1, 1, "A\xC9");  // A and a double box corner
  const TermLayout l = layoutFor(video.info(), 80, 25);
  std::vector<TermCell> grid;
  buildGrid(video, l, grid);
  EXPECT_EQ(grid[0].ch, U'A');
  EXPECT_EQ(grid[1].ch, U'\u2554');
  EXPECT_EQ(grid[0].fg, pc::HostPort::colourOf(video, 14));
  EXPECT_EQ(grid[0].bg, pc::HostPort::colourOf(video, 1));
  EXPECT_TRUE(grid[0].blink);
}

TEST(TerminalScreen, ThinLinesSurviveTheBlockScaling) {
  Video video{Profile{}};
  video.setScreen(12);
  video.line(0, 241, 639, 241, 12);                      // one pixel row
  video.line(333, 0, 333, 479, 10);                      // one pixel column
  const TermLayout l = layoutFor(video.info(), 80, 25);  // 480 lines in 50 half rows
  std::vector<TermCell> grid;
  buildGrid(video, l, grid);
  const Rgb red = pc::HostPort::colourOf(video, 12), green = pc::HostPort::colourOf(video, 10);
  int redCells = 0, greenCells = 0;
  for (const TermCell& c : grid) {
    redCells += (c.fg == red || c.bg == red) ? 1 : 0;
    greenCells += (c.fg == green || c.bg == green) ? 1 : 0;
  }
  EXPECT_EQ(redCells, l.columns - 1);  // the green line wins its crossing cell
  EXPECT_GE(greenCells, l.rows - 1);
}

TEST(TerminalScreen, GraphicsOnTheTextGridShowPrintedCharactersAsText) {
  Video video{Profile{}};
  video.setScreen(12);
  const TermLayout l = layoutFor(video.info(), 100, 30);
  ASSERT_FALSE(l.tooSmall);
  EXPECT_EQ(l.columns, 80);
  EXPECT_EQ(l.rows, 30);
  video.color(14);
  video.printAt(2, 3, "AB");
  video.printAt(5, 1, "Z");
  video.line(0, 64, 7, 79, 0, LineKind::filledBox);  // Z wiped out by drawing
  std::vector<TermCell> grid;
  buildGrid(video, l, grid);
  const TermCell& a = grid[1 * 80 + 2];
  EXPECT_EQ(a.ch, U'A');
  EXPECT_EQ(a.fg, pc::HostPort::colourOf(video, 14));
  EXPECT_EQ(a.bg, pc::HostPort::colourOf(video, 0));
  EXPECT_EQ(grid[1 * 80 + 3].ch, U'B');
  EXPECT_NE(grid[4 * 80 + 0].ch, U'Z');

  video.setScreen(1);  // 40 columns: two terminal columns a character
  const TermLayout wide = layoutFor(video.info(), 80, 25);
  ASSERT_FALSE(wide.tooSmall);
  EXPECT_EQ(wide.columns, 80);
  EXPECT_EQ(wide.cellColumns, 2);
  video.printAt(1, 2, "Q");
  buildGrid(video, wide, grid);
  EXPECT_EQ(grid[2].ch, U'Q');
}

// A 640 x 480 screen has 30 text rows; in 25 terminal rows every printed row keeps a row of
// its own, in order, also where the program printed on neighbouring rows.
TEST(TerminalScreen, ThirtyTextRowsInTwentyFiveKeepEveryLabel) {
  Video video{Profile{}};
  video.setScreen(12);
  video.line(0, 300, 639, 479, 12, LineKind::filledBox);  // a picture under the lower rows
  video.color(15);
  std::vector<int> printedRows = {1, 2, 4, 27, 28, 29, 30};
  for (int r = 6; r <= 17; ++r) printedRows.push_back(r);  // a box of commands, row by row
  std::sort(printedRows.begin(), printedRows.end());
  for (int r : printedRows) video.printAt(r, 70, "R" + std::to_string(r) + ".");
  video.color(14);
  video.printAt(22, 3, "in the picture");
  printedRows.push_back(22);
  std::sort(printedRows.begin(), printedRows.end());
  for (int rows = 25; rows <= 29; ++rows) {
    const TermLayout l = layoutFor(video.info(), 80, rows);
    ASSERT_FALSE(l.tooSmall);
    ASSERT_EQ(l.rows, rows);
    std::vector<TermCell> grid;
    buildGrid(video, l, grid);
    const std::string text = gridText(grid, l);
    SCOPED_TRACE(text);
    int lastRow = -1;
    for (int r : printedRows) {
      const std::string label = r == 22 ? "in the picture" : "R" + std::to_string(r) + ".";
      const std::size_t at = text.find(label);
      ASSERT_NE(at, std::string::npos) << label;
      const int row = static_cast<int>(at / (l.columns + 1));
      EXPECT_GT(row, lastRow) << label;
      lastRow = row;
      EXPECT_EQ(textRowPlacement(video, l)[std::size_t(r - 1)], row);
    }
    // The red picture is still drawn around the label printed over it.
    const Rgb red = pc::HostPort::colourOf(video, 12);
    int redCells = 0;
    for (const TermCell& c : grid) redCells += (c.fg == red || c.bg == red) ? 1 : 0;
    EXPECT_GT(redCells, l.columns * (rows / 4));
  }
}

TEST(TerminalScreen, TheDriversTextCursorInvertsTheCellUnderThePointer) {
  Video video{Profile{}};
  video.setScreen(0);
  video.color(14 + 16, 1);  // blinking yellow on blue
  video.printAt(5, 10, "X");
  Mouse mouse;
  pc::HostPort::setInstalled(mouse, true);
  mouse.reset();
  const TermLayout l = layoutFor(video.info(), 80, 25);
  std::vector<TermCell> grid, frame;
  buildGrid(video, l, grid);
  const std::size_t at = 4 * 80 + 9;

  mouse.setPosition(9 * 8 + 7, 4 * 8 + 7);  // any pixel of the cell
  frame = grid;
  drawTextPointer(video, mouse, l, frame);
  EXPECT_EQ(frame, grid);  // hidden: not drawn

  mouse.show();
  frame = grid;
  drawTextPointer(video, mouse, l, frame);
  EXPECT_EQ(frame[at].ch, U'X');
  EXPECT_EQ(frame[at].fg, pc::HostPort::colourOf(video, 1));  // (9Eh AND 77h) XOR 77h = 61h
  EXPECT_EQ(frame[at].bg, pc::HostPort::colourOf(video, 6));
  EXPECT_FALSE(frame[at].blink);
  frame[at] = grid[at];
  EXPECT_EQ(frame, grid);  // that cell only

  video.setScreen(12);  // graphics: the driver draws no text cursor
  const TermLayout g = layoutFor(video.info(), 80, 25);
  buildGrid(video, g, grid);
  frame = grid;
  drawTextPointer(video, mouse, g, frame);
  EXPECT_EQ(frame, grid);
}

TEST(TerminalScreen, OnlyChangedCellsAreWritten) {
  Video video{Profile{}};
  video.setScreen(0);
  video.printAt(1, 1, "HELLO");
  const TermLayout l = layoutFor(video.info(), 80, 25);
  std::vector<TermCell> grid, shown;
  buildGrid(video, l, grid);
  const std::string first = drawDiff(shown, grid, l, ColourDepth::truecolour);
  EXPECT_NE(first.find("HELLO"), std::string::npos);
  EXPECT_TRUE(drawDiff(shown, grid, l, ColourDepth::truecolour).empty());

  video.printAt(5, 10, "X");
  const std::vector<bool> rows = pc::HostPort::takeChanges(video).rows;
  buildGrid(video, l, grid, &rows);
  const std::string next = drawDiff(shown, grid, l, ColourDepth::palette256);
  EXPECT_NE(next.find("\x1b[5;10H"), std::string::npos);
  EXPECT_NE(next.find('X'), std::string::npos);
  EXPECT_EQ(next.find("HELLO"), std::string::npos);
  EXPECT_LT(next.size(), 40u);
}

// Frame after frame of a swinging rod, labels that come and go (the blanks between their
// words included) and text cells, the grid made again only over the changed columns of the
// changed rows is the grid made whole; a cell far from every change is not made again.
TEST(TerminalScreen, ChangedColumnsGiveTheWholeGrid) {
  for (const int mode : {12, 9, 1, 0}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    Video video{Profile{}};
    video.setScreen(mode);
    const ModeInfo& mi = video.info();
    const TermLayout l = layoutFor(mi, 100, 32);
    ASSERT_FALSE(l.tooSmall);
    std::vector<TermCell> grid;
    std::vector<std::uint8_t> printed;
    buildGrid(video, l, grid, nullptr, &printed);
    pc::HostPort::takeChanges(video);
    double x = mi.width / 2.0, y = mi.height * 0.8;
    for (int frame = 0; frame < 16; ++frame) {
      const double angle = 0.9 * std::sin(frame * 0.7);
      const double nx = mi.width / 2.0 + std::sin(angle) * mi.height * 0.6;
      const double ny = mi.height * 0.1 + std::cos(angle) * mi.height * 0.6;
      if (mi.text) {
        video.color(frame % 2 ? 23 : 7);
        video.printAt(1 + frame % 20, 1 + (frame * 7) % 70, frame % 3 ? "rod" : "   ");
      } else {
        video.line(mi.width / 2.0, mi.height * 0.1, x, y, 0);
        video.line(mi.width / 2.0, mi.height * 0.1, nx, ny, 3);
        // A label whose second word comes and goes: the blank between the words with it.
        video.printAt(2, 3, frame % 2 ? "t = 12 s" : "t =     ");
        if (frame == 5) video.printAt(4, 30, "here");
        if (frame == 9)
          video.line(29 * mi.cellWidth, 3 * mi.cellHeight, 34 * mi.cellWidth, 4 * mi.cellHeight - 1,
                     0, LineKind::filledBox);
      }
      x = nx;
      y = ny;
      const Video::Changes changes = pc::HostPort::takeChanges(video);
      // The bottom-right cell is far from every change: a mark there stays.
      const std::size_t far = grid.size() - 1;
      const TermCell kept = grid[far];
      grid[far].ch = U'#';
      buildGrid(video, l, grid, &changes.rows, &printed, &changes.columns);
      EXPECT_EQ(grid[far].ch, U'#') << "frame " << frame;
      grid[far] = kept;
      std::vector<TermCell> whole;
      buildGrid(video, l, whole);
      EXPECT_TRUE(grid == whole) << "frame " << frame;
    }
  }
}

TEST(TerminalScreen, Nearest256Colours) {
  EXPECT_EQ(nearest256(Rgb{0, 0, 0}), 16);
  EXPECT_EQ(nearest256(Rgb{255, 255, 255}), 231);
  EXPECT_EQ(nearest256(Rgb{170, 0, 0}), 16 + 36 * 3);  // EGA red -> (175, 0, 0)
  EXPECT_EQ(nearest256(Rgb{128, 128, 128}), 244);      // grey ramp
}

}  // namespace
}  // namespace pc::host
