// The mirbolt program: Analysis of a time series.
#include "platform/host/run.h"
#include "programs/about.h"
#include "programs/tables.h"

int main(int argc, char** argv) {
  return pc::host::runProgram(
      argc, argv, {"mirbolt", "1.0", "Analysis of a time series", programs::mirboltAbout()},
      programs::mirboltMain);
}
