// SPDX-License-Identifier: MIT
// The service manager's watchdog as the manager meets it: datagrams on the socket named by
// NOTIFY_SOCKET, READY=1 first and WATCHDOG=1 each half interval, nothing otherwise.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/notify/watchdog.h"
#include "tests/support/headless_run.h"

namespace {

using pc::host::Watchdog;
using namespace std::chrono_literals;

// A manager's end of the protocol: a datagram socket bound to a path or an abstract name.
struct Manager {
  explicit Manager(const std::string& socketName) : name(socketName) {
    fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    if (name[0] == '@') address.sun_path[0] = '\0';
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address),
                     static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size())),
              0)
        << std::strerror(errno);
  }
  ~Manager() { ::close(fd); }
  // The messages received since the last call.
  std::vector<std::string> received() {
    std::vector<std::string> messages;
    char buffer[256];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
      messages.emplace_back(buffer, static_cast<std::size_t>(n));
    return messages;
  }
  std::string name;
  int fd = -1;
};

struct Environment {
  Environment(const std::string& socket, const char* usec, const char* pid) {
    set("NOTIFY_SOCKET", socket.c_str());
    set("WATCHDOG_USEC", usec);
    set("WATCHDOG_PID", pid);
  }
  ~Environment() {
    for (const char* name : {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"}) ::unsetenv(name);
  }
  static void set(const char* name, const char* value) {
    if (value != nullptr)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
};

TEST(Watchdog, ReadyOnceThenAWatchdogMessageEachHalfInterval) {
  support::TempDir dir;
  for (const std::string& name :
       {(dir / "notify").string(), "@brakemoor-watchdog-test-" + std::to_string(::getpid())}) {
    SCOPED_TRACE(name);
    Manager manager(name);
    const std::string pid = std::to_string(::getpid());
    Environment env(name, "2000000", pid.c_str());  // WatchdogSec=2
    Watchdog watchdog;
    ASSERT_TRUE(watchdog.enabled());
    EXPECT_EQ(watchdog.interval(), 2s);
    const auto t0 = Watchdog::Clock::now();
    watchdog.alive(t0);
    EXPECT_EQ(manager.received(), std::vector<std::string>{"READY=1\nWATCHDOG=1"});
    watchdog.alive(t0 + 900ms);
    EXPECT_TRUE(manager.received().empty());
    watchdog.alive(t0 + 1000ms);
    watchdog.alive(t0 + 1100ms);
    EXPECT_EQ(manager.received(), std::vector<std::string>{"WATCHDOG=1"});
    watchdog.alive(t0 + 2100ms);
    EXPECT_EQ(manager.received(), std::vector<std::string>{"WATCHDOG=1"});
  }
  // The exhibit's 90 s: every 5 s, so the start script's wait of up to a minute between two
  // programs fits after the last word of the one before.
  Manager manager((dir / "notify90").string());
  Environment env(manager.name, "90000000", nullptr);
  Watchdog watchdog;
  const auto t0 = Watchdog::Clock::now();
  for (int s = 0; s <= 20; ++s) watchdog.alive(t0 + s * 1s);
  EXPECT_EQ(manager.received().size(), 5u);  // at 0, 5, 10, 15 and 20 s
}

TEST(Watchdog, SaysNothingWhenItIsNotThisProcesssOrThereIsNoManager) {
  support::TempDir dir;
  Manager manager((dir / "notify").string());
  const auto t0 = Watchdog::Clock::now();
  struct Case {
    const char* what;
    std::string socket;
    const char* usec;
    const char* pid;
    std::vector<std::string> messages;
  };
  const std::string other = std::to_string(::getpid() + 1);
  const Case cases[] = {
      {"no NOTIFY_SOCKET", "", "2000000", nullptr, {}},
      {"another process's watchdog", manager.name, "2000000", other.c_str(), {}},
      {"no watchdog: READY=1 alone", manager.name, nullptr, nullptr, {"READY=1"}},
      {"a bad interval: READY=1 alone", manager.name, "2s", nullptr, {"READY=1"}},
      {"a relative socket name", "notify", "2000000", nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Environment env(c.socket, c.usec, c.pid);
    if (c.socket.empty()) ::unsetenv("NOTIFY_SOCKET");
    Watchdog watchdog;
    for (int i = 0; i < 5; ++i) watchdog.alive(t0 + i * 1s);
    EXPECT_EQ(manager.received(), c.messages);
  }
}

}  // namespace
