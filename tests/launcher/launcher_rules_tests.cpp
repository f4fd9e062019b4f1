// SPDX-License-Identifier: MIT
// The launcher's pure rules: menu file and document reading, the requirement check against
// machines, and the click maps and movement keys of its screens.
#include <gtest/gtest.h>

#include <string>

#include "launcher/document.h"
#include "launcher/launcher.h"
#include "launcher/machine.h"
#include "launcher/menu_file.h"
#include "launcher/screen.h"
#include "launcher/text.h"

namespace {

using namespace launcher;

// The first line of a menu file is its requirement line, so entries start with the second; a file
// holding just "vga" has none.
TEST(MenuFile, EmptyOrRequirementOnlyFilesHaveNoEntries) {
  // The byte 0x1A (Ctrl+Z) ends the file, so the "A,b" after it is not read as an entry. That
  // literal is split because a hex escape swallows each hex digit that follows, and the A would
  // become part of it.
  for (const char* bytes : {"", "\x1A", "\r\n", "vga\r\n", "vga",
                            "vga\r\n\x1A"
                            "A,b\r\n"}) {
    const MenuTable t = parseMenuFile(bytes);
    EXPECT_EQ(t.entryCount, 0) << bytes;
  }
  EXPECT_EQ(parseMenuFile("").requirementLine, "");
  EXPECT_EQ(parseMenuFile("dos 3.0 mouse\r\n").requirementLine, "DOS 3.0 MOUSE");
}

// In each case the leading R is the requirement line and is not counted. "R\r\nA\r\nB\r\n"
// therefore gives 2 entries, and Ctrl+Z cuts "B\x1AC" down to the entry B.
TEST(MenuFile, LineEndsCtrlZAndTrailingEmptyLines) {
  struct Case {
    const char* bytes;
    int count;
    const char* lastName;
  } cases[] = {
      {"R\r\nA\r\nB", 2, "B"},
      {"R\r\nA\r\nB\r\n", 2, "B"},
      {"R\r\nA\r\nB\r\n\r\n", 2, "B"},     // one trailing empty line is no entry
      {"R\r\nA\r\nB\r\n\r\n\r\n", 3, ""},  // a second one is
      {"R\rA\rB\r", 2, "B"},               // CR alone ends a line
      {"R\r\nA\nB\r\n", 1, "A\nB"},        // LF alone does not
      {"R\r\nA\r\nB\x1A"
       "C\r\nD\r\n",
       2, "B"},
      {"R\r\nA,x\r\n,y.txt", 1, "A"},  // a last line with an empty name is dropped
      {"R\r\n\r\nB\r\n", 2, "B"},      // an empty line inside is an entry
  };
  for (const auto& c : cases) {
    const MenuTable t = parseMenuFile(c.bytes);
    ASSERT_EQ(t.entryCount, c.count) << c.bytes;
    // entry() counts from 1, so the entry count is also the number of the last entry.
    EXPECT_EQ(t.entry(t.entryCount).entryName, c.lastName) << c.bytes;
  }
  const MenuTable t = parseMenuFile("R\r\nA\r\n\r\n\r\n");
  // The empty entry still has the 5 columns that surround a name, so its width is 0 + 5.
  EXPECT_EQ(t.entry(2).entryWidth, 5);
}

// Blanks are dropped only between the comma and the target. Those before the comma stay in the
// name ("Pendulum ") and those at the end stay in the target. Later commas belong to the target,
// and "notes.txt , x" still counts as a document, so the extension need not stand at the end; its
// case does not matter either.
TEST(MenuFile, EntriesSplitAtTheFirstComma) {
  struct Case {
    const char* line;
    const char* name;
    const char* target;
    bool document;
  } cases[] = {
      {"Notes,  notes.txt", "Notes", "notes.txt", true},
      {"Pendulum ,ZANTRELL.EXE ", "Pendulum ", "ZANTRELL.EXE ", false},
      {"No comma here", "No comma here", "", false},
      {"Name,  notes.txt , x", "Name", "notes.txt , x", true},
      {"Blank,   ", "Blank", "", false},
      {"Manual,guide.Doc", "Manual", "guide.Doc", true},
      {"\xB3 Box \xB3,run", "\xB3 Box \xB3", "run", false},
  };
  for (const auto& c : cases) {
    const MenuEntry e = parseMenuEntry(c.line);
    EXPECT_EQ(e.entryName, c.name) << c.line;
    EXPECT_EQ(e.entryTarget, c.target) << c.line;
    // A menu cell shows a blank, the letter, a colon, a blank, the name and a closing blank.
    // "Notes" with 5 characters thus takes 10 columns.
    EXPECT_EQ(e.entryWidth, static_cast<int>(std::string(c.name).size()) + 5) << c.line;
    EXPECT_EQ(isDocumentTarget(e.entryTarget), c.document) << c.line;
  }
}

// Entries are chosen by one letter, A to Z, so the table stops at 26. The other 14 lines are
// dropped without an error, and asking for entry 27 throws.
TEST(MenuFile, KeepsOnlyTwentySixEntries) {
  std::string bytes = "REQ\r\n";
  for (int i = 1; i <= 40; ++i) bytes += "Entry " + std::to_string(i) + ",prog\r\n";
  const MenuTable t = parseMenuFile(bytes);
  EXPECT_EQ(t.entryCount, 26);
  EXPECT_EQ(t.entry(26).entryName, "Entry 26");
  EXPECT_THROW((void)t.entry(27), std::out_of_range);
}

TEST(Text, UpperCasingMapsLettersAndSevenCodePageLetters) {
  // The distance between a small letter and its capital varies above 0x7F (0x84 to 0x8E, but 0x87
  // to 0x80), so no fixed offset will do. The last two bytes, 0x85 and 0x91, come back unchanged.
  EXPECT_EQ(upperCase("az AZ 09 \x84\x94\x81\x82\xA4\x86\x87\x85\x91"),
            "AZ AZ 09 \x8E\x99\x9A\x90\xA5\x8F\x80\x85\x91");
}

TEST(Document, LinesAreCappedAndBlankBeyondTheCount) {
  std::string bytes;
  for (int i = 1; i <= 5005; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  const DocumentBuffer d = parseDocument(bytes);
  EXPECT_EQ(d.lineCount(), kMaxDocumentLines);
  EXPECT_EQ(d.line(4998), "line 4998");
  EXPECT_EQ(d.line(4999), "");
  EXPECT_EQ(d.line(0), "");
  EXPECT_EQ(parseDocument("").lineCount(), 0);
  EXPECT_EQ(parseDocument("a\r\n\r\nb").lineCount(), 3);
}

// The position q counts from 1, and one before the start reads from the start. Leading white space
// is skipped, reading ends at the first character that cannot continue the number, and no digits
// give 0. So "10.0" from position 2 is 0, "1E3" is 1 because exponents are not read, and "- 3" is
// 0 because the sign must touch its digit.
TEST(Requirements, NumberAtPosition) {
  struct Case {
    const char* line;
    long long q;
    double value;
  } cases[] = {
      {"DOS 3.31", 4, 3.31}, {"3.1", 1, 3.1}, {"10.0", 2, 0}, {".5", 0, 0.5},
      {"  -2.5X", 1, -2.5},  {"\t\n7", 1, 7}, {"abc", 1, 0},  {"5", 2, 0},
      {"1E3", 1, 1},         {"- 3", 1, 0},   {"12.", 1, 12}, {"x", -5, 0},
      {"2.345", 1, 2.345},
  };
  // This comparison tolerates a few units in the last place; the EXPECT_EQ checks below tolerate
  // none.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(numberAt(c.line, c.q), c.value) << c.line;
  // The nearest double to the decimal text, exactly.
  EXPECT_EQ(numberAt("0.1234567890123456789", 1), 0.1234567890123456789);
  EXPECT_EQ(numberAt("6.22", 1), 6.22);
  EXPECT_EQ(numberAt("0.019", 1), 0.019);
}

// Versions are held as hundredths, 622 for DOS 6.22. The devices are present by default, so a
// machine lacks just what a test takes away.
MachineProfile machine(int dos, int memoryKB, AdapterClass adapter, bool coprocessor = true,
                       bool mouse = true, bool printer = true) {
  MachineProfile m;
  m.dosVersion = dos;
  m.memoryKB = memoryKB;
  m.adapterClass = adapter;
  // The name is derived from the class so that the two cannot disagree.
  m.adapterName = std::string(adapterClassName(adapter));
  m.hasCoprocessor = coprocessor;
  m.hasMouse = mouse;
  m.hasPrinter = printer;
  return m;
}

// An empty line still asks for DOS 2.00, 64 KB and MDA. The word DOS without a number asks for 0,
// not for that default, and a huge number is held at 1000000000. Memory takes at most three digits
// before the K, so "1024K" becomes 24. "MCGA" must not be taken for the CGA it contains.
TEST(Requirements, ParsedValues) {
  struct Case {
    const char* line;
    int dos, memory;
    AdapterClass adapter;
  } cases[] = {
      {"", 200, 64, AdapterClass::mda},
      {"DOS", 0, 64, AdapterClass::mda},
      {"DOS 3.31", 331, 64, AdapterClass::mda},
      {"NEEDS 3.1", 310, 64, AdapterClass::mda},
      {"10.0", 0, 64, AdapterClass::mda},
      {".5", 50, 64, AdapterClass::mda},
      {"1024K", 200, 24, AdapterClass::mda},
      {"64K", 200, 64, AdapterClass::mda},
      {" 64K", 200, 64, AdapterClass::mda},
      {"640K VGA MOUSE PRINTER", 200, 640, AdapterClass::vga},
      {"MCGA", 200, 64, AdapterClass::mcga},
      {"SVGA", 200, 64, AdapterClass::vga},
      {"HERC", 200, 64, AdapterClass::hercules},
      {"HGA CGA", 200, 64, AdapterClass::cga},
      {"EGA OR MCGA", 200, 64, AdapterClass::ega},
      {"DOS 99999999999999999999999", 1000000000, 64, AdapterClass::mda},
  };
  for (const auto& c : cases) {
    const Requirements r = parseRequirements(c.line);
    EXPECT_EQ(r.requiredDos, c.dos) << c.line;
    EXPECT_EQ(r.requiredMemoryKB, c.memory) << c.line;
    EXPECT_EQ(r.requiredAdapterClass, c.adapter) << c.line;
    EXPECT_EQ(r.requiredAdapterName, adapterClassName(c.adapter)) << c.line;
  }
  const Requirements r = parseRequirements("COPROC MOUSE PRINT");
  EXPECT_TRUE(r.needsCoprocessor && r.needsMouse && r.needsPrinter);
  EXPECT_FALSE(parseRequirements("VGA").needsMouse);
}

// The mask has one bit for each failed requirement, and 0 means that the machine will do. Adapters
// are not compared by equality: VGA satisfies MCGA but EGA does not, and a CGA machine passes HERC
// while a Hercules one fails CGA.
TEST(Requirements, LinesAgainstMachines) {
  const auto vga = machine(622, 640, AdapterClass::vga);
  const auto ega = machine(330, 640, AdapterClass::ega);
  const auto herc = machine(330, 640, AdapterClass::hercules);
  const auto cga = machine(200, 256, AdapterClass::cga, false, false, false);
  const auto mem639 = machine(622, 640, AdapterClass::vga);  // 639 KB is detected as 640
  struct Case {
    const char* line;
    const MachineProfile* m;
    int mask;
  } cases[] = {
      {"", &cga, 0},
      {"DOS 3.3", &ega, 0},
      {"DOS 3.31", &ega, failure::dos},
      {"640K", &mem639, 0},
      {"641K", &vga, 0},  // one KB of slack
      {"642K", &vga, failure::memory},
      {"EGA", &vga, 0},
      {"MCGA", &vga, 0},
      {"CGA", &vga, 0},
      {"HERC", &vga, 0},
      {"MCGA", &ega, failure::adapter},
      {"CGA", &herc, failure::adapter},
      {"HERC", &cga, 0},
      {"COPROC", &cga, failure::coprocessor},
      {"MOUSE", &cga, failure::mouse},
      {"PRINTER", &cga, failure::printer},
      {"DOS 3.0 512K VGA COPROC MOUSE PRINT", &cga,
       failure::dos | failure::memory | failure::adapter | failure::coprocessor | failure::mouse |
           failure::printer},
  };
  for (const auto& c : cases)
    EXPECT_EQ(failureMask(parseRequirements(c.line), *c.m), c.mask) << c.line;
}

// A click is turned into the key string that the label stands for, or an empty string outside the
// labels. Rows and columns count from 1 and both ends of a label belong to it: columns 9 to 18 are
// Enter, 8 and 19 are nothing. Scan codes 59 and 60 are F1 and F2.
TEST(ClickMaps, StartScreen) {
  struct Case {
    int row, column;
    std::string key;
  } cases[] = {
      {22, 8, ""},  {22, 9, pc::enterKey()},       {22, 18, pc::enterKey()},
      {22, 19, ""}, {22, 48, pc::escKey()},        {22, 52, pc::escKey()},
      {22, 53, ""}, {24, 9, pc::extendedKey(59)},  {24, 14, pc::extendedKey(59)},
      {24, 15, ""}, {24, 48, pc::extendedKey(60)}, {24, 51, pc::extendedKey(60)},
      {23, 10, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(startScreenClick(c.row, c.column), c.key) << c.row << "," << c.column;
}

// The left column holds 13 entries in rows 7 to 19, so entry 14 (N) starts the right column at row
// 7, column 43. "Entry14" has 7 characters, which makes its cell 12 wide and ends it at column 54.
TEST(ClickMaps, MenuCellsAndKeyHelp) {
  MenuTable t;
  t.entryCount = 15;
  for (int n = 1; n <= 15; ++n)
    t.entries[static_cast<std::size_t>(n - 1)] = parseMenuEntry("Entry" + std::to_string(n));
  // "Entry1" is 6 characters: cell width 11, columns 4 to 14.
  struct Case {
    int row, column;
    std::string key;
  } cases[] = {
      {7, 3, ""},
      {7, 4, "A"},
      {7, 14, "A"},
      {7, 15, ""},
      {19, 4, "M"},
      {20, 4, ""},
      {7, 43, "N"},
      {7, 54, "N"},
      {8, 43, "O"},
      {9, 43, ""},  // entries 14 and 15 only
      {22, 25, pc::extendedKey(80)},
      {22, 27, pc::extendedKey(80)},
      {22, 32, pc::extendedKey(72)},
      {22, 68, pc::enterKey()},
      {22, 75, pc::enterKey()},
      {22, 76, ""},
      {24, 10, pc::escKey()},
      {24, 14, pc::escKey()},
      {24, 15, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(menuClick(t, c.row, c.column), c.key) << c.row << "," << c.column;
  // Entries 4 to 15 are still in the array; the click map must go by the count, so row 10 no
  // longer gives D.
  t.entryCount = 3;
  EXPECT_EQ(menuClick(t, 9, 4), "C");
  EXPECT_EQ(menuClick(t, 10, 4), "");
}

// The position is a virtual pixel, 8 to a column. Home starts at column 16, (16 - 1) * 8 = 120,
// and 160 is the first pixel of its last column, 21. Likewise 632 is the first pixel of column 80
// and the last position accepted; 520 falls in the gap between End and Esc.
TEST(ClickMaps, PagerStatusLine) {
  struct Case {
    int x;
    std::string key;
  } cases[] = {
      {0, pc::enterKey()},
      {79, pc::enterKey()},
      {80, ""},
      {120, pc::extendedKey(71)},
      {160, pc::extendedKey(71)},
      {200, pc::extendedKey(73)},
      {288, pc::extendedKey(72)},
      {344, pc::extendedKey(80)},
      {400, pc::extendedKey(81)},
      {480, pc::extendedKey(79)},
      {552, pc::escKey()},
      {632, pc::escKey()},
      {633, ""},
      {520, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(pagerStatusClick(c.x), c.key) << c.x;
}

// Up (72) and Down (80) wrap around, while Left (75) and Right (77) move by the 13 entries of a
// column and do not wrap. From 7 Right reaches 20; from 8 it would reach 21 of 20, and the result
// 0 means refused.
TEST(MenuKeys, MovementWrapsAndRefuses) {
  struct Case {
    int selected, scan, count, next;
  } cases[] = {
      {1, 72, 5, 5},   {5, 80, 5, 1},   {3, 71, 5, 1},  {2, 79, 5, 5}, {5, 75, 20, 0},
      {14, 75, 20, 1}, {7, 77, 20, 20}, {8, 77, 20, 0}, {3, 73, 5, 0},  // PgUp is no movement key
                                                                        // of the menu
  };
  for (const auto& c : cases)
    EXPECT_EQ(moveSelection(c.selected, c.scan, c.count), c.next) << c.selected << " " << c.scan;
}

}  // namespace
