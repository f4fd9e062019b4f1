// The launcher: the start screen and menu of the BRAKEMOOR package. It reads BRKDRVR.MNU and
// README.TXT from the current directory and ends with the chosen entry's number.
#include "platform/host/run.h"
#include "programs/launcher_run.h"

namespace {

// The program's own part of --help.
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

Command tail: R opens the menu at once (no start screen, no check of the
machine); anything else is ignored.
Examples:
  launcher                the start screen
  launcher R              the menu, as after a program of the package
)";

}  // namespace

int main(int argc, char** argv) {
  return pc::host::runProgram(
      argc, argv, {"launcher", "1.0", "Start screen and menu of the BRAKEMOOR package", kAbout},
      programs::launcherMain);
}
