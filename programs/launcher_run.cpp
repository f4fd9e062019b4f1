/*
 * Hands the given PC straight to launcher::runLauncher, adding nothing itself.
 */
#include "programs/launcher_run.h"

#include "launcher/launcher.h"

namespace programs {

void launcherMain(pc::Pc& pc) { launcher::runLauncher(pc); }

}  // namespace programs
