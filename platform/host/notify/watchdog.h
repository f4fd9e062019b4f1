// SPDX-License-Identifier: MIT
#pragma once
// The service manager's watchdog, for an exhibit run by the systemd user unit (Type=notify,
// WatchdogSec=): the interactive hosts tell the manager from their waits and polls that the
// program still answers, so a program that hangs (a loop, a blocked write) stops telling it
// and is ended and started again.
//
// The protocol is systemd's sd_notify(3): datagrams "READY=1" and "WATCHDOG=1" to the socket
// named by NOTIFY_SOCKET (a path, or "@name" in the abstract namespace). Through libsystemd's
// sd_notify where it was installed at build time, else the datagram itself. Nothing is sent
// when NOTIFY_SOCKET is unset, when WATCHDOG_PID names another process, or (for WATCHDOG=1)
// when WATCHDOG_USEC is unset or not a positive number.
#include <chrono>
#include <functional>
#include <string>

namespace pc::host {

class Watchdog {
 public:
  using Clock = std::chrono::steady_clock;
  // `env` looks up a variable (std::getenv); `pid` is this process's id.
  Watchdog(const std::function<const char*(const char*)>& env, long pid);
  // From the process's own environment.
  Watchdog();
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  // Says "READY=1" (with "WATCHDOG=1") the first time, then "WATCHDOG=1" whenever half the
  // watchdog's interval, at most 5 s, has passed since the last one. Costs one clock reading
  // otherwise.
  void alive() { alive(Clock::now()); }
  void alive(Clock::time_point now);

  bool enabled() const { return !socket_.empty(); }
  Clock::duration interval() const { return interval_; }  // zero: no watchdog

 private:
  void send(const char* message);

  std::string socket_;  // NOTIFY_SOCKET; empty: nothing is sent
  Clock::duration interval_{};
  bool ready_ = false;
  Clock::time_point next_{};
  int fd_ = -1;
};

}  // namespace pc::host
