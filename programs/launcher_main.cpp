// The launcher: the start screen and menu of the BRAKEMOOR package. It reads BRKDRVR.MNU and
// README.TXT from the current directory and ends with the chosen entry's number.
#include <iostream>
#include <string>

#include "launcher/menu_file.h"
#include "launcher/package_rules.h"
#include "platform/dos.h"
#include "platform/host/cli.h"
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

// `launcher --entry N` (see kAbout).
int answerEntry(const std::string& number) {
  int entry = 0;
  bool ok = !number.empty() && number.size() <= 2;
  for (const char c : number) ok = ok && c >= '0' && c <= '9';
  if (ok) entry = std::stoi(number);
  if (!ok || entry < 1 || entry > launcher::kMaxEntries) {
    std::cerr << "launcher: bad value '" << pc::host::printable(number)
              << "' for --entry (an entry number from 1 to 26)\n";
    return 2;
  }
  std::error_code ec;
  const pc::Dos dos(std::filesystem::current_path(ec));
  const launcher::EntryRun run = launcher::entryRun(launcher::readMenuFile(dos), entry);
  std::cout << run.program << "\n" << run.tail << "\n" << run.launcherTailAfter << "\n";
  if (run.program.empty()) {
    std::cerr << "launcher: " << pc::host::printable(run.refusal) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--entry") {
    if (argc != 3) {
      std::cerr << "launcher: --entry takes one entry number and nothing else\n";
      return 2;
    }
    return answerEntry(argv[2]);
  }
  return pc::host::runProgram(
      argc, argv, {"launcher", "1.0", "Start screen and menu of the BRAKEMOOR package", kAbout},
      programs::launcherMain);
}
