// SPDX-License-Identifier: MIT
#pragma once
// The first parallel printer: status (int 17h, function 2) and character output, sent to the
// host's print command (lpr) or appended to a file, as the profile says.
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

class Printer {
 public:
  explicit Printer(std::string target);  // "" none, "lpr", or a file path
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  bool present() const { return !target_.empty(); }
  // The status byte (int 17h, function 2): 90h (not busy, selected) when printing can go on;
  // 09h (I/O error and time-out) without a printer, when the print command cannot be found,
  // when the printer file is not a regular file (a FIFO, a device, a folder) or cannot be
  // made, or after the output failed. A program tests bits 5, 3 and 0 for a failure.
  std::uint8_t status() const;
  // Prints code page 437 text. Throws DosError(25, "Device fault") without a printer and
  // DosError(27) when the output cannot be written. A printer file is opened without waiting
  // and only as a regular file, so output never blocks on a reader.
  void write(std::string_view text);
  // int 17h, function 0: prints one character and answers the status byte; never throws.
  std::uint8_t printChar(char c);
  // Ends the print job (lpr: the job is handed to the print command; file: closed, so the
  // next output is appended). Also done by the destructor. A failed job shows in status().
  void flush();

 private:
  void open();
  std::string target_;
  bool commandFound_ = false;  // "lpr": the print command exists on the PATH
  int fd_ = -1;                // the open job (file descriptor or the socket to lpr)
  int pid_ = -1;               // the lpr process of the job
  bool failed_ = false;
};

}  // namespace pc
