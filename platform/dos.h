// SPDX-License-Identifier: MIT
#pragma once
// DOS files, the directory and the command interpreter. Files live in the current directory
// (the host's, at the start of the run); names match case-insensitively, so "BRKDRVR.MNU"
// finds "brkdrvr.mnu", and "\" separates folders like "/". A drive letter other than the
// current drive ("A:DATA.DAT") is a drive without a disk: DosError 71.
// Failures throw DosError with the standard numbers: 53 file not found, 61 disk full, 64 bad
// file name, 71 disk not ready, 75 path/file access error, 76 path not found, 52 bad file
// number.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct DirEntry {
  std::string name;  // as stored on the host
  bool directory = false;
  std::uint64_t size = 0;
};

class Dos {
 public:
  explicit Dos(std::filesystem::path currentDirectory, std::string commandInterpreter = "/bin/sh");
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  // The host path a DOS name resolves to (an existing file of any case, else the name as
  // given in an existing folder). Throws 64 for a name DOS would refuse (empty, control
  // characters, or any of  " * ? < > | ), 76 for a missing folder, 71 for another drive.
  std::filesystem::path resolve(std::string_view dosName) const;
  bool exists(std::string_view dosName) const;
  // The whole contents of a file (OPEN FOR INPUT / BINARY and read): a regular file (75
  // otherwise), opened without blocking, of at most kReadLimit bytes (7, out of memory,
  // beyond).
  static constexpr std::size_t kReadLimit = 16u << 20;
  std::string readFile(std::string_view dosName) const;
  // OPEN FOR OUTPUT (created or emptied) / FOR APPEND (created if missing). Returns a file
  // number >= 1.
  int create(std::string_view dosName);
  int append(std::string_view dosName);
  // Writes one record at once (unbuffered, one write() of the whole record, at the end of the
  // file for a file opened for appending), so a full disk shows at the write that meets it
  // (61). A record is written whole or not at all: on a short write the part that found room
  // is cut off again while it is still the end of the file (a line another program appended
  // after it stays), then the error is thrown.
  void write(int fileNumber, std::string_view bytes);
  void close(int fileNumber);  // closing a file number that is not open does nothing
  void closeAll();
  bool isOpen(int fileNumber) const;

  // The entries of the current directory (sorted by name, without "." and ".."), and the
  // free bytes of its drive. Throws 71 when the directory cannot be read.
  std::vector<DirEntry> listDirectory() const;
  std::uint64_t freeBytes() const;

  // Runs a command through the command interpreter (the host's shell: interpreter -c
  // command) and returns its exit status. Throws DosError(5) when the interpreter cannot be
  // started. Host screens are suspended around it by Pc::runCommand.
  int runCommand(const std::string& command);

  const std::filesystem::path& currentDirectory() const { return cwd_; }

 private:
  std::filesystem::path cwd_;
  std::string interpreter_;
  std::map<int, int> files_;  // file number -> host descriptor
  int nextNumber_ = 1;
};

}  // namespace pc
