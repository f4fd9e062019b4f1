// fenwire's built-in tables: a menu of demonstrations of physics experiments.
#include "programs/demos.h"
#include "programs/tables.h"

namespace programs {

shell::ProgramTables fenwireTables() {
  shell::ProgramTables t;
  t.programName = "fenwire";
  t.variant = shell::Variant::fenwire;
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
  appendNoticeEnd(t.helpLines, 3);
  t.autoScript = "@6XA9X";
  t.implementedItem = 1;
  t.runImplementedItem = runFenwireDemo;
  return t;
}

void fenwireMain(pc::Pc& pc) { runDemonstrationProgram(pc, fenwireTables()); }

}  // namespace programs
