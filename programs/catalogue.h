// SPDX-License-Identifier: MIT
#pragma once
// The catalogue of the four programs: for each its name, version, one-line description, its
// own part of --help (what it is, its keys, its command tail; on the page, the Keys panel) and
// its entry, the whole run on one emulated PC. The native entry points (NAME_main.cpp) and the
// page's (web_main.cpp) read it; nothing else repeats these facts. Each program's entry is
// defined beside its tables (NAME_entry.cpp), so a native program links only its own.
#include <vector>

#include "platform/host/run.h"

namespace programs {

struct Program {
  pc::host::ProgramInfo info;  // name, version, description, help
  pc::host::ProgramMain main;  // the run (exit code through pc.exit)
};

Program zantrellProgram();
Program mirboltProgram();
Program fenwireProgram();
Program launcherProgram();

// All four, as the page offers them.
inline std::vector<Program> catalogue() {
  return {zantrellProgram(), mirboltProgram(), fenwireProgram(), launcherProgram()};
}

}  // namespace programs
