// The fenwire program: Demonstrations of physics experiments.
#include "platform/host/run.h"
#include "programs/about.h"
#include "programs/tables.h"

int main(int argc, char** argv) {
  return pc::host::runProgram(
      argc, argv,
      {"fenwire", "1.2", "Demonstrations of physics experiments", programs::fenwireAbout()},
      programs::fenwireMain);
}
