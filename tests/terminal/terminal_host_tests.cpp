// SPDX-License-Identifier: MIT
// The terminal host on a pseudo-terminal: what the program prints reaches the terminal,
// what is typed reaches the program, and the terminal's settings come back when the host
// goes, also when the program ends by an exception.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/host/terminal/pseudo_terminal.h"
#include "platform/host/terminal/terminal_host.h"
#include "platform/pc.h"

namespace pc::host {
namespace {

class TerminalHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TERM", "xterm-256color", 1);  // whatever terminal ran the tests
    ASSERT_TRUE(pty.ok());
    slave = pty.slave();
  }
  std::string drain() { return pty.drain(); }
  bool sameSettings() { return pty.settingsAsOpened(); }
  PseudoTerminal pty{25, 80};
  int slave = -1;
};

// Reads what the terminal shows until `text` is among it; false when a second passes
// without it (the last pieces drained then went nowhere).
bool drainUntil(PseudoTerminal& pty, const std::string& text, std::string* seen = nullptr) {
  std::string all;
  for (int quiet = 0; quiet < 20;) {
    const std::string piece = pty.drain();
    all += piece;
    if (all.find(text) != std::string::npos) {
      if (seen) *seen = all;
      return true;
    }
    quiet = piece.empty() ? quiet + 1 : 0;
  }
  if (seen) *seen = all;
  return false;
}

// The PC runs on a thread of its own, so that it can be held while the test looks on.
class HeldTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TERM", "xterm-256color", 1);
    ASSERT_TRUE(pty.ok());
    std::string why;
    host = openTerminalHost(InteractiveOptions{}, why, pty.slave(), pty.slave());
    ASSERT_TRUE(host) << why;
  }
  void run() {
    worker = std::thread([this] {
      try {
        const PcOptions options;
        Pc machine(*host, options);
        machine.video().setScreen(0);
        machine.video().printAt(1, 1, "TOP ROW");
        machine.video().putCell(25, 1, 'B');
        machine.video().printAt(25, 2, "OTTOM ROW");
        while (!stop) {
          machine.keysWaiting();
          ++polls;
        }
      } catch (const Halt& h) {
        exitCode = h.exitCode;
      }
    });
  }
  void TearDown() override {
    stop = true;
    if (worker.joinable()) worker.join();
    host.reset();
  }
  PseudoTerminal pty{24, 80};
  std::unique_ptr<Host> host;
  std::thread worker;
  std::atomic<bool> stop{false};
  std::atomic<long> polls{0};
  std::atomic<int> exitCode{-1};
};

TEST_F(HeldTerminalTest, ARowShortShowsTheSizeNeededAndGoesOnWhenResized) {
  run();
  std::string seen;
  ASSERT_TRUE(drainUntil(pty, "needs 80 x 25", &seen)) << seen;
  EXPECT_NE(seen.find("80 x 24"), std::string::npos);
  EXPECT_EQ(seen.find("TOP ROW"), std::string::npos);  // no screen cut short
  // The program waits while it cannot be seen.
  const long held = polls;
  pty.drain();
  EXPECT_EQ(polls, held);

  pty.resize(24, 100);  // wider is not enough
  ASSERT_TRUE(drainUntil(pty, "100 x 24", &seen)) << seen;
  pty.resize(25, 80);
  ASSERT_TRUE(drainUntil(pty, "OTTOM ROW", &seen)) << seen;
  EXPECT_NE(seen.find("TOP ROW"), std::string::npos);
  EXPECT_GT(polls, held);
  EXPECT_EQ(exitCode, -1);
}

TEST_F(HeldTerminalTest, CtrlCEndsTheProgramAtTheSizeMessage) {
  run();
  std::string seen;
  ASSERT_TRUE(drainUntil(pty, "needs 80 x 25", &seen)) << seen;
  ASSERT_TRUE(pty.type("q\x1b\x03"));
  worker.join();
  EXPECT_EQ(exitCode, 130);
}

// The terminal goes away (a closed terminal window, a killed tmux session, a dropped SSH
// connection) while the program runs: it ends as a SIGHUP ends it, 129, instead of polling
// a terminal that will never send anything again (within 2 s, or it is counted as not ended).
int endAfterHangUp(PseudoTerminal& pty, const std::atomic<int>& exitCode,
                   const std::string& shown) {
  std::string seen;
  if (!drainUntil(pty, shown, &seen)) return -2;
  pty.hangUp();
  for (int i = 0; i < 200 && exitCode == -1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return exitCode;
}

TEST_F(HeldTerminalTest, AHangUpEndsTheProgramWith129) {
  pty.resize(25, 80);
  run();
  EXPECT_EQ(endAfterHangUp(pty, exitCode, "OTTOM ROW"), 129);
}

TEST_F(HeldTerminalTest, AHangUpAtTheSizeMessageEndsItToo) {
  run();
  EXPECT_EQ(endAfterHangUp(pty, exitCode, "needs 80 x 25"), 129);
}

TEST_F(TerminalHostTest, TextReachesTheTerminalAndKeysTheProgram) {
  std::string why;
  std::unique_ptr<Host> host = openTerminalHost(InteractiveOptions{}, why, slave, slave);
  ASSERT_TRUE(host) << why;
  EXPECT_FALSE(sameSettings());  // raw mode
  {
    const PcOptions options;
    Pc machine(*host, options);
    machine.video().setScreen(0);
    machine.video().printAt(3, 5, "HELLO TERMINAL");
    const double deadline = host->now() + 1;
    while (host->now() < deadline) machine.keysWaiting();
    const std::string shown = drain();
    EXPECT_NE(shown.find("\x1b[?1049h"), std::string::npos);  // the alternate screen
    EXPECT_NE(shown.find("HELLO TERMINAL"), std::string::npos);

    ASSERT_TRUE(pty.type("z\x1b[A"));
    std::string keys;
    const double until = host->now() + 1;
    while (keys.size() < 3 && host->now() < until) keys += machine.inkey();
    EXPECT_EQ(keys, std::string("z") + extendedKey(key::up));
  }
  host.reset();
  EXPECT_TRUE(sameSettings());
  EXPECT_NE(drain().find("\x1b[?1049l"), std::string::npos);  // back to the main screen
}

// With a mouse, the driver's text cursor is drawn where the program put it, and a click
// reaches the driver at its cell.
TEST_F(TerminalHostTest, TheMouseCursorIsDrawnAndClicksReachTheDriver) {
  setenv("COLORTERM", "truecolor", 1);
  std::string why;
  std::unique_ptr<Host> host = openTerminalHost(InteractiveOptions{}, why, slave, slave);
  unsetenv("COLORTERM");
  ASSERT_TRUE(host) << why;
  const PcOptions options;
  Pc machine(*host, options);
  machine.video().setScreen(0);
  machine.video().color(7, 1);  // grey on blue
  machine.video().cls();
  machine.video().printAt(6, 4, "A: Driven Pendulum");
  ASSERT_NE(machine.mouseReset(), 0);
  machine.mouseSetPosition(3 * 8, 5 * 8);
  auto settle = [&] {
    const double deadline = host->now() + 0.3;
    while (host->now() < deadline) machine.keysWaiting();
    return drain();
  };
  EXPECT_EQ(settle().find("38;2;0;0;170;48;2;170;85;0m"), std::string::npos);  // hidden
  machine.mouseShow();
  // (17h AND 77h) XOR 77h = 60h: black on brown; the cell's character stays.
  const std::string shown = settle();
  EXPECT_NE(shown.find("\x1b[6;4H\x1b[0;38;2;0;0;0;48;2;170;85;0mA"), std::string::npos)
      << ::testing::PrintToString(shown);
  machine.mouseSetPosition(3 * 8, 6 * 8);  // the cursor keys move it: the old cell comes back
  const std::string moved = settle();
  EXPECT_NE(moved.find("\x1b[6;4H\x1b[0;38;2;170;170;170;48;2;0;0;170mA"), std::string::npos)
      << ::testing::PrintToString(moved);
  const std::size_t below = moved.find("\x1b[7;4H");  // a blank: its background shows
  ASSERT_NE(below, std::string::npos) << ::testing::PrintToString(moved);
  EXPECT_NE(moved.substr(below, moved.find('m', below) + 1 - below).find(";48;2;170;85;0m"),
            std::string::npos)
      << ::testing::PrintToString(moved);

  ASSERT_TRUE(pty.type("\x1b[<0;12;6M\x1b[<0;12;6m"));
  settle();
  const MousePresses p = machine.mousePresses(0);
  EXPECT_EQ(p.count, 1);
  EXPECT_EQ(p.x, 11 * 8);  // the cell itself, as the driver counts text cells
  EXPECT_EQ(p.y, 5 * 8);
}

TEST_F(TerminalHostTest, SettingsComeBackWhenTheProgramEndsByAnException) {
  try {
    std::string why;
    std::unique_ptr<Host> host = openTerminalHost(InteractiveOptions{}, why, slave, slave);
    ASSERT_TRUE(host) << why;
    const PcOptions options;
    Pc machine(*host, options);
    machine.exit(3);
  } catch (const Halt& h) {
    EXPECT_EQ(h.exitCode, 3);
  }
  EXPECT_TRUE(sameSettings());
}

TEST_F(TerminalHostTest, OneTerminalHostAtATime) {
  std::string why;
  std::unique_ptr<Host> first = openTerminalHost(InteractiveOptions{}, why, slave, slave);
  ASSERT_TRUE(first) << why;
  EXPECT_FALSE(openTerminalHost(InteractiveOptions{}, why, slave, slave));
  EXPECT_FALSE(why.empty());
  first.reset();
  EXPECT_TRUE(openTerminalHost(InteractiveOptions{}, why, slave, slave));
}

TEST(TerminalHost, RefusesWhatIsNotATerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string why;
  EXPECT_FALSE(openTerminalHost(InteractiveOptions{}, why, fds[0], fds[1]));
  EXPECT_EQ(why, "standard input and output are not a terminal");
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
}  // namespace pc::host
