// SPDX-License-Identifier: MIT
// zantrell in the catalogue: its name, version, description, its own part of --help (also the
// page's Keys panel) and its entry.
#include "programs/catalogue.h"
#include "programs/tables.h"

namespace programs {

// Gives runProgram and the page zantrell's descriptive data together with zantrellMain, which
// builds the tables and runs the shell with them.
Program zantrellProgram() {
  // The 22 demonstrations and ZANTRELL.DAT repeat lastMenuIndex and defaultDataFile in
  // zantrell_tables.cpp and have to change with them. The whole command tail is the script here,
  // with no name and comma in front as in mirbolt's; this is why the examples start directly with
  // A or {VISITORS}. Braces have two meanings: with the final R they name the visit log, otherwise
  // the file that data is recorded to.
  constexpr const char* kAbout =
      R"(A menu of 22 demonstrations of chaotic systems. A, the driven damped
pendulum x'' + Bx' + sin(x) = A sin(wt), runs in nine views; the other
letters show a notice.

Menu keys: a letter starts its item; the arrow keys, Home and End move the
highlight and Enter starts it; the mouse points and clicks. F1 help, F2 the
files of the current folder, F3 the title screen, F4 the quiz notice, F5 the
built-in tour; Esc (or the right mouse button) ends the program.
Pendulum keys: E explanation, P pause or proceed, R restart the view, G next
graphics mode, C colours, V next view, Z zoom, X or Esc back to the menu;
A, B and W step the drive amplitude, the damping and the drive frequency up.
Up, Down, Home and End move the highlight of the command box, Enter runs it;
on a parameter Right or PgUp steps it up, Left or PgDn down. + and - cycle
the colours.

Command tail: a keystroke script, one step at a time, for the screen on view:
  letters and others  keys              .  Esc    ? $ @ ! %  F1 to F5 (menu)
  1 to 9    wait that many seconds      ;  a screen transition
  -         pause until Space           [COMMAND]  run a shell command
  {FILE}    record the data to FILE (ZANTRELL.DAT when empty; .DAT added)
  R         as the last character: repeat for ever (the built-in tour when
            nothing else is given); then {LOG} logs each visit to LOG
            (USE.LOG when empty)
A key pressed during a script holds it for 45 s; Tab skips a wait; Esc ends
the script. In a repeat run, Ctrl+Home then Esc ends the program.
Examples:
  zantrell A5V5V5X.       the pendulum, three views 5 s each, then the end
  zantrell {VISITORS}R    the tour for ever, each visit logged to VISITORS
)";
  // The name must stay in lower case as the URL gives it, since findProgram compares the two
  // exactly.
  return {{"zantrell", "2.0", "Demonstrations of chaotic systems", kAbout}, programs::zantrellMain};
}

}  // namespace programs
