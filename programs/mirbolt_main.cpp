#include "platform/host/run.h"

int main(int argc, char** argv) {
  return pc::host::runProgram(argc, argv, {"mirbolt", "1.0", "mirbolt"}, [](pc::Pc&) {});
}
