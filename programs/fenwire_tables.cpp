// SPDX-License-Identifier: MIT
// fenwire's built-in tables: a menu of demonstrations of physics experiments.
#include "platform/numbers.h"
#include "programs/tables.h"
#include "reaction/reaction_demo.h"
#include "shell/error_screens.h"

namespace programs {

namespace {

// fenwire has no general handler: an unexpected failure ends it with a short message naming
// the error number and the location, after a key (exit code 1).
int fenwireFatalError(shell::Shell& shell, int code, int where) {
  // The literals carry no blanks next to the numbers, so any space around them in the message has
  // to come from formatNumber.
  shell::showFatalMessage(
      shell, "FENWIRE stopped: error" + pc::formatNumber(code) + "at" + pc::formatNumber(where));
  return 1;
}

}  // namespace

// Builds a fresh table on each call; fenwireMain hands it to the shell. Unlike the other two
// programs it names no explanation text and no default data file, but it does install its own
// fatalError.
shell::ProgramTables fenwireTables() {
  shell::ProgramTables t;
  t.programName = "fenwire";
  // Must stay the highest index of menuItems. Element 0 is an empty filler, so items count from 1
  // and implementedItem = 1 means Reaction Time.
  t.lastMenuIndex = 10;
  t.idleSeconds = 30;
  t.menuItems = {"",
                 "Reaction Time",
                 "Ballistics Car",
                 "The Monkey and the Coconut",
                 "Bowling Ball Pendulum",
                 "Wilberforce Pendulum",
                 "Wave Speed on a Rope",
                 "Flame Pipe",
                 "Oscilloscope Waveforms",
                 "Breaking a Beaker with Sound",
                 "Doppler Effect"};
  t.titleBlock = {std::string(38, ' '), titleLine("FENWIRE"),
                  "          MS-DOS Version 1.2          ",
                  titleLine("Physics experiments on the screen"),
                  titleLine("Brakemoor Science Teaching Software")};
  t.menuCreditLine = "Version 1.2 - Demonstrations of Physics Experiments";
  t.menuInstitutionLine = "Brakemoor Science Teaching Software";
  t.menu = demonstrationMenu(" MENU OF FENWIRE ", 25);
  t.helpLines = {"                        DEMO VERSION 1.2 OF FENWIRE",
                 "",
                 "This demonstration version of FENWIRE contains a single demonstration,",
                 "the Reaction Time, item A of the menu.  Choosing any of the other entries",
                 "of the menu brings you back to this screen.  This demonstration version",
                 "may be copied freely and given to anyone who is interested in it.",
                 "",
                 "The complete version of FENWIRE has many more demonstrations of physics",
                 "experiments, from the ballistics car and the monkey and the coconut to",
                 "the Doppler effect, and many more features for use in the lecture hall.",
                 ""};
  // Has to follow the assignment of helpLines, because it appends to them: 11 lines here, 7 on
  // ordering and distribution, 3 blanks and the closing prompt make 22.
  appendNoticeEnd(t.helpLines, 3);
  t.noticeForeground = 3;  // cyan on black
  t.noticeBackground = 0;
  // In the script notation of the other programs' help: F3 for the title screen, 6 seconds, the
  // key X, A to start Reaction Time, 9 seconds, then X to leave it.
  t.autoScript = "@6XA9X";
  t.script.midnightEndsDemonstration = true;
  t.displayFromBiosDataArea = true;
  t.clearsNumLock = false;
  t.implementedItem = 1;
  t.runImplementedItem = reaction::runReactionDemo;
  t.fatalError = fenwireFatalError;
  return t;
}

// The temporary tables live until runDemonstrationProgram returns, so the shell can refer to them
// during the whole run.
void fenwireMain(pc::Pc& pc) { runDemonstrationProgram(pc, fenwireTables()); }

}  // namespace programs
