// SPDX-License-Identifier: MIT
#pragma once
// Helpers of the package's tests: the source and build folders, a shell command's exit code, a
// path quoted for the shell, the lines of a text, whether the programs are built, LF line ends.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/headless_run.h"

namespace package_test {

namespace fs = std::filesystem;
inline const fs::path kSource = BRAKEMOOR_SOURCE_DIR;
inline const fs::path kBinary = BRAKEMOOR_BINARY_DIR;

inline int runShell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A path as one word of a shell command.
inline std::string quoted(const fs::path& path) {
  std::string out = "'";
  for (char c : path.string()) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

using support::linesOf;

inline bool programsBuilt() {
  for (const char* program : {"zantrell", "mirbolt", "fenwire", "launcher"}) {
    if (!fs::exists(kBinary / "programs" / program)) return false;
  }
  return true;
}

// A file's bytes with LF line ends in place of CR LF.
inline std::string withLfLineEnds(std::string bytes) {
  std::erase(bytes, '\r');
  return bytes;
}

}  // namespace package_test
