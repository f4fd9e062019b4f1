// SPDX-License-Identifier: MIT
// mirbolt in the catalogue: its name, version, description, its own part of --help (also the
// page's Keys panel) and its entry.
#include "programs/catalogue.h"
#include "programs/tables.h"

namespace programs {

// Gives runProgram and the page what they need to start mirbolt: the data shown to the user and
// mirboltMain, which builds the tables and runs the shell with them.
Program mirboltProgram() {
  // Several facts here repeat values set in mirbolt_tables.cpp and have to change with them: the
  // 14 programs (lastMenuIndex), LOGMAP.DAT (splitMirboltCommandTail) and MBT.DAT
  // (defaultDataFile). The comma in the example ",R" matters: it leaves the name empty and makes R
  // the script, whereas a bare R would be taken as the name, with no script at all.
  constexpr const char* kAbout =
      R"(A menu of 14 programs for the analysis of one time series, which is always
the built-in sample of the logistic map. B, the graph of data, draws it
against time, against its predecessor and as a delay embedding; F4 gives the
number of points, the minimum, the average and the maximum; the other
letters (and O, another file) show a notice.

Menu keys: a letter starts its item; the arrow keys, Home and End move the
highlight and Enter starts it; the mouse points and clicks. F1 help, F2 the
files of the current folder, F3 the title screen, F4 the summary, F5 the
built-in tour; Esc (or the right mouse button) ends the program.
Graph keys: E explanation, P pause or proceed, R restart, G next graphics
mode, C colours, S sound on or off, T join the points or not, V next view,
Z zoom, X or Esc back to the menu; I and F move the first and the last point
plotted by a sixteenth of the series. Up, Down, Home and End move the
highlight of the command box, Enter runs it; on I or F, Right or PgUp steps
up, Left or PgDn down.

Command tail: NAME,SCRIPT. NAME, before the first comma, is the name shown
for the series (LOGMAP.DAT when empty); no file is read. SCRIPT is a
keystroke script, one step at a time, for the screen on view:
  letters and others  keys              .  Esc    ? $ @ ! %  F1 to F5 (menu)
  1 to 9    wait that many seconds      ;  a screen transition
  -         pause until Space           [COMMAND]  run a shell command
  {FILE}    record the data to FILE (MBT.DAT when empty; .DAT added)
  R         as the last character: repeat for ever (the built-in tour when
            nothing else is given)
A key pressed during a script holds it for 45 s; Tab skips a wait; Esc ends
the script. In a repeat run, Ctrl+Home then Esc ends the program.
Examples:
  mirbolt SAMPLE,B9V9V9X.  the graph's three views 9 s each, then the end
  mirbolt ,R               the built-in tour for ever
)";
  // The page's findProgram compares this name exactly, in lower case, with the program asked for
  // in the URL.
  return {{"mirbolt", "1.0", "Analysis of a time series", kAbout}, programs::mirboltMain};
}

}  // namespace programs
