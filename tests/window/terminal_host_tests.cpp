// The terminal host on a pseudo-terminal: what the program prints reaches the terminal,
// what is typed reaches the program, and the terminal's settings come back when the host
// goes, also when the program ends by an exception.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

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

TEST_F(TerminalHostTest, TextReachesTheTerminalAndKeysTheProgram) {
  std::string why;
  std::unique_ptr<Host> host = openTerminalHost(InteractiveOptions{}, why, slave, slave);
  ASSERT_TRUE(host) << why;
  EXPECT_FALSE(sameSettings());  // raw mode
  {
    Pc machine(*host, PcOptions{});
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

TEST_F(TerminalHostTest, SettingsComeBackWhenTheProgramEndsByAnException) {
  try {
    std::string why;
    std::unique_ptr<Host> host = openTerminalHost(InteractiveOptions{}, why, slave, slave);
    ASSERT_TRUE(host) << why;
    Pc machine(*host, PcOptions{});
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
