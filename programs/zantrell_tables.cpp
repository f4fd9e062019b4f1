// SPDX-License-Identifier: MIT
// zantrell's built-in tables: a menu of demonstrations of chaotic systems.
#include "pendulum/pendulum_demo.h"
#include "programs/tables.h"

namespace programs {

// Fills the tables that zantrellMain hands to the shell. The pendulum module supplies both the
// running demonstration and its explanation text, so the two stay together there.
shell::ProgramTables zantrellTables() {
  shell::ProgramTables t;
  t.programName = "zantrell";
  t.lastMenuIndex = 22;
  t.idleSeconds = 45;
  // Element 0 is "Quiz" here, where the other programs have an empty string. The demonstrations
  // still count from 1, so these 23 strings give a lastMenuIndex of 22.
  t.menuItems = {"Quiz",
                 "Driven Pendulum",
                 "Nonlinear Oscillator",
                 "Duffing Oscillator",
                 "Van der Pol Equation",
                 "Three-Body Problem",
                 "Magnetic Quadrupole",
                 "Lorenz Attractor",
                 "Rossler Attractor",
                 "One-Dimensional Maps",
                 "Predator-Prey",
                 "Chirikov Map",
                 "Henon Map",
                 "Mandelbrot Set",
                 "Julia Sets",
                 "Diffusion",
                 "Noise",
                 "Deterministic Fractals",
                 "Random Fractals",
                 "Weierstrass Function",
                 "Cellular Automata",
                 "Game of Life",
                 "Anaglyphs"};
  // Each line is 38 characters wide. titleLine puts an odd blank on the right: the 35 characters
  // of the last line get 1 blank before and 2 after. The version line is padded by hand to the
  // same width.
  t.titleBlock = {std::string(38, ' '), titleLine("ZANTRELL"),
                  "          IBM PC Version 2.0          ",
                  titleLine("Chaotic systems for the classroom"),
                  titleLine("Brakemoor Science Teaching Software")};
  t.menuCreditLine = "Version 2.0 - Demonstrations of Chaotic Systems";
  t.menuInstitutionLine = "Brakemoor Science Teaching Software";
  t.menu = demonstrationMenu(" MENU OF ZANTRELL ", 26);
  t.helpLines = {"                        DEMO VERSION 2.0 OF ZANTRELL",
                 "",
                 "This demonstration version of ZANTRELL contains a single demonstration,",
                 "the Driven Pendulum, item A of the menu.  Choosing any of the other entries",
                 "of the menu brings you back to this screen.  This demonstration version",
                 "may be copied freely and given to anyone who is interested in it.",
                 "",
                 "The complete version of ZANTRELL has many more demonstrations of chaotic",
                 "systems, from the Lorenz and Rossler attractors to fractals and cellular",
                 "automata, and many more features: data recording, printed pictures and a",
                 "quiz on every topic.",
                 ""};
  appendNoticeEnd(t.helpLines, 2);
  // One section, the driven pendulum's; further demonstrations add sections of the same form.
  t.explanationText = pendulum::explanationSection();
  // By the script notation in zantrell's help, the first A starts the pendulum and the next two
  // step its drive amplitude up. Digits add up, so 94 waits 9 + 4 = 13 seconds before V goes on to
  // the next view.
  t.autoScript = "@6;XAAA94;V94;V94;V94;V94;V94;V94;V94;V94;X";
  // Of the three programs only zantrell turns on the usage log, the {LOG} part after a final R.
  t.script.usageLog = true;
  t.script.dataFiles = true;
  t.script.dosCommands = true;
  t.defaultDataFile = "ZANTRELL.DAT";
  t.implementedItem = 1;
  t.runImplementedItem = pendulum::runPendulumDemo;
  return t;
}

void zantrellMain(pc::Pc& pc) { runDemonstrationProgram(pc, zantrellTables()); }

}  // namespace programs
