// SPDX-License-Identifier: MIT
#pragma once
// The command line shared by the four programs and the run of one program on its host:
//   PROGRAM [HOST OPTIONS] [--] [COMMAND TAIL]
// Host options come first and start with "--"; the first argument that does not, or
// everything after a lone "--", forms the DOS command tail (joined by single blanks).
#include <functional>
#include <string>

#include "platform/pc.h"

namespace pc::host {

struct ProgramInfo {
  std::string name;     // "zantrell"
  std::string version;  // "2.0"
  std::string summary;  // one line for --help
  // The program's own part of --help: what it is, its keys and its command tail (several
  // lines, each ended by "\n"); empty for none.
  std::string about;
};

using ProgramMain = std::function<void(Pc&)>;

// Parses the command line, builds the host and the PC, runs `main` and returns the exit code:
// the program's own (through Pc::exit / Halt), 0 when `main` returns, 124 when --until ended
// the run, 2 with a one-line message on standard error for a bad option or event file.
int runProgram(int argc, char** argv, const ProgramInfo& info, const ProgramMain& main);

}  // namespace pc::host
