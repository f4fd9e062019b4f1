// SPDX-License-Identifier: MIT
// The pure decisions of the menu: highlight moves, the click map, the column split.
#include <gtest/gtest.h>

#include "programs/tables.h"
#include "shell/menu.h"
#include "shell/script.h"

namespace {

using shell::nextHighlight;

// Checks the menu's decisions as plain functions, without running a program. Tables of cases go
// through nextHighlight, which turns a position and a key's scan code into a new position, and
// through menuItemAt, which turns a clicked cell into the key it stands for. Positions are text
// cells counted from 1, column before row. menuItemAt also needs a ShellState, which stateOf fills
// from a program's tables, and that same program's menu layout.
struct Move {
  const char* what;
  int last;  // lastMenuIndex
  int column, row, code;
  int wantColumn, wantRow;
};

// Scan codes of the extended keys, the values that nextHighlight receives as its code.
constexpr int kHome = 71, kUp = 72, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80;

// Items start at row 5, so with 15 items and a half count of 8 the left column ends at row 12 and
// the right one at row 11; the wrap has to use a different last row for each column.
TEST(MenuRules, HighlightFollowsEveryMoveInBothColumns) {
  const Move cases[] = {
      // zantrell, 22 items: A..K at rows 5-15 (column 4), L..V at rows 5-15 (column 40).
      {"Down inside the left column", 22, 4, 5, kDown, 4, 6},
      {"Down on K goes to L", 22, 4, 15, kDown, 40, 5},
      {"Down inside the right column", 22, 40, 7, kDown, 40, 8},
      {"Down on V goes to A", 22, 40, 15, kDown, 4, 5},
      {"Up inside the left column", 22, 4, 9, kUp, 4, 8},
      {"Up on A goes to V", 22, 4, 5, kUp, 40, 15},
      {"Up on L goes to K", 22, 40, 5, kUp, 4, 15},
      {"Right goes to column 40 on the same row", 22, 4, 9, kRight, 40, 9},
      {"Left goes to column 4 on the same row", 22, 40, 9, kLeft, 4, 9},
      {"End goes to V", 22, 4, 9, kEnd, 40, 15},
      {"Home goes to A", 22, 40, 12, kHome, 4, 5},
      {"another key leaves it", 22, 40, 12, 73, 40, 12},
      {"no key leaves it", 22, 4, 5, 0, 4, 5},
      // mirbolt, 14 items: 7 per column.
      {"mirbolt Down on G goes to H", 14, 4, 11, kDown, 40, 5},
      {"mirbolt Down on N goes to A", 14, 40, 11, kDown, 4, 5},
      {"mirbolt Up on A goes to N", 14, 4, 5, kUp, 40, 11},
      {"mirbolt Up on H goes to G", 14, 40, 5, kUp, 4, 11},
      {"mirbolt End goes to N", 14, 4, 5, kEnd, 40, 11},
      // fenwire, 10 items: 5 per column.
      {"fenwire Down on E goes to F", 10, 4, 9, kDown, 40, 5},
      {"fenwire Down on J goes to A", 10, 40, 9, kDown, 4, 5},
      {"fenwire Up on A goes to J", 10, 4, 5, kUp, 40, 9},
      // An odd count puts the extra item on the left: 15 items, 8 left, 7 right.
      {"odd: Down on H goes to I", 15, 4, 12, kDown, 40, 5},
      {"odd: Down on O goes to A", 15, 40, 11, kDown, 4, 5},
      {"odd: Up on I goes to H", 15, 40, 5, kUp, 4, 12},
      // A mouse can put the highlight anywhere: the rules still apply step by step.
      {"below the items Down stays", 22, 4, 20, kDown, 4, 20},
      {"below the items Up moves up", 22, 60, 20, kUp, 60, 19},
  };
  for (const auto& c : cases) {
    const int half = shell::halfCountOf(c.last);
    EXPECT_EQ(nextHighlight(c.column, c.row, c.code, half, c.last),
              std::make_pair(c.wantColumn, c.wantRow))
        << c.what;
  }
}

TEST(MenuRules, HalfCountSplitsTheColumns) {
  EXPECT_EQ(shell::halfCountOf(22), 11);
  EXPECT_EQ(shell::halfCountOf(14), 7);
  EXPECT_EQ(shell::halfCountOf(10), 5);
  EXPECT_EQ(shell::halfCountOf(15), 8);
}

// The item texts decide how wide each clickable line is, and the file name does the same for
// mirbolt's change-file line. A longer or shorter name than LOGMAP.DAT would move the columns
// expected in the mirbolt test.
shell::ShellState stateOf(const shell::ProgramTables& t) {
  shell::ShellState s;
  s.lastMenuIndex = t.lastMenuIndex;
  s.halfCount = shell::halfCountOf(t.lastMenuIndex);
  s.menuItems = t.menuItems;
  s.seriesFileName = "LOGMAP.DAT";
  return s;
}

// An empty want means that a click on the cell chooses nothing.
struct Hit {
  const char* what;
  int column, row;
  std::string want;
};

// F1 has scan code 59, so f(1) is extendedKey(59) and f(5) is extendedKey(63).
std::string f(int n) { return pc::extendedKey(58 + n); }

// An item's clickable width is its letter, colon, blank and text: "A: Driven Pendulum" has 18
// characters and covers columns 4 to 21. The boxes of the bar answer on both row 24 and row 25.
TEST(MenuRules, MenuItemAtMapsItemsAndTheBarOfZantrell) {
  const auto s = stateOf(programs::zantrellTables());
  const Hit cases[] = {
      {"first cell of A", 4, 5, "A"},
      {"last cell of 'A: Driven Pendulum'", 21, 5, "A"},
      {"just after it", 22, 5, ""},
      {"the frame before the items", 3, 5, ""},
      {"K", 4, 15, "K"},
      {"below K", 4, 16, ""},
      {"L", 40, 5, "L"},
      {"end of 'V: Anaglyphs'", 51, 15, "V"},
      {"after V", 52, 15, ""},
      {"between the columns", 39, 7, ""},
      {"Esc box", 4, 25, pc::escKey()},
      {"Esc box top edge", 14, 24, pc::escKey()},
      {"between Esc and F1", 16, 25, ""},
      {"F1", 18, 25, f(1)},
      {"F1 end", 27, 25, f(1)},
      {"F2", 35, 24, f(2)},
      {"between F2 and F3", 41, 25, ""},
      {"F3", 43, 25, f(3)},
      {"F3 end", 51, 25, f(3)},
      {"between F3 and F4", 52, 25, ""},
      {"F4", 60, 25, f(4)},
      {"F5", 77, 25, f(5)},
      {"right of F5", 78, 25, ""},
      {"the prompt row", 30, 18, ""},
  };
  const shell::MenuLayout layout = programs::zantrellTables().menu;
  for (const auto& c : cases)
    EXPECT_EQ(shell::menuItemAt(s, layout, c.column, c.row), c.want) << c.what;
}

// The line starts at column 20 and has 42 characters, so it ends at 61. "F3: Logo" is one
// character longer than zantrell's "F3: Log", which moves the end of that box from 51 to 52 and
// the start of F4 from 55 to 56.
TEST(MenuRules, MenuItemAtFollowsMirboltsBarAndChangeFileLine) {
  const auto s = stateOf(programs::mirboltTables());
  // "O: Change file being analyzed - LOGMAP.DAT" (42 characters) at row 13, column 20.
  const Hit cases[] = {
      {"G", 4, 11, "G"},
      {"below G", 4, 12, ""},
      {"N", 40, 11, "N"},
      {"change-file line start", 20, 13, "O"},
      {"change-file line end", 61, 13, "O"},
      {"before the line", 19, 13, ""},
      {"after the line", 62, 13, ""},
      {"F3: Logo box end", 52, 25, f(3)},
      {"between F3 and F4", 54, 25, ""},
      {"between F3 and F4 (zantrell's F4 start)", 55, 25, ""},
      {"F4: Sum box", 56, 25, f(4)},
      {"F5", 68, 24, f(5)},
  };
  const shell::MenuLayout layout = programs::mirboltTables().menu;
  for (const auto& c : cases)
    EXPECT_EQ(shell::menuItemAt(s, layout, c.column, c.row), c.want) << c.what;
}

// A cell is 8 driver units wide and high, and the coordinate is rounded to the nearest cell, not
// cut: 27 / 8 = 3.4 gives column 4, but 29 / 8 = 3.6 gives column 5.
TEST(MenuRules, MouseCellRoundsDriverCoordinates) {
  EXPECT_EQ(shell::mouseCell(0, 0), std::make_pair(1, 1));
  EXPECT_EQ(shell::mouseCell(24, 32), std::make_pair(4, 5));
  EXPECT_EQ(shell::mouseCell(27, 35), std::make_pair(4, 5));
  EXPECT_EQ(shell::mouseCell(29, 37), std::make_pair(5, 6));
}

}  // namespace
