// Placeholder until the reaction-time demonstration lands.
#include "programs/demos.h"

namespace programs {
void runFenwireDemo(shell::Shell&) {}
}  // namespace programs
