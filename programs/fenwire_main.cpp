// SPDX-License-Identifier: MIT
// The fenwire program: Demonstrations of physics experiments.
#include "programs/catalogue.h"

int main(int argc, char** argv) {
  const programs::Program p = programs::fenwireProgram();
  return pc::host::runProgram(argc, argv, p.info, p.main);
}
