// SPDX-License-Identifier: MIT
#include "platform/host/notify/watchdog.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#ifdef BRAKEMOOR_HAVE_LIBSYSTEMD
#include <systemd/sd-daemon.h>
#endif

namespace pc::host {

namespace {

// A whole positive number of the text, or 0.
long long positive(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  long long n = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9' || n > 1'000'000'000'000'000LL) return 0;
    n = n * 10 + (*p - '0');
  }
  return n;
}

}  // namespace

Watchdog::Watchdog(const std::function<const char*(const char*)>& env, long pid) {
  const char* socket = env("NOTIFY_SOCKET");
  if (socket == nullptr || (socket[0] != '/' && socket[0] != '@') || socket[1] == '\0') return;
  // The watchdog of another process (the main process of the unit) is that one's to feed,
  // unless it let its children do it (the start script unsets WATCHDOG_PID for them).
  if (const char* watchdogPid = env("WATCHDOG_PID"); watchdogPid != nullptr && *watchdogPid) {
    if (positive(watchdogPid) != pid) return;
  }
  if (std::strlen(socket) >= sizeof(sockaddr_un::sun_path)) return;
  socket_ = socket;
  interval_ = std::chrono::microseconds(positive(env("WATCHDOG_USEC")));
}

Watchdog::Watchdog() : Watchdog(std::getenv, static_cast<long>(::getpid())) {}

Watchdog::~Watchdog() {
  if (fd_ >= 0) ::close(fd_);
}

void Watchdog::alive(Clock::time_point now) {
  if (socket_.empty()) return;
  if (!ready_) {
    // A program of the start script is not the unit's first: its READY=1 alone would not
    // count as a sign of life, so the first message is both.
    ready_ = true;
    send(interval_ == Clock::duration::zero() ? "READY=1" : "READY=1\nWATCHDOG=1");
  } else if (interval_ == Clock::duration::zero() || now < next_) {
    return;
  } else {
    send("WATCHDOG=1");
  }
  // Half the interval, as sd_watchdog_enabled(3) advises, and at most 5 s: the start script's
  // wait between two programs (up to a minute) must fit in the interval after the last word
  // of the program before.
  next_ = now + std::min<Clock::duration>(interval_ / 2, std::chrono::seconds(5));
}

void Watchdog::send(const char* message) {
#ifdef BRAKEMOOR_HAVE_LIBSYSTEMD
  (void)fd_;
  sd_notify(0, message);  // to NOTIFY_SOCKET, as found above
#else
  // The datagram of sd_notify(3), to a path or an abstract name ("@" for its leading NUL).
  if (fd_ < 0) fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socket_.data(), socket_.size());
  if (address.sun_path[0] == '@') address.sun_path[0] = '\0';
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket_.size());
  // A manager that is gone or busy loses the message; the program goes on either way.
  (void)::sendto(fd_, message, std::strlen(message), MSG_NOSIGNAL | MSG_DONTWAIT,
                 reinterpret_cast<const sockaddr*>(&address), length);
#endif
}

}  // namespace pc::host
