// SPDX-License-Identifier: MIT
// launcher in the catalogue: its name, version, description, its own part of --help (also the
// page's Keys panel) and its entry.
#include "launcher/launcher.h"
#include "programs/catalogue.h"

namespace programs {

// Pairs the launcher's descriptive data with its entry function. launcher_main.cpp passes both to
// runProgram, and the page looks the program up by the name given here, which it also compares
// with "launcher" to switch on kiosk mode; a new name has to be changed there too. The --entry
// form described in the text is answered in launcher_main.cpp before this entry is used.
Program launcherProgram() {
  // In a raw string the line breaks and the indentation are part of the text, and a closing
  // parenthesis followed by a double quote would end it early. The literal has static storage, so
  // the pointer stays valid after the function returns.
  constexpr const char* kAbout =
      R"(The start screen and menu of the package, read from BRKDRVR.MNU and
README.TXT in the current folder. The launcher runs no program itself:
choosing a program entry ends it with the entry's number (1 to 26) as its
exit code, and the start script brakemoor runs the program. Esc on the start
screen ends it with 0.

Start screen keys: Enter the menu (or, when the machine falls short, a table
of what it lacks), F1 read README.TXT, F2 print it, Esc leave.
Menu keys: a letter chooses its entry at once; Up and Down move the
highlight, Left and Right jump 13 entries between the columns, Home and End
go to the first and the last; Enter chooses; Esc goes back to the start
screen. With one entry or none, Enter on the start screen chooses entry 1.
Reader keys: Enter, Space, a letter or a click in the text shows the next
page (and leaves on the last one); PgUp, PgDn, Up, Down, Home and End move
through the text, as do clicks on the bar of row 25; Left and Right do
nothing; Esc leaves. The right mouse button is Esc everywhere.

In kiosk mode (--kiosk, or kiosk = yes in brakemoor.conf) Esc on the start
screen brings the start screen back; the operator's key, Ctrl+Home then Esc
within half a second, ends the launcher with 0.

Command tail: R opens the menu at once (no start screen, no check of the
machine); anything else is ignored.

  launcher --entry N      prints what choosing entry N (1 to 26) of BRKDRVR.MNU
                          in the current folder runs, by the package's rules,
                          as three lines: the program (zantrell, mirbolt or
                          fenwire; empty when the entry runs none), its
                          command tail, and the launcher's command tail after
                          it (R for the menu at once, empty for the start
                          screen when the menu has fewer than two entries).
                          Exit code 0; 1 when the entry runs no program, with
                          the reason on standard error. The start script
                          brakemoor asks this.
Examples:
  launcher                the start screen
  launcher R              the menu, as after a program of the package
  launcher --entry 2      mirbolt, an empty tail and R, for the package's menu
)";
  // The values are matched by position: the inner braces fill info (name, version, description,
  // help text), and the function after them becomes main.
  return {{"launcher", "1.0", "Start screen and menu of the BRAKEMOOR package", kAbout},
          launcher::runLauncher};
}

}  // namespace programs
