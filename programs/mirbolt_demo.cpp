// Placeholder until the graph of data lands.
#include "programs/demos.h"

namespace programs {
void runMirboltDemo(shell::Shell&) {}
void showMirboltSummary(shell::Shell&) {}
void prepareMirboltSeries(shell::Shell&, const std::string&) {}
std::string mirboltExplanationText() { return {}; }
}  // namespace programs
