// SPDX-License-Identifier: MIT
// The launcher as a person meets it on the headless host: a temporary folder with the menu
// file and documents as the current directory, keys and clicks, screens and exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "platform/errors.h"
#include "platform/pc.h"
#include "tests/support/headless_run.h"

namespace {

using support::HeadlessRun;

// The first line is the requirement; the five entries get the letters A to E. A to C name
// programs, whose number becomes the exit code, while D and E name documents that open in the
// pager.
const char* const kMenu =
    "DOS 3.0\r\n"
    "Chaotic systems,zantrell\r\n"
    "Time series,mirbolt\r\n"
    "Physics experiments,fenwire\r\n"
    "Read me,README.TXT\r\n"
    "Notes,  notes.txt\r\n";

// Each line carries its own number, so the first row of a captured page tells how far the pager
// has moved.
std::string numberedLines(int count, const std::string& prefix = "Line ") {
  std::string s;
  for (int i = 1; i <= count; ++i) s += prefix + std::to_string(i) + "\r\n";
  return s;
}

// A run with the package files in its folder.
struct Launch : HeadlessRun {
  // An empty string leaves that file unwritten, which is how tests get a missing menu or
  // README.TXT.
  explicit Launch(const std::string& menu = kMenu, const std::string& readme = numberedLines(30)) {
    if (!menu.empty()) dir.write("BRKDRVR.MNU", menu);
    if (!readme.empty()) dir.write("README.TXT", readme);
  }
  // Keys, clicks and captures are queued with their times beforehand; this call plays them against
  // the launcher and returns its exit code. Screens can be looked up afterwards.
  int go() { return run(launcher::runLauncher); }
};

// Mouse coordinates of a text cell (80-column text: 8 x 8 virtual pixels per cell).
int cellX(int column) { return (column - 1) * 8; }
// Row 25, the pager's status line, is at (25 - 1) * 8 = 192, the value that the pager tests use
// directly.
int cellY(int row) { return (row - 1) * 8; }

// The exit code is the number of the chosen entry, counted from 1, by whichever way it was chosen;
// 0 is kept for leaving without a choice.
TEST(LauncherExit, ChosenEntryNumberByLetterArrowsAndClick) {
  {
    Launch run;
    run.key(0.5, "Enter").key(1.0, "c");
    EXPECT_EQ(run.go(), 3);
  }
  {
    Launch run;
    // The highlight goes 1, 2, 3 and back to 2.
    run.key(0.5, "Enter").key(1.0, "Down").key(1.2, "Down").key(1.4, "Up").key(1.6, "Enter");
    EXPECT_EQ(run.go(), 2);
  }
  {
    Launch run;
    run.key(0.5, "Enter").key(1.0, "Up").key(1.2, "Up").key(1.4, "Up").key(1.6, "Enter");
    EXPECT_EQ(run.go(), 3);  // Up on entry 1 wraps to the last entry (5), then 4, 3
  }
  {
    Launch run;  // a click on the cell of entry B (row 8, from column 4)
    run.key(0.5, "Enter").mouse(1.0, cellX(10), cellY(8)).click(1.5);
    EXPECT_EQ(run.go(), 2);
  }
  {
    Launch run;  // the start screen's Enter label, then the menu's Enter label
    // Both clicks land on labels and act as the Enter key. The second therefore takes the entry
    // that Down has highlighted, 2, and not one under the mouse.
    run.mouse(0.5, cellX(12), cellY(22)).click(0.7).key(1.0, "Down");
    run.mouse(1.5, cellX(70), cellY(22)).click(1.7);
    EXPECT_EQ(run.go(), 2);
  }
}

// From the menu Esc leads back to the start screen, and a second Esc there ends the launcher with
// 0. The unknown letter before them must beep without leaving the menu.
TEST(LauncherMenu, ScreenCellsHighlightAndBeeps) {
  Launch run;
  // Turns on the record of sounds that is read from tones.txt after the run.
  run.tones = true;
  run.key(0.5, "Enter").capture(1.0, "menu").key(1.5, "Down").capture(2.0, "down");
  run.key(2.5, "z").key(3.0, "Esc").capture(3.5, "start").key(4.0, "Esc");
  EXPECT_EQ(run.go(), 0);
  const auto& menu = run.shot("menu");
  // row() gives a string indexed from 0, while charAt() and attrAt() count columns from 1. The
  // cell that starts in column 4 is therefore at index 3 here.
  EXPECT_EQ(menu.row(7).substr(0, 23), "  \xB3 A: Chaotic systems ");
  EXPECT_EQ(menu.row(10).substr(3, 12), " D: Read me ");
  EXPECT_EQ(menu.row(5).substr(2, 10), "\xDA\xC4 Menu \xC4\xC4");
  EXPECT_EQ(menu.charAt(5, 76), 0xBF);
  EXPECT_EQ(menu.charAt(21, 3), 0xC0);
  // The literal is split after \x1B because the E of "Enter" is a hex digit and would be taken
  // into the escape.
  EXPECT_EQ(menu.trimmedRow(22),
            "   Press  A-E  or press  \x19  or  \x18  to select an option, then press  \x1B"
            "Enter");
  EXPECT_EQ(menu.trimmedRow(24), "   Press  Esc  to quit");
  // "Chaotic systems" has 15 characters, so with the 5 around it the cell covers columns 4 to 23.
  EXPECT_EQ(menu.attrAt(7, 4), 0x71);   // entry A in inverse: blue on light grey
  EXPECT_EQ(menu.attrAt(7, 23), 0x71);  // ... over its whole cell (width 20)
  EXPECT_EQ(menu.attrAt(7, 24), 0x1F);
  EXPECT_EQ(menu.attrAt(8, 4), 0x1F);
  const auto& down = run.shot("down");
  EXPECT_EQ(down.attrAt(7, 4), 0x1F);
  EXPECT_EQ(down.attrAt(8, 4), 0x71);
  // Moving the highlight changes the colours of the old cell but leaves its text alone.
  EXPECT_EQ(down.row(7).substr(0, 23), "  \xB3 A: Chaotic systems ");
  EXPECT_TRUE(run.shot("start").contains("to run program."));
  // "z" lies beyond the last entry: the warning sound, 1000 Hz then 750 Hz.
  EXPECT_NE(run.dir.read("tones.txt").find(" 1000 "), std::string::npos);
  EXPECT_NE(run.dir.read("tones.txt").find(" 750 "), std::string::npos);
}

TEST(LauncherMenu, SecondColumnAndLeftRight) {
  // An empty requirement line keeps the capability check out of the way.
  std::string menu = "\r\n";
  for (int i = 1; i <= 20; ++i) menu += "Program " + std::to_string(i) + ",p\r\n";
  Launch run(menu);
  // Right goes from entry 1 to 14. The second Right would need entry 27 and is refused, so Left
  // returns to 1, which Enter then chooses. Had the highlight wrapped or moved on, the exit code
  // would differ.
  run.key(0.5, "Enter").key(1.0, "Right").capture(1.5, "right").key(2.0, "Right");
  run.key(2.5, "Left").key(3.0, "Enter");
  EXPECT_EQ(run.go(), 1);
  const auto& s = run.shot("right");
  EXPECT_EQ(s.row(7).substr(42, 14), " N: Program 14");
  EXPECT_EQ(s.attrAt(7, 43), 0x71);
  // Entry 20 is the seventh of the second column: row 7 + 6 = 13, letter T. The key help takes its
  // last letter from the same count.
  EXPECT_EQ(s.row(13).substr(42, 14), " T: Program 20");
  EXPECT_EQ(s.row(22).substr(9, 5), " A-T ");
}

TEST(LauncherStart, StartScreenTextKeyHelpAndRightButton) {
  std::string readme = numberedLines(3);
  // With the start screen's margin of two blanks, 78 characters fill the 80 columns exactly. The
  // cursor then wraps by itself, and the line end adds the empty row.
  readme += std::string(78, 'x') + "\r\n" + "after\r\n";
  Launch run(kMenu, readme);
  // The right button does what Esc does, so outside kiosk mode it ends the launcher with 0.
  run.capture(0.5, "start").click(1.0, "right");
  EXPECT_EQ(run.go(), 0);
  const auto& s = run.shot("start");
  EXPECT_EQ(s.row(2).substr(44, 9), "BRAKEMOOR");
  EXPECT_EQ(s.attrAt(2, 45), 0x1A);
  EXPECT_EQ(s.charAt(3, 43), 0xDB);
  EXPECT_EQ(s.charAt(3, 76), 0xDB);
  EXPECT_EQ(s.attrAt(3, 43), 0x14);
  EXPECT_EQ(s.trimmedRow(5), "  Line 1");
  EXPECT_EQ(s.trimmedRow(8), "  " + std::string(78, 'x'));
  EXPECT_EQ(s.trimmedRow(9), "");  // the 80-character row is followed by an empty row
  EXPECT_EQ(s.trimmedRow(10), "  after");
  EXPECT_EQ(s.trimmedRow(22),
            "    Press  \x1B"
            "Enter  to run program.       Press  Esc  to exit.");
  EXPECT_EQ(s.attrAt(22, 11), 0x71);
  EXPECT_EQ(s.trimmedRow(24),
            "    Press  F1  to view documentation.    Press  F2  to print documentation.");
}

TEST(LauncherStart, LongLinesNeverScrollTheTitleOrAPageAway) {
  // Each line has over 150 characters and needs more than one row, so a count of lines alone would
  // overrun the space. The title in row 2 and the first document line show whether anything
  // scrolled.
  std::string readme;
  for (int i = 1; i <= 40; ++i)
    readme += "Long " + std::to_string(i) + std::string(150, '-') + "\r\n";
  Launch run(kMenu, readme);
  run.capture(0.5, "start").key(1.0, "F1").capture(1.5, "page").key(2.0, "Esc").key(2.5, "Esc");
  EXPECT_EQ(run.go(), 0);
  const auto& start = run.shot("start");
  EXPECT_EQ(start.row(2).substr(44, 9), "BRAKEMOOR");
  EXPECT_EQ(start.row(5).substr(0, 8), "  Long 1");
  EXPECT_TRUE(start.contains("Press  F1  to view documentation."));
  const auto& page = run.shot("page");
  EXPECT_EQ(page.row(1).substr(0, 10), "    Long 1");
  EXPECT_EQ(page.row(25).substr(0, 10), "-- More --");
}

// The launcher switches Num Lock off while it runs and puts the former state back on a normal
// exit. The state is set to on first so that both changes can be seen.
TEST(LauncherStart, EscQuitsAndRestoresNumLock) {
  Launch run;
  run.machine = "numlock=on";
  bool clearedWhileRunning = true;
  // The callback runs inside the session, at a moment when the menu is open. It is queued before
  // the key for 0.5 s: the times decide the order, not the calls.
  run.at(1.0, [&](pc::Pc& p) { clearedWhileRunning = !p.keyboard().numLock(); });
  run.key(0.5, "Enter").key(1.5, "Esc").capture(2.0, "start").key(2.5, "Esc");
  EXPECT_EQ(run.go(), 0);
  EXPECT_TRUE(clearedWhileRunning);
  EXPECT_TRUE(run.pc().keyboard().numLock());
  EXPECT_TRUE(run.shot("start").contains("to run program."));
  const auto end = run.screen();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(end.trimmedRow(row), "") << row;
  EXPECT_EQ(end.attrAt(1, 1), 0x17);  // grey on the blue background
}

// In kiosk mode no visitor's key ends the launcher: Esc and the right button bring the start
// screen back, from the menu too; only the operator's Ctrl+Home, then Esc within half a
// second, ends it with 0 (Ctrl+Home with another key or a late Esc does nothing).
TEST(LauncherStart, AKiosksStartScreenComesBackAfterEscAndOnlyTheOperatorsKeyEndsIt) {
  Launch run;
  run.kiosk = true;
  run.until = 60;
  run.key(0.5, "Esc").capture(1.0, "after Esc").click(1.5, "right");
  run.key(2.0, "Enter").key(2.5, "Esc").key(3.0, "Esc");
  // Any key between Ctrl+Home and Esc cancels the sequence, so this Esc is a visitor's again.
  run.key(3.5, "Ctrl+Home").key(3.6, "x").key(4.0, "Esc");
  // Here 0.7 s pass before Esc, more than the half second allowed; the pair below takes 0.2 s.
  run.key(5.0, "Ctrl+Home").key(5.7, "Esc").capture(6.5, "late Esc");
  run.key(7.0, "Ctrl+Home").key(7.2, "Esc");
  EXPECT_EQ(run.go(), 0);
  // An earlier Esc that ended the run would give 0 as well, so the exit code alone proves little.
  // The end time shows that the Esc at 7.2 s was the one.
  EXPECT_GT(run.endSeconds(), 7.2);
  EXPECT_LT(run.endSeconds(), 8.0);
  EXPECT_TRUE(run.shot("after Esc").contains("to run program."));
  EXPECT_TRUE(run.shot("late Esc").contains("to run program."));
  EXPECT_EQ(run.screen().trimmedRow(22), "");  // the exit sequence cleared the screen

  Launch plain;  // without kiosk mode Ctrl+Home is any other key, and Esc ends it
  plain.key(0.5, "Ctrl+Home").key(0.6, "Esc");
  EXPECT_EQ(plain.go(), 0);
  EXPECT_LT(plain.endSeconds(), 1.0);
}

TEST(LauncherStart, ArgumentROpensTheMenuAtOnce) {
  // Leading blanks and case do not matter, but "R " further down fails to match: a trailing blank
  // is not removed.
  for (const char* tail : {"R", "r", "   r"}) {
    Launch run("DOS 9.0\r\nA,a\r\nB,b\r\n");  // a failing requirement: R skips the check
    run.tail = tail;
    // No key comes before the capture, so the menu must have opened without passing the start
    // screen.
    run.capture(0.5, "menu").key(1.0, "b");
    EXPECT_EQ(run.go(), 2) << tail;
    EXPECT_TRUE(run.shot("menu").contains(" Menu ")) << tail;
  }
  Launch run;
  run.tail = "R ";  // no exact match: the start screen
  run.capture(0.5, "start").key(1.0, "Esc");
  EXPECT_EQ(run.go(), 0);
  EXPECT_TRUE(run.shot("start").contains("to run program."));
}

// With no entries there is nothing to choose from, and with a single program there is no need to:
// Enter on the start screen ends the launcher with 1 without showing a menu. The empty string
// leaves BRKDRVR.MNU out of the folder altogether.
TEST(LauncherStart, EmptyMissingOrOneEntryMenuEndsWithOne) {
  for (const char* menu : {"", "\r\n", "VGA\r\n", "VGA\r\nOnly,prog\r\n"}) {
    Launch run(menu);
    run.key(0.5, "Enter");
    EXPECT_EQ(run.go(), 1) << menu;
  }
}

TEST(LauncherStart, OtherKeysAndClicksElsewhereBeep) {
  Launch run;
  run.tones = true;
  // The key x and the click in the top left corner, outside the labels, are refused; Esc is not.
  // That makes two beeps.
  run.key(0.5, "x").mouse(1.0, 0, 0).click(1.2).key(2.0, "Esc");
  EXPECT_EQ(run.go(), 0);
  const std::string tones = run.dir.read("tones.txt");
  std::size_t beeps = 0;
  // The warning is 1000 Hz followed by 750 Hz, so counting one of the two tones counts each
  // warning once.
  for (auto p = tones.find(" 1000 "); p != std::string::npos; p = tones.find(" 1000 ", p + 1))
    ++beeps;
  EXPECT_EQ(beeps, 2u);
}

// ---- the capability table ---------------------------------------------------------------------

struct TableCase {
  const char* line;
  const char* machine;
  // Screen rows that must carry an arrow. Rows 13 to 18 are DOS, memory, adapter, coprocessor,
  // mouse and printer, in that order.
  std::vector<int> arrowRows;
};

// The second case names no printer in its machine settings and still expects an arrow in row 18:
// the headless machine has none unless it is given one.
TEST(CapabilityTable, OneArrowPerFailingRow) {
  const TableCase cases[] = {
      {"DOS 3.31", "dos=3.30", {13}},
      {"640K VGA MOUSE PRINTER", "adapter=ega,memory=512,mouse=no", {14, 15, 17, 18}},
      {"MCGA", "adapter=ega", {15}},
      {"COPROC", "coprocessor=no", {16}},
  };
  for (const auto& c : cases) {
    Launch run(std::string(c.line) + "\r\nA,a\r\nB,b\r\n");
    run.machine = c.machine;
    run.key(0.5, "Enter").capture(2.0, "table").key(2.5, "Esc");
    EXPECT_EQ(run.go(), 0) << c.line;
    const auto& s = run.shot("table");
    // All six rows are checked both ways, so an arrow beside a requirement that is met fails the
    // test too.
    for (int row = 13; row <= 18; ++row) {
      const bool arrow =
          std::find(c.arrowRows.begin(), c.arrowRows.end(), row) != c.arrowRows.end();
      EXPECT_EQ(s.row(row).substr(10, 3) == "-->", arrow) << c.line << " row " << row;
      if (arrow) {
        EXPECT_EQ(s.attrAt(row, 11), 0x9F) << c.line;  // blinking bright white
      }
    }
    EXPECT_TRUE(s.contains("Press  F1  to view documentation.")) << c.line;
  }
}

// Columns 15 to 64 of a table row: the label from column 15, the current value from column
// 43 and the required one from column 57, each after a blank.
std::string tableRow(const std::string& label, const std::string& current,
                     const std::string& required) {
  std::string row = label;
  // The label is padded to 28 characters, columns 15 to 42. The added blank then falls in column
  // 43 and the value starts in column 44; the padding to 42 does the same for the required value.
  row.resize(28, ' ');
  row += " " + current;
  row.resize(42, ' ');
  row += " " + required;
  row.resize(50, ' ');
  return row;
}

TEST(CapabilityTable, LayoutAndValues) {
  Launch run("DOS 3.31 640K VGA MOUSE PRINTER\r\nA,a\r\nB,b\r\n");
  run.machine = "dos=3.30,adapter=ega,memory=639,mouse=no,coprocessor=no";
  // Enter on the table runs the check again. The machine has not changed, so the same table must
  // come back.
  run.key(0.5, "Enter").capture(2.0, "table").key(2.5, "Enter").capture(4.0, "again");
  run.key(4.5, "Esc");
  EXPECT_EQ(run.go(), 0);
  const auto& s = run.shot("table");
  EXPECT_EQ(s.row(5).substr(2, 76), "\xDA" + std::string(74, '\xC4') + "\xBF");
  EXPECT_EQ(s.charAt(12, 3), 0xB3);
  EXPECT_EQ(s.charAt(12, 78), 0xB3);
  EXPECT_EQ(s.row(20).substr(2, 76), "\xC0" + std::string(74, '\xC4') + "\xD9");
  // find() gives row and column, both counted from 1.
  EXPECT_EQ(s.find("This program requires more capability than exists in your computer."),
            std::make_pair(7, 8));
  EXPECT_EQ(s.find("Check the table below to determine what corrections are needed."),
            std::make_pair(8, 10));
  EXPECT_EQ(s.row(11).substr(41, 22), "Current       Required");
  EXPECT_EQ(s.row(13).substr(10, 50), "--> DOS Version                  3.3           3.3");
  EXPECT_EQ(s.row(14).substr(14, 50), tableRow("Total Memory", "640K", "640K"));
  EXPECT_EQ(s.row(15).substr(14, 50), tableRow("Graphics Adapter", "EGA", "VGA"));
  // The line does not ask for a coprocessor, so "No" against "No" is a row that passes.
  EXPECT_EQ(s.row(16).substr(14, 50), tableRow("Math Coprocessor", "No", "No"));
  EXPECT_EQ(s.row(17).substr(14, 50), tableRow("Mouse", "No", "Yes"));
  EXPECT_EQ(s.row(18).substr(14, 50), tableRow("Printer", "No", "Yes"));
  EXPECT_EQ(s.attrAt(7, 8), 0x1C);  // light red on blue
  EXPECT_EQ(s.attrAt(4, 1), 0x1F);
  EXPECT_EQ(s.charAt(13, 11), '-');  // DOS 3.31 rounds to 3.3 on screen but fails
  EXPECT_NE(s.charAt(14, 11), '-');  // 640K against 639 KB (detected as 640) passes
  EXPECT_EQ(run.shot("again").rows, s.rows);
}

// The requirement is a minimum: EGA passes HERC, and a VGA machine passes MCGA. The menus have two
// entries because a single program would end the launcher with 1 before a menu appeared.
TEST(CapabilityTable, PassingLinesOpenTheMenu) {
  for (const char* line : {"", "DOS 3.3 640K EGA MOUSE", "HERC", "MCGA"}) {
    Launch run(std::string(line) + "\r\nA,a\r\nB,b\r\n");
    run.machine = std::string(line) == "MCGA" ? "adapter=vga" : "dos=3.30,adapter=ega";
    run.key(0.5, "Enter").capture(1.0, "menu").key(1.5, "a");
    EXPECT_EQ(run.go(), 1) << line;
    EXPECT_TRUE(run.shot("menu").contains(" Menu ")) << line;
  }
}

TEST(Detection, AdaptersAndMouseOfProfiles) {
  struct Case {
    const char* machine;
    const char* adapter;
    int background;
  } cases[] = {
      {"adapter=vga", "VGA", 1},
      {"adapter=ega", "EGA", 1},
      {"adapter=mcga", "MCGA", 1},
      {"adapter=cga", "CGA", 1},
      {"adapter=hercules,display=mono", "Hercules", 0},
      {"adapter=mda,display=mono", "MDA", 0},
      {"adapter=vga,display=mono", "VGA", 0},
  };
  for (const auto& c : cases) {
    // 9999K is more than these machines have, so the table appears even where the adapter is good
    // enough.
    Launch run("VGA COPROC MOUSE PRINT 9999K\r\nA,a\r\nB,b\r\n");
    run.machine = std::string(c.machine) + ",mouse=no,coprocessor=no";
    run.key(0.5, "Enter").capture(2.0, "table").key(2.5, "Esc");
    EXPECT_EQ(run.go(), 0) << c.machine;
    const auto& s = run.shot("table");
    // The comparison ends with the last letter of the adapter's name: 28 columns of label, one
    // blank, then the name.
    EXPECT_EQ(s.row(15).substr(14, 50).substr(0, 29 + std::string(c.adapter).size()),
              tableRow("Graphics Adapter", c.adapter, "VGA")
                  .substr(0, 29 + std::string(c.adapter).size()))
        << c.machine;
    EXPECT_EQ(s.row(17).substr(42, 3), " No") << c.machine;
    // The background is the high part of the attribute: 1 gives 0x1F, white on blue, and 0 gives
    // 0x0F, white on black. A monochrome display gets black even with a VGA adapter.
    EXPECT_EQ(s.attrAt(4, 1), 0x0F | (c.background << 4)) << c.machine;
    EXPECT_EQ(s.info.mode, 0) << c.machine;
  }
}

// ---- documents ---------------------------------------------------------------------------------

TEST(Pager, ThirtyLineDocumentPages) {
  Launch run;
  run.tones = true;
  run.key(0.5, "F1").capture(1.0, "first").key(1.5, "Enter").capture(2.0, "second");
  // Each page is drawn on the hidden text page, then shown: the pages take turns.
  std::vector<int> visible;
  for (double t : {1.0, 2.0})
    run.at(t, [&](pc::Pc& p) { visible.push_back(p.video().visualPage()); });
  run.key(2.5, "Enter").capture(3.0, "back");
  // End puts the last line in row 23, so 30 lines start at 30 - 23 + 1 = 8. Down has nowhere to go
  // from there and must beep and leave the screen as it is.
  run.key(3.5, "F1").key(4.0, "End").capture(4.5, "end").key(5.0, "Down").capture(5.5, "refused");
  run.key(6.0, "Home").key(6.5, "PgDn").capture(7.0, "pgdn").key(7.5, "PgUp").capture(8.0, "pgup");
  run.key(8.5, "Left").key(9.0, "Esc").key(9.5, "Esc");
  EXPECT_EQ(run.go(), 0);
  EXPECT_EQ(visible, (std::vector<int>{1, 0}));
  const auto& first = run.shot("first");
  EXPECT_EQ(first.trimmedRow(1), "    Line 1");
  EXPECT_EQ(first.trimmedRow(23), "    Line 23");
  EXPECT_EQ(first.trimmedRow(24), "");
  std::string status(80, ' ');
  // The labels start where the pager's click map has them: Home in column 16 is pixel 120. If one
  // moves, the other has to move with it.
  for (const auto& [column, text] : std::vector<std::pair<int, std::string>>{{1, "-- More --"},
                                                                             {16, " Home "},
                                                                             {26, " PgUp "},
                                                                             {36, " \x18 "},
                                                                             {43, " \x19 "},
                                                                             {50, " PgDn "},
                                                                             {60, " End "},
                                                                             {70, " Esc: Exit "}})
    status.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  EXPECT_EQ(first.row(25), status);
  EXPECT_EQ(first.attrAt(25, 80), 0x71);
  EXPECT_EQ(first.attrAt(25, 1), 0x71);
  EXPECT_EQ(first.attrAt(1, 5), 0x1F);
  EXPECT_FALSE(first.cursorVisible);
  const auto& second = run.shot("second");
  EXPECT_EQ(second.trimmedRow(1), "    Line 23");
  EXPECT_EQ(second.trimmedRow(8), "    Line 30");
  EXPECT_EQ(second.trimmedRow(9), "");
  EXPECT_EQ(second.row(25).substr(0, 10), "-- End -- ");
  EXPECT_TRUE(run.shot("back").contains("to run program."));
  EXPECT_EQ(run.shot("end").trimmedRow(1), "    Line 8");
  EXPECT_EQ(run.shot("end").trimmedRow(23), "    Line 30");
  EXPECT_EQ(run.shot("refused").rows, run.shot("end").rows);
  EXPECT_EQ(run.shot("pgdn").trimmedRow(1), "    Line 23");
  EXPECT_EQ(run.shot("pgup").trimmedRow(1), "    Line 1");
  EXPECT_NE(run.dir.read("tones.txt").find(" 1000 "), std::string::npos);  // Down refused
}

TEST(Pager, MovingKeysAndClicksOnTheStatusLine) {
  Launch run(kMenu, numberedLines(60));
  run.key(0.5, "F1").key(1.0, "Down").capture(1.5, "down").key(2.0, "Up").key(2.1, "Up");
  run.capture(2.5, "top").key(3.0, "F5").capture(3.5, "f5").key(4.0, "a").capture(4.5, "letter");
  run.mouse(5.0, 120, 192).click(5.2).capture(5.5, "homeClick");
  // Pixel row 40 is text row 6, outside the status line. A click there turns the page as Enter
  // does.
  run.mouse(6.0, 100, 40).click(6.2).capture(6.5, "textClick");
  // Pixel 480 is column 61, inside End: 60 lines then start at 60 - 23 + 1 = 38.
  run.mouse(7.0, 480, 192).click(7.2).capture(7.5, "endClick");
  run.mouse(8.0, 560, 192).click(8.2).capture(8.5, "esc").key(9.0, "Esc");
  EXPECT_EQ(run.go(), 0);
  EXPECT_EQ(run.shot("down").trimmedRow(1), "    Line 2");
  EXPECT_EQ(run.shot("top").trimmedRow(1), "    Line 1");
  EXPECT_EQ(run.shot("f5").trimmedRow(1), "    Line 23");  // F-keys act as Enter
  EXPECT_EQ(run.shot("letter").trimmedRow(1), "    Line 45");
  EXPECT_EQ(run.shot("endClick").trimmedRow(1), "    Line 38");
  EXPECT_EQ(run.shot("homeClick").trimmedRow(1), "    Line 1");
  EXPECT_EQ(run.shot("textClick").trimmedRow(1), "    Line 23");
  EXPECT_TRUE(run.shot("esc").contains("to run program."));
}

TEST(Pager, ShortDocumentsAndTheTwentyFourLineCase) {
  {
    Launch run(kMenu, numberedLines(23));
    // 23 lines fit on one page, so the status line offers Esc alone and any other key, Down here,
    // leaves the pager too.
    run.key(0.5, "F1").capture(1.0, "page").key(1.5, "Down").capture(2.0, "left");
    run.key(2.5, "Esc");
    EXPECT_EQ(run.go(), 0);
    const auto& page = run.shot("page");
    EXPECT_EQ(page.trimmedRow(23), "    Line 23");
    EXPECT_EQ(page.trimmedRow(25), "   Esc: Exit");
    EXPECT_TRUE(run.shot("left").contains("to run program."));
  }
  {
    Launch run(kMenu, numberedLines(24));
    run.key(0.5, "F1").capture(1.0, "page").key(1.5, "Enter").capture(2.0, "next");
    run.key(2.5, "Home").key(2.7, "End").capture(3.0, "end").key(3.5, "Esc").key(4.0, "Esc");
    EXPECT_EQ(run.go(), 0);
    EXPECT_EQ(run.shot("page").row(25).substr(0, 10), "-- More --");
    EXPECT_EQ(run.shot("next").trimmedRow(2), "    Line 24");
    EXPECT_EQ(run.shot("end").trimmedRow(1), "    Line 2");
    EXPECT_EQ(run.shot("end").trimmedRow(23), "    Line 24");
  }
}

TEST(Pager, LongLinesTakeTwoRows) {
  // The margin is 4 columns, so 76 characters are the most that fit beside it. They fill the row,
  // the cursor wraps, and the line end leaves an empty row. With 77 the margin is dropped and the
  // text starts in column 1, and the line still counts as two rows.
  const std::string readme = std::string(76, 'a') + "\r\n" + std::string(77, 'b') + "\r\n" +
                             std::string(80, 'c') + "\r\nend\r\n";
  Launch run(kMenu, readme);
  run.key(0.5, "F1").capture(1.0, "page").key(1.5, "Esc").key(2.0, "Esc");
  EXPECT_EQ(run.go(), 0);
  const auto& s = run.shot("page");
  EXPECT_EQ(s.trimmedRow(1), "    " + std::string(76, 'a'));
  EXPECT_EQ(s.trimmedRow(2), "");
  EXPECT_EQ(s.trimmedRow(3), std::string(77, 'b'));
  EXPECT_EQ(s.trimmedRow(4), "");
  EXPECT_EQ(s.trimmedRow(5), std::string(80, 'c'));
  EXPECT_EQ(s.trimmedRow(6), "    end");
  EXPECT_EQ(s.trimmedRow(25), "   Esc: Exit");  // the page pushed down, not scrolled
}

TEST(Pager, MonochromeDrawsOnThePageInView) {
  Launch run;
  // An MDA has a single text page, so there is no hidden one to draw on and the page must appear
  // where it is being viewed. The status line has attribute 0x0F here instead of the inverse 0x71.
  run.machine = "adapter=mda,display=mono";
  run.key(0.5, "F1").capture(1.0, "page").key(1.5, "Esc").key(2.0, "Esc");
  EXPECT_EQ(run.go(), 0);
  EXPECT_EQ(run.shot("page").trimmedRow(1), "    Line 1");
  EXPECT_EQ(run.shot("page").attrAt(25, 1), 0x0F);
}

TEST(Documents, MenuDocumentEntriesLoadOnceAndReturnToTheMenu) {
  Launch run;
  run.dir.write("notes.txt", "Note one\r\n");
  run.key(0.5, "Enter").key(1.0, "e").capture(1.5, "notes");
  // The file changes on disk while its first text is on the screen. Opening the entry again must
  // show the text that was loaded the first time.
  run.at(1.8, [&](pc::Pc&) { run.dir.write("notes.txt", "Changed\r\n"); });
  run.key(2.0, "Esc").key(2.5, "Down").capture(3.0, "menu").key(3.2, "e").capture(3.5, "again");
  // D opens README.TXT through the menu this time, and B then proves that the menu still takes a
  // choice after three documents.
  run.key(4.0, "Esc").key(4.5, "d").capture(5.0, "readme").key(5.5, "Esc").key(6.0, "b");
  EXPECT_EQ(run.go(), 2);
  EXPECT_EQ(run.shot("notes").trimmedRow(1), "    Note one");
  EXPECT_EQ(run.shot("menu").attrAt(8, 4), 0x71);  // the menu again, A highlighted, then Down
  EXPECT_EQ(run.shot("again").trimmedRow(1), "    Note one");  // not read again
  EXPECT_EQ(run.shot("readme").trimmedRow(1), "    Line 1");
}

TEST(Documents, MissingDocumentsShowTheMessage) {
  // The second argument is empty, so README.TXT is missing as well as the document of entry B.
  Launch run("\r\nA,a\r\nGone,gone.txt\r\n", "");
  run.capture(2.0, "start").key(3.0, "Enter").key(3.2, "b").capture(4.0, "message");
  // By 6.5 s the message is gone and the menu is back without a key. One Esc then leads to the
  // start screen and the next ends the launcher.
  run.capture(6.5, "empty").key(7.0, "Esc").key(7.5, "Esc");
  EXPECT_EQ(run.go(), 0);
  EXPECT_EQ(run.shot("start").row(21).substr(26, 27), " README.TXT file not found ");
  // The mask keeps the foreground colour, 12 for light red, and leaves the background and blink
  // bits out of the check.
  EXPECT_EQ(run.shot("start").attrAt(21, 28) & 0x0F, 12);
  EXPECT_EQ(run.shot("message").row(21).substr(26, 25), " GONE.TXT file not found ");
  EXPECT_TRUE(run.shot("empty").contains(" Menu "));  // the empty pager returned at once
}

// A single entry that is a document opens straight from Enter, without a menu. Unlike a single
// program it does not end the launcher, so Esc comes back to the start screen.
TEST(Documents, OneDocumentMenuReturnsToTheStartScreen) {
  Launch run("\r\nRead me,readme.txt\r\n");
  run.key(0.5, "Enter").capture(1.0, "doc").key(1.5, "Esc").capture(2.0, "start");
  run.key(2.5, "Esc");
  EXPECT_EQ(run.go(), 0);
  EXPECT_EQ(run.shot("doc").trimmedRow(1), "    Line 1");
  EXPECT_TRUE(run.shot("start").contains("to run program."));
}

// ---- printing ----------------------------------------------------------------------------------

TEST(Printing, ReadmeGoesToThePrinterWithReplacements) {
  // The vertical and horizontal line characters have plain replacements, | and -, while the
  // corners and the byte 0x84 become blanks. The text keeps its length, so the columns still line
  // up on paper.
  const std::string readme = "Box \xB3 line \xC4\xC4 other \xDA\xC9 and \x84\r\n" +
                             std::string(85, 'w') + "\r\n" + std::string(80, 'e') + "\r\nlast";
  Launch run(kMenu, readme);
  // Naming a path as the printer sends its output to a file in the run's own folder.
  run.machine = "printer=" + (run.dir / "printer.out").string();
  run.key(0.5, "F2").capture(1.0, "printing").key(2.0, "Esc");
  EXPECT_EQ(run.go(), 0);
  // Output starts with an empty line. The 85 characters are broken after 80, and a line of exactly
  // 80 is followed by an empty one, as on the screen. The last line gets the line end that it
  // lacks in the file.
  const std::string expected = "\r\nBox | line -- other    and  \r\n" + std::string(80, 'w') +
                               "\r\nwwwww\r\n" + std::string(80, 'e') + "\r\n\r\nlast\r\n";
  EXPECT_EQ(run.dir.read("printer.out"), expected);
  const auto& s = run.shot("printing");
  EXPECT_EQ(s.row(21).substr(28, 23), " Printing is Completed ");
}

TEST(Printing, MissingOrFailingPrinterIsReported) {
  // No printer at all, and a printer whose output cannot be written.
  for (const char* machine : {"printer=none", "printer=/nonexistent-folder/printer.out"}) {
    Launch run;
    run.machine = machine;
    run.key(0.5, "F2").capture(1.5, "report").key(2.0, "Esc");
    EXPECT_EQ(run.go(), 0) << machine;
    const auto& s = run.shot("report");
    EXPECT_EQ(s.row(21).substr(27, 25), " Printer not operational ") << machine;
    EXPECT_EQ(s.attrAt(21, 28), 0x9C) << machine;  // blinking light red on blue
  }
}

// ---- the internal-error screen -------------------------------------------------------------

TEST(InternalError, UnexpectedFailureShowsTheScreenAndWaitsForAKey) {
  Launch run;
  run.machine = "numlock=on";
  // The error is thrown inside the session, while the launcher waits on its start screen, so it
  // has to pass through the launcher's own handling. Its number, 61, appears in the message.
  run.at(1.0, [](pc::Pc&) { throw pc::DosError(61); });
  run.capture(1.5, "error").key(3.0, "Enter");
  EXPECT_EQ(run.go(), 0);
  // The screen stays until the key at 3.0 s; without that wait the run would end soon after 1.0 s.
  EXPECT_GE(run.endSeconds(), 3.0);
  const auto& s = run.shot("error");
  EXPECT_EQ(s.trimmedRow(1), "Internal error 61 at address 2");
  EXPECT_EQ(s.trimmedRow(2), "Please notify BRAKEMOOR");
  EXPECT_FALSE(run.pc().keyboard().numLock());  // the flags are not restored
  // The launcher waits for a key to arrive but leaves it in the keyboard buffer.
  EXPECT_EQ(run.pc().keysWaiting(), 1);         // the key was not read
}

}  // namespace
