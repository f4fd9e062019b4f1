// SPDX-License-Identifier: MIT
// The menu, title screen, pager and directory listing as a person meets them.
#include <gtest/gtest.h>

#include <filesystem>

#include "programs/tables.h"
#include "shell/menu.h"
#include "tests/shell/shell_fixture.h"

namespace {

using shelltest::Probe;
using support::HeadlessRun;

// Runs whole programs on a headless PC and compares the text screens they leave with expected
// ones. Keys, clicks and captures are queued with their times before run(), and the shots are read
// afterwards; a run has to include the input that leaves the program. Expected menus are built in
// layers: menuFrame lays the border, bar, date and time on a blank Grid, the test adds titles,
// items and prompts from the program's own tables, and expectRows compares row by row. Where a
// test needs a demonstration, a Probe that counts its starts stands in for the real one.
std::string ch(int code, int count = 1) {
  return std::string(static_cast<std::size_t>(count), static_cast<char>(code));
}

// An 80 x 25 grid of blanks that expected texts are laid over.
struct Grid {
  std::vector<std::string> rows = std::vector<std::string>(25, std::string(80, ' '));
  // Rows and columns count from 1. The text replaces as many cells as it has characters, so a row
  // keeps its 80 cells as long as the text ends by column 80; text running past that makes the row
  // longer and the comparison fail. Later calls overwrite earlier ones.
  Grid& at(int row, int column, const std::string& text) {
    rows[static_cast<std::size_t>(row - 1)].replace(static_cast<std::size_t>(column - 1),
                                                    text.size(), text);
    return *this;
  }
};

// Fills the 76 cells from column 3 to column 78, between the sides of the frame. The blanks after
// the F2 box are split after column 40 because mirbolt's bar differs from column 41 on.
std::string zantrellBarTop() {
  return " " + ch(218) + ch(196, 9) + ch(191) + "   " + ch(218) + ch(196, 8) + ch(191) + "   " +
         ch(218) + ch(196, 7) + ch(191) + " " + "  " + ch(218) + ch(196, 7) + ch(191) + "   " +
         ch(218) + ch(196, 8) + ch(191) + "   " + ch(218) + ch(196, 8) + ch(191) + " ";
}
// Must stay aligned with the top row: the side pieces 181 and 198 stand right below the corners
// 218 and 191, for example at columns 4 and 14 for the Esc box.
std::string zantrellBarLabels() {
  return ch(205) + ch(181) + "Esc: Exit" + ch(198) + ch(205, 3) + ch(181) + "F1: Help" + ch(198) +
         ch(205, 3) + ch(181) + "F2: Dir" + ch(198) + ch(205) + ch(205, 2) + ch(181) + "F3: Log" +
         ch(198) + ch(205, 3) + ch(181) + "F4: Quiz" + ch(198) + ch(205, 3) + ch(181) + "F5: Auto" +
         ch(198) + ch(205);
}

// The frame, the bar and the date and time of zantrell's and fenwire's menu.
Grid menuFrame(const std::string& time) {
  Grid g;
  g.at(1, 2, ch(201) + ch(205, 76) + ch(187)).at(25, 2, ch(200) + ch(205, 76) + ch(188));
  // The order matters from here on: the sides come first, then the bar replaces most of the bottom
  // border, and the date and time replace part of the top one.
  for (int r = 2; r <= 24; ++r) g.at(r, 2, ch(186)).at(r, 79, ch(186));
  g.at(24, 3, zantrellBarTop()).at(25, 3, zantrellBarLabels());
  g.at(1, 5, "01-04-93").at(1, 69, time);
  return g;
}

void expectRows(const support::Screen& screen, const Grid& want) {
  // A failed ASSERT leaves this function but not the calling test, so the caller's later checks
  // still run.
  ASSERT_EQ(screen.info.columns, 80);
  for (int r = 1; r <= 25; ++r)
    EXPECT_EQ(screen.row(r), want.rows[static_cast<std::size_t>(r - 1)]) << "row " << r;
}

TEST(MenuScreen, ZantrellDrawsItsMenuCellForCell) {
  HeadlessRun run;
  run.capture(1.0, "menu").capture(5.3, "later");
  run.key(6.0, "Esc");
  EXPECT_EQ(run.run(programs::zantrellMain), 0);
  const auto& screen = run.shot("menu");
  const auto t = programs::zantrellTables();
  // The time is copied from the captured row (columns 69 to 76), so the comparison doesn't depend
  // on the second of the capture. The later shot checks the clock itself: 5.3 seconds into the run
  // it shows 09:00:05.
  Grid want = menuFrame(screen.row(1).substr(68, 8));
  want.at(1, 26, " MENU OF ZANTRELL ").at(2, 19, t.menuCreditLine).at(3, 20, t.menuInstitutionLine);
  // menuItems is read from index 1, so item i has the letter 64 + i: 1 is A at row 5, and 12 is L,
  // back at row 5 in the right column.
  for (int i = 1; i <= 11; ++i)
    want.at(4 + i, 4, std::string(1, char(64 + i)) + ": " + t.menuItems[i]);
  for (int i = 12; i <= 22; ++i)
    want.at(i - 7, 40, std::string(1, char(64 + i)) + ": " + t.menuItems[i]);
  want.at(18, 21, "Which demonstration do you want to run?");
  want.at(20, 24, "Press key or point and click mouse");
  expectRows(screen, want);
  EXPECT_EQ(run.shot("later").row(1).substr(68, 8), "09:00:05");  // the live clock
  // White on blue everywhere (no keyboard highlight with a mouse), border blue, cursor at the
  // end of the prompt.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(screen.attrAt(r, c), 0x1F) << r << "," << c;
  EXPECT_EQ(screen.border, 1);
  // The prompt starts at column 21 and has 39 characters, so the cursor stands at 21 + 39 = 60.
  EXPECT_EQ(std::make_pair(screen.cursorRow, screen.cursorColumn), std::make_pair(18, 60));
  EXPECT_TRUE(screen.cursorVisible);
}

TEST(MenuScreen, MirboltHasItsTitleBarPromptAndChangeFileLine) {
  HeadlessRun run;
  run.machine = "mouse=no";
  // Typed in small letters, the name must appear in capitals on the change-file line.
  run.tail = "sun.dat";
  run.capture(1.0, "menu");
  run.key(2.0, "Esc");
  EXPECT_EQ(run.run(programs::mirboltMain), 0);
  const auto& s = run.shot("menu");
  const auto t = programs::mirboltTables();
  Grid want = menuFrame(s.row(1).substr(68, 8));
  want.at(1, 22, " MENU OF MIRBOLT PROGRAMS ")
      .at(2, 19, t.menuCreditLine)
      .at(3, 20, t.menuInstitutionLine);
  for (int i = 1; i <= 7; ++i)
    want.at(4 + i, 4, std::string(1, char(64 + i)) + ": " + t.menuItems[i]);
  for (int i = 8; i <= 14; ++i)
    want.at(i - 3, 40, std::string(1, char(64 + i)) + ": " + t.menuItems[i]);
  // 25 - 7/2 rounds to 22 (half to even of 21.5).
  want.at(13, 22, "O: Change file being analyzed - SUN.DAT");
  want.at(16, 24, "Which program do you want to run?");
  want.at(18, 35, "Press a key");
  // menuFrame has drawn zantrell's bar, so its right half, columns 41 to 78, is replaced on both
  // rows; otherwise the labels Log and Quiz would be expected here.
  want.at(24, 41,
          "  " + ch(218) + ch(196, 8) + ch(191) + "   " + ch(218) + ch(196, 7) + ch(191) + "   " +
              ch(218) + ch(196, 8) + ch(191) + " ");
  want.at(25, 41,
          ch(205, 2) + ch(181) + "F3: Logo" + ch(198) + ch(205, 3) + ch(181) + "F4: Sum" + ch(198) +
              ch(205, 3) + ch(181) + "F5: Auto" + ch(198) + ch(205));
  expectRows(s, want);
  EXPECT_EQ(std::make_pair(s.cursorRow, s.cursorColumn), std::make_pair(16, 57));
}

// A click on row 24 or 25 chooses a box of the function-key bar exactly where the bar drawn
// from the program's labels shows one (from its top-left corner to its top-right corner).
TEST(MenuScreen, BarBoxesChosenByClicksAreTheBoxesDrawn) {
  const struct {
    const char* name;
    void (*main)(pc::Pc&);
    shell::ProgramTables tables;
  } programs[] = {{"zantrell", programs::zantrellMain, programs::zantrellTables()},
                  {"mirbolt", programs::mirboltMain, programs::mirboltTables()},
                  {"fenwire", programs::fenwireMain, programs::fenwireTables()}};
  for (const auto& p : programs) {
    HeadlessRun run;
    run.capture(1.0, "menu").key(2.0, "Esc");
    EXPECT_EQ(run.run(p.main), 0) << p.name;
    const auto& screen = run.shot("menu");
    // The file name stays unset because only rows 24 and 25 are asked about, and the change-file
    // line is on neither.
    shell::ShellState state;
    state.lastMenuIndex = p.tables.lastMenuIndex;
    state.halfCount = shell::halfCountOf(p.tables.lastMenuIndex);
    state.menuItems = p.tables.menuItems;
    // Follows the drawn top edge from left to right. The flag goes up at a left corner before the
    // check and down at a right corner after it, so both corners belong to the box: the Esc box
    // counts from column 4 to column 14.
    bool inBox = false;
    for (int column = 3; column <= 78; ++column) {
      const int top = screen.charAt(24, column);
      if (top == 218) inBox = true;
      for (int row : {24, 25})
        EXPECT_EQ(!shell::menuItemAt(state, p.tables.menu, column, row).empty(), inBox)
            << p.name << " column " << column << " row " << row;
      if (top == 191) inBox = false;
    }
  }
}

TEST(MenuScreen, FenwireHasItsTitleAndTenItems) {
  HeadlessRun run;
  run.capture(1.0, "menu");
  run.key(2.0, "Esc");
  EXPECT_EQ(run.run(programs::fenwireMain), 0);
  const auto& s = run.shot("menu");
  const auto t = programs::fenwireTables();
  Grid want = menuFrame(s.row(1).substr(68, 8));
  want.at(1, 25, " MENU OF FENWIRE ").at(2, 19, t.menuCreditLine).at(3, 20, t.menuInstitutionLine);
  for (int i = 1; i <= 5; ++i)
    want.at(4 + i, 4, std::string(1, char(64 + i)) + ": " + t.menuItems[i]);
  for (int i = 6; i <= 10; ++i)
    want.at(i - 1, 40, std::string(1, char(64 + i)) + ": " + t.menuItems[i]);
  // The prompts move with the length of the columns: five rows of items end at row 9 and the
  // prompt follows three rows below, just as zantrell's items end at row 15 and its prompt is on
  // row 18.
  want.at(12, 21, "Which demonstration do you want to run?");
  want.at(14, 24, "Press key or point and click mouse");
  expectRows(s, want);
}

TEST(MenuScreen, KeyboardHighlightIsAnInverseCellThatMovesAndChooses) {
  struct Display {
    const char* machine;
    // With menu colours of white on blue this is 6 * 16 + 8 = 0x68.
    int inverse;
  } displays[] = {
      {"mouse=no", (7 ^ 1) * 16 + (7 ^ 15)},  // 7 XOR the menu colours
      {"mouse=no,display=mono", 0x70},        // black on white
  };
  for (const auto& d : displays) {
    auto probe = std::make_shared<Probe>();
    HeadlessRun run;
    run.machine = d.machine;
    run.capture(0.5, "start");
    run.key(1.0, "Down").capture(1.5, "down");
    run.key(2.0, "End").capture(2.5, "end");
    // Down on V, the last item, must wrap round to A.
    run.key(3.0, "Down").capture(3.5, "wrapped");
    run.key(4.0, "Up").key(4.1, "Left").key(4.2, "Home").key(4.3, "Enter");  // V, K, A, chosen
    run.key(5.0, "X").key(6.0, "Esc");
    EXPECT_EQ(run.run(shelltest::mainOf(shelltest::withProbe(programs::zantrellTables(), probe))),
              0);
    struct Cell {
      const char* shot;
      int column, row;
    } cells[] = {{"start", 4, 5}, {"down", 4, 6}, {"end", 40, 15}, {"wrapped", 4, 5}};
    for (const auto& c : cells) {
      const auto& s = run.shot(c.shot);
      EXPECT_EQ(s.attrAt(c.row, c.column), d.inverse) << d.machine << " " << c.shot;
      // Counts the inverse cells of the whole screen, so a cell left inverse after the highlight
      // has moved on is caught as well.
      int others = 0;
      for (int r = 1; r <= 25; ++r)
        for (int col = 1; col <= 80; ++col) others += s.attrAt(r, col) == d.inverse;
      EXPECT_EQ(others, 1) << d.machine << " " << c.shot << ": one highlighted cell only";
      EXPECT_EQ(std::make_pair(s.cursorRow, s.cursorColumn), std::make_pair(18, 60)) << c.shot;
    }
    // Home, then Enter on the highlight starts item A (on a monochrome display the pendulum
    // is the probe, which does not need graphics).
    EXPECT_EQ(probe->starts, 1) << d.machine;
  }
}

TEST(MenuScreen, MouseClicksChooseItemsAndBoxesButNotTheGaps) {
  auto probe = std::make_shared<Probe>();
  HeadlessRun run;
  // Text-mode driver coordinates: cell (column, row) is ((column - 1) * 8, (row - 1) * 8).
  run.mouse(1.0, 15 * 8, 24 * 8).click(1.1);  // column 16 of the bar: between Esc and F1
  run.capture(1.5, "gap");
  // These driver coordinates are cell (6, 5), inside the text of item A.
  run.mouse(2.0, 5 * 8, 4 * 8).click(2.1);  // "A: Driven Pendulum"
  run.key(3.0, "X");
  run.mouse(4.0, 20 * 8, 24 * 8).click(4.1).capture(4.5, "help");  // F1: the pager
  run.click(5.0, "right");                                         // closes it
  run.capture(5.5, "back");
  // No other key or click is queued after this one, so the end before 6.5 shows that the right
  // button itself left the menu.
  run.click(6.0, "right");  // Esc at the menu
  EXPECT_EQ(run.run(shelltest::mainOf(shelltest::withProbe(programs::zantrellTables(), probe))), 0);
  EXPECT_TRUE(run.shot("gap").contains(" MENU OF ZANTRELL "));
  EXPECT_EQ(probe->starts, 1);
  EXPECT_TRUE(run.shot("help").contains("DEMO VERSION 2.0 OF ZANTRELL"));
  EXPECT_TRUE(run.shot("back").contains(" MENU OF ZANTRELL "));
  EXPECT_LT(run.endSeconds(), 6.5);
}

TEST(MenuScreen, CtrlBreakLeavesTheMenuLikeEsc) {
  HeadlessRun run;
  run.key(1.0, "Ctrl+Break");
  EXPECT_EQ(run.run(programs::zantrellMain), 0);
  EXPECT_LT(run.endSeconds(), 1.5);
}

TEST(MenuScreen, UnknownKeysAreIgnoredSilently) {
  HeadlessRun run;
  // With tones on, a beep for a refused key would show up in the notes checked below.
  run.tones = true;
  // Each key lies just outside what zantrell's menu offers: its letters stop at V and its function
  // keys at F5.
  run.type(1.0, "Z9+").key(1.2, "F6").key(1.4, "PgDn").capture(2.0, "menu");
  run.key(3.0, "Esc");
  EXPECT_EQ(run.run(programs::zantrellMain), 0);
  EXPECT_TRUE(run.shot("menu").contains(" MENU OF ZANTRELL "));
  EXPECT_TRUE(run.host().notes().empty());
  // An end before 3.0 would mean that one of the unknown keys had left the menu.
  EXPECT_GT(run.endSeconds(), 3.0);
}

TEST(TitleScreen, ColourDisplayFramesTheTitleBlockInRed) {
  HeadlessRun run;
  run.key(1.0, "F3").capture(1.5, "title");
  run.key(2.0, "Q").capture(2.5, "menu");
  run.key(3.0, "Esc");
  EXPECT_EQ(run.run(programs::zantrellMain), 0);
  const auto& s = run.shot("title");
  ASSERT_EQ(s.info.columns, 40);
  // The title is shown in 40 columns, so a full row of blocks has 40 characters, and a framed row
  // has one block on either side of 38 characters of text.
  const std::string blocks = ch(219, 40);
  EXPECT_EQ(s.row(7), blocks);
  EXPECT_EQ(s.row(17), blocks);
  const auto t = programs::zantrellTables();
  const std::string filler = ch(219) + std::string(38, ' ') + ch(219);
  EXPECT_EQ(s.row(8), ch(219) + t.titleBlock[0] + ch(219));
  EXPECT_EQ(s.row(9), ch(219) + "               ZANTRELL               " + ch(219));
  EXPECT_EQ(s.row(10), filler);
  EXPECT_EQ(s.row(11), ch(219) + "          IBM PC Version 2.0          " + ch(219));
  EXPECT_EQ(s.row(13), ch(219) + t.titleBlock[3] + ch(219));
  EXPECT_EQ(s.row(15), ch(219) + t.titleBlock[4] + ch(219));
  EXPECT_EQ(s.row(16), filler);
  // Red on black for the frame, bright white on blue for the text, and 0x17, plain white on blue,
  // for the empty row between.
  EXPECT_EQ(s.attrAt(7, 1), 0x04);
  EXPECT_EQ(s.attrAt(9, 1), 0x04);
  EXPECT_EQ(s.attrAt(9, 2), 0x1F);
  EXPECT_EQ(s.attrAt(10, 20), 0x17);
  EXPECT_FALSE(s.cursorVisible);
  EXPECT_TRUE(run.shot("menu").contains(" MENU OF ZANTRELL "));
}

TEST(TitleScreen, MonochromeDisplayPrintsThePlainBlock) {
  HeadlessRun run;
  run.machine = "display=mono";
  run.key(1.0, "F3").capture(1.5, "title");
  run.click(2.0).capture(2.5, "menu");  // a click closes it too
  run.key(3.0, "Esc");
  EXPECT_EQ(run.run(programs::mirboltMain), 0);
  const auto& s = run.shot("title");
  ASSERT_EQ(s.info.columns, 80);
  // The block's 38 characters stand at columns 21 to 58 of the 80-column screen, with the name and
  // version on the same rows, 9 and 11, as on a colour display.
  EXPECT_EQ(s.row(9).substr(20, 38), "               MIRBOLT                ");
  EXPECT_EQ(s.row(11).substr(20, 38), "         IBM PC  Version 1.0          ");
  EXPECT_FALSE(s.contains(ch(219)));
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(s.attrAt(r, c), 0x07);
  EXPECT_TRUE(run.shot("menu").contains(" MENU OF MIRBOLT PROGRAMS "));
}

TEST(Pager, ShowsTheNoticeWithAClickableExit) {
  struct Case {
    const char* what;
    pc::host::ProgramMain main;
    shell::ProgramTables tables;
    const char* open;  // the key that opens the pager
    int attr;          // of the notice text
  };
  const Case cases[] = {
      {"zantrell F1", programs::zantrellMain, programs::zantrellTables(), "F1", 0x1F},
      {"zantrell item B", programs::zantrellMain, programs::zantrellTables(), "B", 0x1F},
      {"zantrell F4 (quiz)", programs::zantrellMain, programs::zantrellTables(), "F4", 0x1F},
      {"mirbolt item O", programs::mirboltMain, programs::mirboltTables(), "O", 0x1F},
      {"fenwire item J", programs::fenwireMain, programs::fenwireTables(), "J", 0x03},
  };
  for (const auto& c : cases) {
    HeadlessRun run;
    run.key(1.0, c.open).capture(1.5, "pager");
    // No mouse movement comes before this click, so it counts wherever the pointer stands when the
    // pager is open.
    run.click(2.0).capture(2.5, "menu");
    run.key(3.0, "Esc");
    EXPECT_EQ(run.run(c.main), 0) << c.what;
    const auto& s = run.shot("pager");
    const auto& lines = c.tables.helpLines;
    // Line i of the notice is expected on row i + 1, indented by four blanks. An empty line must
    // give an empty row, since the trimmed row has lost any indent.
    for (std::size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(s.trimmedRow(static_cast<int>(i + 1)), lines[i].empty() ? "" : "    " + lines[i])
          << c.what;
    EXPECT_EQ(s.trimmedRow(25), "   Esc: Exit") << c.what;
    // The exit box swaps the colours: its background is 7 and its foreground is the notice's
    // background. 0x1F gives 0x71 and fenwire's 0x03 gives 0x70.
    EXPECT_EQ(s.attrAt(25, 4), 0x70 | (c.attr >> 4)) << c.what;
    EXPECT_EQ(s.attrAt(3, 5), c.attr) << c.what;
    EXPECT_TRUE(run.shot("menu").contains(" MENU OF ")) << c.what;
  }
  // The notices have to end above row 25, which holds the exit line.
  EXPECT_EQ(programs::zantrellTables().helpLines.size(), 22u);
  EXPECT_EQ(programs::mirboltTables().helpLines.size(), 23u);
  EXPECT_EQ(programs::fenwireTables().helpLines.size(), 22u);
}

TEST(DirectoryListing, ListsTheFolderUntilEscOrF2) {
  HeadlessRun run;
  run.dir.write("PENDULUM.DAT", "1\r\n");
  std::filesystem::create_directory(run.dir / "LESSONS");
  run.key(1.0, "F2").capture(1.5, "dir");
  run.key(2.0, "A").capture(2.5, "still");  // letters do not leave the listing
  // The listing is left once with F2 and once with Esc, and both must bring the menu back.
  run.key(3.0, "F2").capture(3.5, "menu");
  run.key(4.0, "F2").key(4.5, "Esc").capture(5.0, "menu2");
  run.key(6.0, "Esc");
  EXPECT_EQ(run.run(programs::zantrellMain), 0);
  const auto& s = run.shot("dir");
  EXPECT_EQ(s.trimmedRow(1), "The following files are in the current subdirectory of your disk:");
  EXPECT_TRUE(s.contains("PENDULUM.DAT"));
  EXPECT_TRUE(s.contains("LESSONS <DIR>"));
  EXPECT_TRUE(s.contains(" Bytes free"));
  EXPECT_EQ(s.find("Esc: Exit"), std::make_pair(25, 5));
  EXPECT_TRUE(run.shot("still").contains("PENDULUM.DAT"));
  EXPECT_TRUE(run.shot("menu").contains(" MENU OF ZANTRELL "));
  EXPECT_TRUE(run.shot("menu2").contains(" MENU OF ZANTRELL "));
}

TEST(DirectoryListing, AnUnreadableFolderShowsTheDoorMessageAndReturns) {
  HeadlessRun run;
  // The folder disappears while the program is already running, so the start succeeds and the
  // listing asked for at 1.0 is what fails.
  run.at(0.5, [&](pc::Pc&) { std::filesystem::remove_all(run.dir.path()); });
  run.key(1.0, "F2").capture(1.5, "message").capture(2.5, "still");
  // No key is pressed between F2 and this shot, so the message has to go away by itself, some time
  // after 2.5 and before 3.5.
  run.capture(3.5, "menu");
  run.key(4.0, "Esc");
  EXPECT_EQ(run.run(programs::zantrellMain), 0);
  EXPECT_EQ(run.shot("message").trimmedRow(1),
            "Door of floppy drive is open or no disk is available to be read.");
  EXPECT_TRUE(run.shot("still").contains("Door of floppy drive"));
  EXPECT_TRUE(run.shot("menu").contains(" MENU OF ZANTRELL "));
}

}  // namespace

namespace {

TEST(MirboltMenu, CommandLineNamesTheFileAndTheItemsHandOver) {
  auto probe = std::make_shared<Probe>();
  auto tables = shelltest::withProbe(programs::mirboltTables(), probe);
  std::vector<std::string> prepared;
  int summaries = 0;
  // Replaces the program's own hooks with ones that record their calls, so the test sees what the
  // shell hands over and how often.
  tables.prepareDataFile = [&](shell::Shell&, const std::string& name) {
    prepared.push_back(name);
  };
  tables.f4Action = [&](shell::Shell&) { ++summaries; };
  HeadlessRun run;
  run.tail = "sun.dat,B";  // the script part starts item B (the graph of data) at once
  // Leaves item B, which the command line has started, so that the keys after it reach the menu.
  run.key(1.0, "X");
  run.key(2.0, "O").capture(2.5, "notice").key(3.0, "Q");  // the change-file line: the notice
  run.key(4.0, "F4").key(5.0, "Esc");
  EXPECT_EQ(run.run(shelltest::mainOf(tables)), 0);
  // The data file is prepared once, under its name in capitals; opening the change-file notice
  // must not prepare it again.
  EXPECT_EQ(prepared, (std::vector<std::string>{"SUN.DAT"}));
  EXPECT_EQ(probe->starts, 1);
  EXPECT_TRUE(run.shot("notice").contains("DEMO VERSION 1.0 OF MIRBOLT"));
  EXPECT_EQ(summaries, 1);
}

}  // namespace

namespace {

// The prompt tells whether a mouse was found, and one of the two prompts must be missing whenever
// the other is shown. The cases with dos=2.11 must come out the same as those without it.
TEST(StartUp, MachineDetectionDecidesMouseAndDisplay) {
  struct Case {
    const char* machine;
    pc::host::ProgramMain main;
    bool mouse;
    int attr;  // of the menu text
  } cases[] = {
      {"mouse=yes", programs::zantrellMain, true, 0x1F},
      {"mouse=no", programs::zantrellMain, false, 0x1F},
      {"mouse=yes,dos=2.11", programs::zantrellMain, true, 0x1F},
      {"mouse=no,dos=2.11", programs::mirboltMain, false, 0x1F},
      {"display=mono", programs::zantrellMain, true, 0x07},
      {"adapter=mda,display=mono,mouse=no", programs::mirboltMain, false, 0x07},
      {"display=mono", programs::fenwireMain, true, 0x07},  // read from 0000:0410
  };
  for (const auto& c : cases) {
    HeadlessRun run;
    run.machine = c.machine;
    run.capture(1.0, "menu").key(2.0, "Esc");
    EXPECT_EQ(run.run(c.main), 0) << c.machine;
    const auto& s = run.shot("menu");
    EXPECT_EQ(s.contains("Press key or point and click mouse"), c.mouse) << c.machine;
    EXPECT_EQ(s.contains("Press a key"), !c.mouse) << c.machine;
    // Row 5, column 10 lies on the line of item A, so this is the colour of ordinary menu text.
    EXPECT_EQ(s.attrAt(5, 10), c.attr) << c.machine;
  }
}

}  // namespace
