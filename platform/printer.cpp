// SPDX-License-Identifier: MIT
#include "platform/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/errors.h"

extern char** environ;

namespace pc {

namespace {

constexpr std::uint8_t kReady = 0x90;    // not busy, selected
constexpr std::uint8_t kFailure = 0x09;  // I/O error, time-out

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t pos = 0;
  while (pos <= dirs.size()) {
    std::size_t colon = dirs.find(':', pos);
    if (colon == std::string::npos) colon = dirs.size();
    const std::string dir = dirs.substr(pos, colon - pos);
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return true;
    pos = colon + 1;
  }
  return false;
}

// Whether a printer file can take output: a regular file, or a name that can become one in
// an existing folder. A FIFO, a device, a socket or a folder is refused: a reader that never
// comes would hold the program for ever.
bool printableFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode);
  if (errno != ENOENT) return false;
  const std::string::size_type slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

Printer::Printer(std::string target) : target_(std::move(target)) {
  if (target_ == "lpr") commandFound_ = onPath("lpr");
}

Printer::~Printer() { flush(); }

std::uint8_t Printer::status() const {
  if (!present() || failed_) return kFailure;
  if (target_ == "lpr") return commandFound_ ? kReady : kFailure;
  if (fd_ < 0 && !printableFile(target_)) return kFailure;
  return kReady;
}

void Printer::open() {
  if (fd_ >= 0) return;
  if (target_ != "lpr") {
    // Opened without waiting (a FIFO with no reader fails at once instead of blocking), then
    // kept only when it is a regular file.
    int fd;
    do {
      fd = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd);
      fd = -1;
    }
    if (fd < 0) {
      failed_ = true;
      throw DosError(27, "Printer output " + target_ + " cannot be opened");
    }
    fd_ = fd;
    return;
  }
  // The job goes to lpr's standard input through a socket, so a print command that dies
  // early is an error here rather than a SIGPIPE that would end the program.
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    failed_ = true;
    throw DosError(27, "Printer job cannot be started");
  }
  ::shutdown(sv[1], SHUT_WR);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char arg0[] = "lpr";
  char* argv[] = {arg0, nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, "lpr", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(sv[1]);
  if (rc != 0) {
    ::close(sv[0]);
    failed_ = true;
    throw DosError(27, "The print command lpr cannot be started");
  }
  fd_ = sv[0];
  pid_ = static_cast<int>(pid);
}

void Printer::write(std::string_view text) {
  if (!present()) throw DosError(25, "Device fault");
  open();
  const bool socket = pid_ >= 0;
  while (!text.empty()) {
    const ssize_t n = socket ? ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL)
                             : ::write(fd_, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      failed_ = true;
      throw DosError(27, "Printer output failed");
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::uint8_t Printer::printChar(char c) {
  if (status() != kReady) return status();
  try {
    write(std::string_view(&c, 1));
  } catch (const DosError&) {
    return kFailure;
  }
  return status();
}

void Printer::flush() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (pid_ >= 0) {
    int wstatus = 0;
    pid_t r;
    do {
      r = ::waitpid(static_cast<pid_t>(pid_), &wstatus, 0);
    } while (r < 0 && errno == EINTR);
    if (r < 0 || !WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) failed_ = true;
    pid_ = -1;
  }
}

}  // namespace pc
