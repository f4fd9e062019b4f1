// SPDX-License-Identifier: MIT
// mirbolt's built-in tables: a menu of time-series analysis programs.
#include <algorithm>

#include "platform/ascii.h"
#include "programs/tables.h"
#include "series/graph_of_data.h"
#include "series/summary.h"
#include "series/time_series.h"

namespace programs {

// Cuts the tail at its first comma. For example " sample,B9,x" gives the name SAMPLE and the
// script "B9,x": the script keeps its case and any later commas.
shell::CommandTail splitMirboltCommandTail(std::string_view tail) {
  std::string line(tail);
  // For an empty or all-blank tail the search returns npos; min turns that into the length, so the
  // whole line is erased. Blanks are dropped at the front only.
  line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
  shell::CommandTail out;
  const auto comma = line.find(',');
  // Without a comma the count is npos, and substr then takes the whole line as the name.
  out.dataFileName = line.substr(0, comma);
  out.dataFileName = pc::ascii::upper(out.dataFileName);
  if (out.dataFileName.empty()) out.dataFileName = "LOGMAP.DAT";
  // The test is needed because npos + 1 wraps to 0, which would make the whole line the script. A
  // comma at the very end is fine: substr at the length gives an empty string.
  if (comma != std::string::npos) out.script = line.substr(comma + 1);
  return out;
}

shell::ProgramTables mirboltTables() {
  shell::ProgramTables t;
  t.programName = "mirbolt";
  // The last index of menuItems, whose element 0 is an empty filler; implementedItem = 2 is
  // therefore Graph of Data, letter B.
  t.lastMenuIndex = 14;
  t.idleSeconds = 45;
  t.menuItems = {"",
                 "Data Manipulation",
                 "Graph of Data",
                 "Probability Distribution",
                 "Polynomial Fit",
                 "Power Spectrum",
                 "Dominant Frequencies",
                 "Lyapunov Exponent",
                 "Capacity Dimension",
                 "Correlation Dimension",
                 "Correlation Function",
                 "Correlation Matrix",
                 "Phase-Space Plots",
                 "Return Maps",
                 "Poincare Movies"};
  t.titleBlock = {std::string(38, ' '), titleLine("MIRBOLT"),
                  "         IBM PC  Version 1.0          ",
                  titleLine("Time-series analysis for teaching"),
                  titleLine("Brakemoor Science Teaching Software")};
  t.menuCreditLine = "Version 1.0 - Analysis of Time Series";
  t.menuInstitutionLine = "Brakemoor Science Teaching Software";
  // The layout is set field by field because demonstrationMenu would bring another question and
  // the Log and Quiz labels.
  t.menu.title = " MENU OF MIRBOLT PROGRAMS ";
  t.menu.titleColumn = 22;
  t.menu.prompt = "Which program do you want to run?";
  t.menu.promptRowAfterItems = 9;
  t.menu.promptColumn = 24;
  t.menu.f3Label = "F3: Logo";
  t.menu.f4Label = "F4: Sum";
  // Differs from demonstrationMenu in the fourth and fifth pairs only: 43 to 52 and 56 to 64, not
  // 43 to 51 and 55 to 64.
  t.menu.barBoxes = {{{4, 14}, {18, 27}, {31, 39}, {43, 52}, {56, 64}, {68, 77}}};
  t.menu.fileLineLabel = "Change file being analyzed - ";
  t.helpLines = {"                        DEMO VERSION 1.0 OF MIRBOLT",
                 "",
                 "This demonstration version of MIRBOLT contains a single program, the Graph",
                 "of Data, item B of the menu, and one sample of data from the logistic",
                 "equation.  Choosing any of the other entries of the menu brings you back",
                 "to this screen.  This demonstration version may be copied freely and given",
                 "to anyone who is interested in it.",
                 "",
                 "The complete version of MIRBOLT has many more programs for the analysis of",
                 "time series, from power spectra and dominant frequencies to Lyapunov",
                 "exponents and correlation dimensions, and many more features: it reads",
                 "your own data files, edits them and prints its pictures.",
                 ""};
  appendNoticeEnd(t.helpLines, 2);
  t.explanationText = series::graphExplanationText();
  // By the script notation in mirbolt's help: title screen, the graph (B) in three views with T
  // pressed in the second, back to the menu with X, the F4 summary for 9 + 5 seconds, then Esc.
  t.autoScript = "@5;XB9;VT9;V9;X!95;.";
  t.script.dataFiles = true;
  t.script.dosCommands = true;
  t.defaultDataFile = "MBT.DAT";
  t.implementedItem = 2;
  t.runImplementedItem = series::runGraphOfData;
  t.f4Action = series::showSummary;
  // Only mirbolt has a file name in front of its script, so only it installs a splitter.
  t.splitCommandTail = splitMirboltCommandTail;
  t.prepareDataFile = series::prepareSeries;
  return t;
}

void mirboltMain(pc::Pc& pc) { runDemonstrationProgram(pc, mirboltTables()); }

}  // namespace programs
