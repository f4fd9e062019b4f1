#pragma once
// The built-in tables of the three demonstration programs (menu items, title block, menu
// credit lines, build notice, explanation text, auto script) and their program entries, as
// run by pc::host::runProgram and by the tests' headless runs.
#include <string>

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

// A 38-character line of the title block with `text` centred in it.
inline std::string titleLine(const std::string& text) {
  const std::size_t width = 38;
  if (text.size() >= width) return text.substr(0, width);
  const std::size_t left = (width - text.size()) / 2;
  return std::string(left, ' ') + text + std::string(width - left - text.size(), ' ');
}

}  // namespace programs
