#pragma once
// The first parallel printer: status (int 17h, function 2) and character output, sent to the
// host's print command (lpr) or appended to a file, as the profile says.
#include <cstdint>
#include <cstdio>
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
  // The status byte: 90h (not busy, selected) with a printer; 30h (time-out bits off, out of
  // paper and not selected... ) is not relied on: without a printer bit 3 (I/O error) and
  // bit 0 (time-out) are set: 09h.
  std::uint8_t status() const;
  // Prints code page 437 text. Throws DosError(25, "Device fault") without a printer and
  // DosError(27) when the output cannot be written.
  void write(std::string_view text);
  // Ends the print job (lpr: the job is sent; file: flushed). Also done by the destructor.
  void flush();

 private:
  std::string target_;
  std::FILE* out_ = nullptr;
  bool pipe_ = false;
};

}  // namespace pc
