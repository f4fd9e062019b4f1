#include "platform/host/run.h"

int main(int argc, char** argv) {
  return pc::host::runProgram(argc, argv, {"fenwire", "1.0", "fenwire"}, [](pc::Pc&) {});
}
