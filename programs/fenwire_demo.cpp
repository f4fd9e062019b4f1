// fenwire's implemented demonstration (menu item 1): the reaction-time measurement.
#include "programs/demos.h"
#include "reaction/reaction_demo.h"

namespace programs {
void runFenwireDemo(shell::Shell& shell) { reaction::runReactionDemo(shell); }
}  // namespace programs
