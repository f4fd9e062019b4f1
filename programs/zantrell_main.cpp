#include "platform/host/run.h"

int main(int argc, char** argv) {
  return pc::host::runProgram(argc, argv, {"zantrell", "1.0", "zantrell"}, [](pc::Pc&) {});
}
