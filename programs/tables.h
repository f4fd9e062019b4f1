// SPDX-License-Identifier: MIT
#pragma once
// The built-in tables of the three demonstration programs (menu items and layout, title
// block, menu credit lines, build notice, explanation text, auto script, script features,
// data files, failure handling) and their program entries, as run by pc::host::runProgram
// and by the tests' headless runs.
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"
#include "shell/shell.h"

namespace programs {

shell::ProgramTables zantrellTables();
shell::ProgramTables mirboltTables();
shell::ProgramTables fenwireTables();

// The whole run of each program on a PC (start-up to the end; exit code through pc.exit).
void zantrellMain(pc::Pc& pc);
void mirboltMain(pc::Pc& pc);
void fenwireMain(pc::Pc& pc);

// mirbolt's command tail split at its first comma: the upper-cased data file name (LOGMAP.DAT
// when empty) and the script part ("" without a comma).
shell::CommandTail splitMirboltCommandTail(std::string_view tail);

// The menu of a program of demonstrations (zantrell, fenwire): its title, the question
// "Which demonstration do you want to run?" and the bar with Log and Quiz.
inline shell::MenuLayout demonstrationMenu(const std::string& title, int titleColumn) {
  shell::MenuLayout m;
  m.title = title;
  m.titleColumn = titleColumn;
  m.prompt = "Which demonstration do you want to run?";
  m.promptRowAfterItems = 7;
  m.promptColumn = 21;
  m.f3Label = "F3: Log";
  m.f4Label = "F4: Quiz";
  m.barBoxes = {{{4, 14}, {18, 27}, {31, 39}, {43, 51}, {55, 64}, {68, 77}}};
  return m;
}

// A 38-character line of the title block with `text` centred in it.
inline std::string titleLine(const std::string& text) {
  const std::size_t width = 38;
  if (text.size() >= width) return text.substr(0, width);
  const std::size_t left = (width - text.size()) / 2;
  return std::string(left, ' ') + text + std::string(width - left - text.size(), ' ');
}

// The lines every build notice ends with: how to order the complete version, how this one may
// be passed on, `blanks` empty lines and the key that leaves the pager.
inline void appendNoticeEnd(std::vector<std::string>& lines, int blanks) {
  lines.insert(lines.end(),
               {"Ordering: the complete version comes with its manual and a licence for",
                "all the computers of one school or university department.  Write for the",
                "current price list and for information on site licences.", "",
                "Distribution: user groups and bulletin boards may pass this demonstration",
                "version on, provided that it is passed on unchanged and complete, with all",
                "of its files, and that no fee is charged beyond the cost of the disk."});
  lines.insert(lines.end(), static_cast<std::size_t>(blanks), std::string());
  lines.push_back("Press any key to return to the menu.");
}

// Runs the shell with a program's tables; a non-zero end becomes the exit code.
inline void runDemonstrationProgram(pc::Pc& pc, const shell::ProgramTables& tables) {
  const int code = shell::runShell(pc, tables);
  if (code != 0) pc.exit(code);
}

}  // namespace programs
