// The zantrell program: Demonstrations of chaotic systems.
#include "platform/host/run.h"
#include "programs/about.h"
#include "programs/tables.h"

int main(int argc, char** argv) {
  return pc::host::runProgram(
      argc, argv,
      {"zantrell", "2.0", "Demonstrations of chaotic systems", programs::zantrellAbout()},
      programs::zantrellMain);
}
