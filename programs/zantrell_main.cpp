// SPDX-License-Identifier: MIT
// The zantrell program: Demonstrations of chaotic systems.
#include "programs/catalogue.h"

int main(int argc, char** argv) {
  const programs::Program p = programs::zantrellProgram();
  return pc::host::runProgram(argc, argv, p.info, p.main);
}
