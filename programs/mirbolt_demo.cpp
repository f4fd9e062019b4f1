// mirbolt's parts of the shell hand-over: the graph of data (menu item 2), the data summary
// (F4), the series store made at start-up, and the explanation section of the graph.
#include "programs/demos.h"
#include "series/graph_of_data.h"
#include "series/summary.h"
#include "series/time_series.h"

namespace programs {
void runMirboltDemo(shell::Shell& shell) { series::runGraphOfData(shell); }
void showMirboltSummary(shell::Shell& shell) { series::showSummary(shell); }
void prepareMirboltSeries(shell::Shell& shell, const std::string& dataFileName) {
  series::prepareSeries(shell, dataFileName);
}
std::string mirboltExplanationText() { return series::graphExplanationText(); }
}  // namespace programs
