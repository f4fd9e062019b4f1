// SPDX-License-Identifier: MIT
// The mouse driver in text modes reports whole cells, wherever in the cell the pointer is,
// so the programs' click maps work at every pixel of a cell.
#include <gtest/gtest.h>

#include "launcher/launcher.h"
#include "platform/pc.h"
#include "programs/tables.h"
#include "tests/support/headless_run.h"

namespace {

TEST(MouseCells, TextModesReportTheCornerOfTheCellInGraphicsThePixel) {
  support::HeadlessRun run;
  struct Seen {
    pc::MouseState at;
    pc::MousePresses press;
  };
  std::vector<Seen> seen;
  auto look = [&](pc::Pc& p) { seen.push_back({p.mousePosition(), p.mousePresses(0)}); };
  run.at(0.1, [](pc::Pc& p) { p.mouseReset(); });
  run.mouse(1.0, 167, 199).click(1.0).at(1.1, look);  // 80 columns: cell (21, 25)
  run.at(2.0, [](pc::Pc& p) { p.video().setWidth(40); });
  run.mouse(2.5, 175, 15).click(2.5).at(2.6, look);  // 40 columns: cell (11, 2)
  run.at(3.0, [](pc::Pc& p) {
    p.video().setWidth(80);
    p.mouseSetPosition(13, 13);  // function 4 lands on a cell too
  });
  run.at(3.1, look);
  run.at(4.0, [](pc::Pc& p) { p.video().setScreen(12); });
  run.mouse(4.5, 167, 199).at(4.6, look);  // graphics: every pixel
  run.until = 5;
  EXPECT_EQ(run.run([](pc::Pc& p) {
    for (;;) p.inkey();
  }),
            124);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(std::make_pair(seen[0].at.x, seen[0].at.y), std::make_pair(160, 192));
  EXPECT_EQ(std::make_pair(seen[0].press.x, seen[0].press.y), std::make_pair(160, 192));
  EXPECT_EQ(std::make_pair(seen[1].at.x, seen[1].at.y), std::make_pair(160, 8));
  EXPECT_EQ(std::make_pair(seen[1].press.x, seen[1].press.y), std::make_pair(160, 8));
  EXPECT_EQ(std::make_pair(seen[2].at.x, seen[2].at.y), std::make_pair(8, 8));
  EXPECT_EQ(std::make_pair(seen[3].at.x, seen[3].at.y), std::make_pair(167, 199));
}

// What a click at (x, y) on zantrell's menu does: starts the pendulum, shows the notice of
// an item without a demonstration, or nothing (the menu stays).
std::string zantrellClick(int x, int y) {
  support::HeadlessRun run;
  run.until = 4;
  run.mouse(1.0, x, y).click(1.1).capture(2.5, "after");
  run.run(programs::zantrellMain);
  const support::Screen& s = run.shot("after");
  if (s.contains("Driven Pendulum") && !s.info.text) return "pendulum";
  if (s.contains("DEMO VERSION 2.0 OF ZANTRELL")) return "notice";
  if (s.contains(" MENU OF ZANTRELL ")) return "nothing";
  return "?";
}

TEST(MouseCells, EveryPixelOfAMenuCellPicksThatCell) {
  // Items A to K stand in rows 5 to 15 from column 4, L to V from column 40; A's label
  // "A: Driven Pendulum" ends in column 21. Each click is on the last pixel row or column of
  // its cell.
  struct Case {
    const char* where;
    int x, y;
    const char* outcome;
  } cases[] = {
      {"row 4, above A", 40, 4 * 8 - 1, "nothing"},
      {"row 5: A", 40, 5 * 8 - 1, "pendulum"},
      {"row 15: K", 40, 15 * 8 - 1, "notice"},
      {"row 16, below K", 40, 16 * 8 - 1, "nothing"},
      {"column 3, left of A", 3 * 8 - 1, 4 * 8, "nothing"},
      {"column 21, the end of A's label", 21 * 8 - 1, 4 * 8, "pendulum"},
      {"column 39, left of L", 39 * 8 - 1, 4 * 8, "nothing"},
      {"column 40: L", 40 * 8 - 1, 4 * 8 + 7, "notice"},
  };
  for (const Case& c : cases) EXPECT_EQ(zantrellClick(c.x, c.y), c.outcome) << c.where;
  for (int row = 6; row <= 14; ++row) EXPECT_EQ(zantrellClick(40, row * 8 - 1), "notice") << row;
}

TEST(MouseCells, TheLastPixelOfEveryPagerLabelPicksIt) {
  // The launcher's pager on a 60-line README; each click is on the last pixel column of a
  // row-25 label's last cell and on the last pixel row of row 25.
  support::HeadlessRun run;
  run.dir.write("BRKDRVR.MNU", "DOS 3.0\r\nChaotic systems,zantrell\r\n");
  std::string readme;
  for (int i = 1; i <= 60; ++i) readme += "Line " + std::to_string(i) + "\r\n";
  run.dir.write("README.TXT", readme);
  run.key(0.5, "F1");
  struct Click {
    const char* label;
    int lastColumn;
    const char* topLine;  // the first line of the page after the click ("" for the start screen)
  } clicks[] = {
      {"End", 64, "Line 38"},  {"Home", 21, "Line 1"}, {"PgDn", 55, "Line 23"},
      {"Down", 45, "Line 24"}, {"Up", 38, "Line 23"},  {"PgUp", 31, "Line 1"},
      {"More", 10, "Line 23"}, {"Esc", 80, ""},
  };
  double t = 1;
  for (const Click& c : clicks) {
    run.mouse(t, c.lastColumn * 8 - 1, 199).click(t + 0.1).capture(t + 0.5, c.label);
    t += 1;
  }
  run.key(t, "Esc");
  EXPECT_EQ(run.run(launcher::runLauncher), 0);
  for (const Click& c : clicks) {
    const support::Screen& s = run.shot(c.label);
    if (*c.topLine) {
      EXPECT_EQ(s.trimmedRow(1), std::string("    ") + c.topLine) << c.label;
    } else {
      EXPECT_TRUE(s.contains("to run program.")) << c.label;
    }
  }
}

}  // namespace
