// SPDX-License-Identifier: MIT
// The mirbolt program: Analysis of a time series.
#include "programs/catalogue.h"

int main(int argc, char** argv) {
  const programs::Program p = programs::mirboltProgram();
  return pc::host::runProgram(argc, argv, p.info, p.main);
}
