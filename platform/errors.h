// SPDX-License-Identifier: MIT
#pragma once
// Failures of the emulated PC. A failing platform operation throws DosError carrying the
// standard error number (5 illegal function call, 7 out of memory, 52 bad file number,
// 53 file not found, 61 disk full, 64 bad file name, 71 disk not ready, 75 path/file access
// error, 76 path not found). Programs install their handlers as try blocks around the work.
//
// Halt is not an error: it unwinds a program run to its entry point with an exit code (the
// program ending itself, the window being closed, --until running out, or the host losing
// its display or terminal). It deliberately does not derive from std::exception, so
// handlers that catch std::exception or DosError never swallow it; code that uses catch (...)
// must rethrow it.
#include <stdexcept>
#include <string>
#include <utility>

namespace pc {

class DosError : public std::runtime_error {
 public:
  DosError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
  explicit DosError(int code) : DosError(code, "DOS error " + std::to_string(code)) {}
  int code() const { return code_; }

 private:
  int code_;
};

namespace err {
inline constexpr int illegalFunctionCall = 5;
inline constexpr int outOfMemory = 7;
inline constexpr int outOfStringSpace = 14;
inline constexpr int badFileNumber = 52;
inline constexpr int fileNotFound = 53;
inline constexpr int diskFull = 61;
inline constexpr int badFileName = 64;
inline constexpr int diskNotReady = 71;
inline constexpr int pathFileAccessError = 75;
inline constexpr int pathNotFound = 76;
}  // namespace err

struct Halt {
  Halt() = default;
  Halt(int code, std::string why = {}) : exitCode(code), hostFailure(std::move(why)) {}
  int exitCode = 0;
  // A host that failed (its display or terminal lost) says why here, one line without the
  // program's name, for the end of the run; empty for every other end.
  std::string hostFailure;
};

}  // namespace pc
