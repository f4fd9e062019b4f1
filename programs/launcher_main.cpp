// The launcher: the start screen and menu of the BRAKEMOOR package. It reads BRKDRVR.MNU and
// README.TXT from the current directory and ends with the chosen entry's number.
#include "platform/host/run.h"
#include "programs/launcher_run.h"

int main(int argc, char** argv) {
  return pc::host::runProgram(argc, argv,
                              {"launcher", "1.0", "Start screen and menu of the BRAKEMOOR package"},
                              programs::launcherMain);
}
