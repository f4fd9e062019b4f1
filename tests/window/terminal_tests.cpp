// The terminal host's pieces that need no terminal: what the bytes a terminal sends mean,
// where the PC's screen sits, and what is written to draw it.
#include <gtest/gtest.h>

#include "platform/host/terminal/terminal_input.h"
#include "platform/host/terminal/terminal_screen.h"

namespace pc::host {
namespace {

// Each call gets a fresh parser, so an unfinished sequence in one case cannot leak into the next.
// All bytes arrive in one feed at time 0.
std::vector<TerminalEvent> parse(std::string_view bytes) {
  TerminalInput in;
  in.feed(bytes, 0);
  return in.take(1.0);  // long after: a lone ESC counts
}

TEST(TerminalInput, SequencesBecomeThePcsKeys) {
  struct Case {
    const char* bytes;
    const char* key;
  };
  // A null key marks a sequence that must give no event. Several keys appear in more than one
  // form, since terminals differ: Up as ESC [ A or ESC O A, F1 as ESC O P or ESC [ [ A. When
  // adding a case, mind that a hex escape swallows every hex digit after it, so an ESC directly
  // before a digit or A to F needs a split literal.
  const Case cases[] = {
      {"a", "a"},
      {"Z", "Z"},
      {"+", "+"},
      {"\r", "Enter"},
      {"\t", "Tab"},
      {"\x7f", "Backspace"},
      {"\x1b", "Esc"},
      {"\x03", "Ctrl+C"},
      {"\x1c", "Ctrl+Break"},
      {"\x01", "Ctrl+A"},
      {"\x1b[A", "Up"},
      {"\x1b[B", "Down"},
      {"\x1b[C", "Right"},
      {"\x1b[D", "Left"},
      {"\x1bOA", "Up"},
      {"\x1b[H", "Home"},
      {"\x1b[F", "End"},
      {"\x1b[1~", "Home"},
      {"\x1b[4~", "End"},
      {"\x1b[5~", "PgUp"},
      {"\x1b[6~", "PgDn"},
      {"\x1b[1;5H", "Ctrl+Home"},
      {"\x1b[7^", nullptr},
      {"\x1bOP", "F1"},
      {"\x1bOS", "F4"},
      {"\x1b[15~", "F5"},
      {"\x1b[21~", "F10"},
      {"\x1b[[A", "F1"},
      {"\x1b[[E", "F5"},
      {"\x1b[3~", "Del"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
    const std::vector<TerminalEvent> ev = parse(c.bytes);
    // An unknown sequence has to vanish whole; if its bytes came through one by one, the program
    // would see an Esc and stray characters nobody typed.
    if (!c.key) {
      EXPECT_TRUE(ev.empty());
      continue;
    }
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(ev[0].kind, TerminalEvent::Kind::key);
    EXPECT_EQ(ev[0].code, keyFromName(c.key).value());
  }
}

// Times are passed in as arguments, so the test plays the clock itself and never sleeps. The
// sequence for Down comes in three feeds about 10 ms apart and must still end as one key.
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

  // The same lone byte is asked for at half the delay and at twice the delay, so the test holds
  // whatever value the constant has.
  in.feed("\x1b", 1.0);
  EXPECT_TRUE(in.take(1.0 + TerminalInput::escapeDelaySeconds / 2).empty());
  const std::vector<TerminalEvent> esc = in.take(1.0 + TerminalInput::escapeDelaySeconds * 2);
  ASSERT_EQ(esc.size(), 1u);
  EXPECT_EQ(esc[0].code, keyFromName("Esc").value());
  EXPECT_FALSE(in.pending());

  // Esc followed by a letter in one read: two keys.
  const std::vector<TerminalEvent> two = parse("\x1bx");
  // A letter such as x does not open a sequence, so Esc need not wait for more and both keys come
  // out in typing order.
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].code, keyFromName("Esc").value());
  EXPECT_EQ(two[1].code, keyForChar('x'));
}

TEST(TerminalInput, Utf8AndKeypadAndMouse) {
  // The two UTF-8 bytes form U+00E9, an e with an acute accent, which is 0x82 in the PC's code
  // page 437.
  const std::vector<TerminalEvent> e = parse("\xC3\xA9");
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].code, (KeyCode{0x82, 0}));

  const std::vector<TerminalEvent> kp = parse("\x1bOx\x1bOn");
  ASSERT_EQ(kp.size(), 2u);
  EXPECT_EQ(kp[0].kind, TerminalEvent::Kind::keypad);
  EXPECT_EQ(kp[0].keypad, KeypadKey::k8);
  EXPECT_EQ(kp[1].keypad, KeypadKey::dot);

  // SGR mouse reports read button;column;row, ending in M for a press and m for a release. 35 is
  // 32 for motion plus 3 for no button, and the terminal's 2 for the right button becomes 1 here.
  // Columns and rows stay counted from 1, as sent.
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

TEST(TerminalScreen, LayoutFitsTheTerminal) {
  Video video{Profile{}};
  video.setScreen(0);
  // The spare space is halved and rounded down: (100 - 80) / 2 = 10 columns and (30 - 25) / 2 = 2
  // rows.
  TermLayout l = layoutFor(video.info(), 100, 30);
  EXPECT_EQ(l.columns, 80);
  EXPECT_EQ(l.rows, 25);
  EXPECT_EQ(l.originColumn, 10);
  EXPECT_EQ(l.originRow, 2);
  EXPECT_FALSE(l.blocks);
  l = layoutFor(video.info(), 80, 24);  // a row short: clipped, not scrolled
  EXPECT_EQ(l.rows, 24);
  EXPECT_EQ(l.originRow, 0);

  video.setScreen(12);
  l = layoutFor(video.info(), 80, 24);
  EXPECT_TRUE(l.blocks);
  EXPECT_EQ(l.rows, 24);
  EXPECT_EQ(l.columns, 64);  // 64 : 48 half-block rows = 4 : 3
  // Now the width is the limit: 40 columns at 4 : 3 ask for 30 half-block rows, and two of them
  // share a character, which makes 15.
  l = layoutFor(video.info(), 40, 40);
  EXPECT_EQ(l.columns, 40);
  EXPECT_EQ(l.rows, 15);
}

TEST(TerminalScreen, TextCellsCarryCharactersColoursAndBlink) {
  Video video{Profile{}};
  video.setScreen(0);
  // Adding 16 to a foreground colour asks for blinking, so 30 must come out as colour 14 with the
  // blink flag set.
  video.color(14 + 16, 1);
  video.printAt(1, 1, "A\xC9");  // A and a double box corner
  const TermLayout l = layoutFor(video.info(), 80, 25);
  std::vector<TermCell> grid;
  buildGrid(video, l, grid);
  EXPECT_EQ(grid[0].ch, U'A');
  EXPECT_EQ(grid[1].ch, U'\u2554');
  EXPECT_EQ(grid[0].fg, video.colourOf(14));
  EXPECT_EQ(grid[0].bg, video.colourOf(1));
  EXPECT_TRUE(grid[0].blink);
}

// On 24 terminal rows, 480 pixel rows share 48 half blocks, ten to each. Row 241 is the second of
// the ten from 240 to 249, so taking just the first pixel row of each block would lose the line.
TEST(TerminalScreen, ThinLinesSurviveTheBlockScaling) {
  Video video{Profile{}};
  video.setScreen(12);
  video.line(0, 241, 639, 241, 12);  // one pixel row
  const TermLayout l = layoutFor(video.info(), 64, 24);
  std::vector<TermCell> grid;
  buildGrid(video, l, grid);
  const Rgb red = video.colourOf(12);
  int redCells = 0;
  // A half-block cell shows two colours, one per half, so the line may sit in either; a cell
  // counts once.
  for (const TermCell& c : grid) redCells += (c.fg == red || c.bg == red) ? 1 : 0;
  EXPECT_EQ(redCells, l.columns);
}

TEST(TerminalScreen, GraphicsOnTheTextGridShowPrintedCharactersAsText) {
  Video video{Profile{}};
  video.setScreen(12);
  const TermLayout l = layoutFor(video.info(), 100, 30);
  ASSERT_TRUE(l.textGrid);
  EXPECT_EQ(l.columns, 80);
  EXPECT_EQ(l.rows, 30);
  video.color(14);
  video.printAt(2, 3, "AB");
  video.printAt(5, 1, "Z");
  // Mode 12 has 8 x 16 pixel characters here, so row 5, column 1 covers x 0 to 7 and y 64 to 79,
  // exactly this box.
  video.line(0, 64, 7, 79, 0, LineKind::filledBox);  // Z wiped out by drawing
  std::vector<TermCell> grid;
  buildGrid(video, l, grid);
  // Printing counts rows and columns from 1 and the grid from 0, so row 2, column 3 is index 1 *
  // 80 + 2.
  const TermCell& a = grid[1 * 80 + 2];
  EXPECT_EQ(a.ch, U'A');
  EXPECT_EQ(a.fg, video.colourOf(14));
  EXPECT_EQ(a.bg, video.colourOf(0));
  EXPECT_EQ(grid[1 * 80 + 3].ch, U'B');
  EXPECT_NE(grid[4 * 80 + 0].ch, U'Z');

  video.setScreen(1);  // 40 columns: two terminal columns a character
  const TermLayout wide = layoutFor(video.info(), 80, 25);
  ASSERT_TRUE(wide.textGrid);
  EXPECT_EQ(wide.columns, 80);
  EXPECT_EQ(wide.cellColumns, 2);
  video.printAt(1, 2, "Q");
  buildGrid(video, wide, grid);
  // With two terminal columns to a character, PC column 2 starts at grid index (2 - 1) * 2 = 2.
  EXPECT_EQ(grid[2].ch, U'Q');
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
  // Drawing also brings the shown grid up to date, which is why the same call a second time has
  // nothing to write.
  EXPECT_TRUE(drawDiff(shown, grid, l, ColourDepth::truecolour).empty());

  video.printAt(5, 10, "X");
  const std::vector<bool> rows = video.takeChanges().rows;
  buildGrid(video, l, grid, &rows);
  const std::string next = drawDiff(shown, grid, l, ColourDepth::palette256);
  EXPECT_NE(next.find("\x1b[5;10H"), std::string::npos);
  EXPECT_NE(next.find('X'), std::string::npos);
  EXPECT_EQ(next.find("HELLO"), std::string::npos);
  // The bound leaves room for a cursor move, colours and one character, but not for an 80-column
  // row written again.
  EXPECT_LT(next.size(), 40u);
}

TEST(TerminalScreen, Nearest256Colours) {
  // The colour cube starts at 16 and counts 36 * red + 6 * green + blue in levels 0, 95, 135, 175,
  // 215 and 255. Red 170 is nearest to 175, level 3. The grey ramp from 232 holds 8, 18, 28 and so
  // on, so 244 is 128 exactly.
  EXPECT_EQ(nearest256(Rgb{0, 0, 0}), 16);
  EXPECT_EQ(nearest256(Rgb{255, 255, 255}), 231);
  EXPECT_EQ(nearest256(Rgb{170, 0, 0}), 16 + 36 * 3);  // EGA red -> (175, 0, 0)
  EXPECT_EQ(nearest256(Rgb{128, 128, 128}), 244);      // grey ramp
}

}  // namespace
}  // namespace pc::host
