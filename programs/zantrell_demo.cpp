// Placeholder until the pendulum lands: the item does nothing.
#include "programs/demos.h"

namespace programs {
void runZantrellDemo(shell::Shell&) {}
std::string zantrellExplanationText() { return {}; }
}  // namespace programs
