// SPDX-License-Identifier: MIT
#include "platform/host/terminal/pseudo_terminal.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

namespace pc::host {

// Opens a linked pair of descriptors and plays the terminal's side through the master, while the
// code being exercised uses the slave. The line settings are recorded at opening so that
// settingsAsOpened can compare them later. The object owns both ends until destruction, except
// that hangUp gives up the master early.
PseudoTerminal::PseudoTerminal(int rows, int columns) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) {
    master_ = slave_ = -1;
    return;
  }
  opened_ = readSettings();
}

PseudoTerminal::~PseudoTerminal() {
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

void PseudoTerminal::hangUp() {
  if (master_ >= 0) close(master_);
  // Keeps the destructor from closing the same number again, which may by then belong to another
  // file.
  master_ = -1;
}

std::string PseudoTerminal::drain() {
  std::string out;
  char buf[4096];
  pollfd p{master_, POLLIN, 0};
  while (::poll(&p, 1, 50) > 0) {
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

long PseudoTerminal::readSome() {
  char buf[65536];
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, 50) <= 0) return 0;
  const ssize_t n = read(master_, buf, sizeof buf);
  return n > 0 ? static_cast<long>(n) : 0;
}

bool PseudoTerminal::type(std::string_view bytes) {
  // A short write also gives false, though its first bytes have already been delivered.
  return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void PseudoTerminal::resize(int rows, int columns) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &ws);
  // openpty does not make the pair this process's controlling terminal, so the signal is raised
  // here; its handler has run when raise returns.
  raise(SIGWINCH);
}

PseudoTerminal::Settings PseudoTerminal::readSettings() const {
  termios t{};
  tcgetattr(slave_, &t);
  return Settings{t.c_lflag, t.c_iflag, t.c_oflag, t.c_cc[VMIN]};
}

bool PseudoTerminal::settingsAsOpened() const { return readSettings() == opened_; }

}  // namespace pc::host
