#include "platform/host/run.h"

int main(int argc, char** argv) {
  return pc::host::runProgram(argc, argv, {"launcher", "1.0", "launcher"}, [](pc::Pc&) {});
}
