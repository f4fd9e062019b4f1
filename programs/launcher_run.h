#pragma once
// The launcher program's run on one emulated PC (used by launcher_main.cpp and the tests).
#include "platform/pc.h"

namespace programs {

void launcherMain(pc::Pc& pc);

}  // namespace programs
