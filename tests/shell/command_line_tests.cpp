// SPDX-License-Identifier: MIT
// The command line as a keystroke script.
#include <gtest/gtest.h>

#include "programs/tables.h"
#include "shell/script.h"

namespace {

// Checks command-line parsing by tables of tails and expected results, with the script features
// taken from each program's own tables. A separate splitter takes mirbolt's data file name off the
// tail, and a last test fixes the layout of a usage log line. The script here stands in when
// nothing but the R is left to repeat.
const std::string kAuto = "@6;X";
// Thirteen Escape characters (code 27), expected at the end of the script in place of the R that
// asks for repeat mode.
std::string esc13() { return std::string(13, 27); }

// One tail and the parse expected of it; logName stays USE.LOG unless a non-empty log group
// replaces it, even when logging is off.
struct Line {
  const char* tail;
  shell::ScriptFeatures features;
  std::string script;
  bool repeat, logging;
  std::string logName;
  bool keepDataFile;
};

TEST(CommandLine, ParsesScriptRepeatLogAndDataFileGroups) {
  const shell::ScriptFeatures zantrell = programs::zantrellTables().script;
  const shell::ScriptFeatures mirbolt = programs::mirboltTables().script;
  const shell::ScriptFeatures fenwire = programs::fenwireTables().script;
  // Leading blanks and commas are dropped, and a closed note in parentheses is cut out, but an
  // empty or unclosed one stays in the script.
  const Line cases[] = {
      {"", zantrell, "", false, false, "USE.LOG", false},
      {"   A", zantrell, "A", false, false, "USE.LOG", false},
      {"AR", zantrell, "A" + esc13(), true, false, "USE.LOG", false},
      {"ar", zantrell, "a" + esc13(), true, false, "USE.LOG", false},
      {"R", zantrell, kAuto + esc13(), true, false, "USE.LOG", false},
      {"{VISITORS}R", zantrell, kAuto + esc13(), true, true, "VISITORS", false},
      {"{}R", zantrell, kAuto + esc13(), true, true, "USE.LOG", false},
      {"{LOG}AR", zantrell, "A" + esc13(), true, true, "LOG", false},
      // The first brace group is the log; a second one names the data file.
      {"{LOG}{DATA}AR", zantrell, "{DATA}A" + esc13(), true, true, "LOG", true},
      // Without repeat mode a brace group is the data recording file.
      {"{DATA}A", zantrell, "{DATA}A", false, false, "USE.LOG", true},
      {",,A9X", zantrell, "A9X", false, false, "USE.LOG", false},
      {"A(note)B", zantrell, "AB", false, false, "USE.LOG", false},
      {"A()B", zantrell, "A()B", false, false, "USE.LOG", false},
      {"A(open", zantrell, "A(open", false, false, "USE.LOG", false},
      // mirbolt and fenwire never log; fenwire knows no data file group.
      {"{VISITORS}R", mirbolt, "{VISITORS}" + esc13(), true, false, "USE.LOG", true},
      {"{VISITORS}R", fenwire, "{VISITORS}" + esc13(), true, false, "USE.LOG", false},
      {"{DATA}A", fenwire, "{DATA}A", false, false, "USE.LOG", false},
  };
  for (const auto& c : cases) {
    const auto p = shell::parseCommandLine(c.tail, c.features, kAuto);
    EXPECT_EQ(p.commandScript, c.script) << c.tail;
    EXPECT_EQ(p.repeatMode, c.repeat) << c.tail;
    EXPECT_EQ(p.usageLogging, c.logging) << c.tail;
    EXPECT_EQ(p.usageLogName, c.logName) << c.tail;
    EXPECT_EQ(p.keepDataFileOpen, c.keepDataFile) << c.tail;
  }
}

// The name is trimmed and upper-cased, and later commas stay in the script. Without a comma the
// whole tail is the name, so a lone R names a file.
TEST(CommandLine, MirboltSplitsTheDataFileNameAtTheFirstComma) {
  struct Case {
    const char* tail;
    const char* name;
    const char* script;
  } cases[] = {
      {"", "LOGMAP.DAT", ""},        {"mydata.dat", "MYDATA.DAT", ""},        {"R", "R", ""},
      {",B9X", "LOGMAP.DAT", "B9X"}, {"  sun.dat,B9X,Y", "SUN.DAT", "B9X,Y"},
  };
  for (const auto& c : cases) {
    const auto m = programs::splitMirboltCommandTail(c.tail);
    EXPECT_EQ(m.dataFileName, c.name) << c.tail;
    EXPECT_EQ(m.script, c.script) << c.tail;
  }
}

// The minutes are right-aligned in three places directly after the time: 2 gives two blanks and
// the digit, while 1440 overflows the field and touches the seconds. The blank before the letters
// stays even when there are none.
TEST(CommandLine, UsageLineHasDateTimeMinutesAndLetters) {
  EXPECT_EQ(shell::usageLine("01-04-1993", "09:02:15", 2, "AB"), "01-04-1993 09:02:15  2 AB");
  EXPECT_EQ(shell::usageLine("12-31-1999", "23:59:59", 1440, ""), "12-31-1999 23:59:591440 ");
}

}  // namespace
