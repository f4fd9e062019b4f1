// SPDX-License-Identifier: MIT
#pragma once
// A pseudo-terminal pair for exercising the terminal host without a real terminal (tests and
// measurements): the host opens the slave side as its terminal; the master side reads what it
// wrote and types keys into it. Keeps the terminal headers inside the host folder.
#include <string>
#include <string_view>

namespace pc::host {

class PseudoTerminal {
 public:
  // Opens a pair of `rows` x `columns`; ok() is false when the system has none to give.
  PseudoTerminal(int rows, int columns);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int slave() const { return slave_; }
  // Everything written to the terminal so far (waits up to 50 ms for more after each piece).
  std::string drain();
  // Reads and drops what was written, waiting up to 50 ms for something; the bytes read (a
  // reader that keeps the terminal drained, as a terminal emulator does).
  long readSome();
  // Types bytes as the keyboard of the terminal; false when not all were taken.
  bool type(std::string_view bytes);
  // Gives the terminal a new size and tells this process so (SIGWINCH), as the system tells
  // the programs of a terminal whose window was resized.
  void resize(int rows, int columns);
  // Closes the terminal's side, as a terminal window, a tmux session or an SSH connection
  // that goes away: the slave side hangs up.
  void hangUp();
  // True when the terminal's line settings (local, input and output modes, VMIN) are those
  // it had when it was opened.
  bool settingsAsOpened() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  struct Settings {
    unsigned long lflag = 0, iflag = 0, oflag = 0;
    unsigned vmin = 0;
    bool operator==(const Settings&) const = default;
  };
  Settings readSettings() const;
  Settings opened_{};
};

}  // namespace pc::host
