// SPDX-License-Identifier: MIT
#include "platform/file_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pc {

// Reads a whole regular file into memory within a byte limit, and words sizes and failures for
// messages. A failed read gives nullopt and a phrase in why; for a file over the limit that phrase
// uses sizeText, which takes MB or kB only for exact multiples: 65536 gives "64 kB", 1500 stays
// "1500 bytes".
std::string sizeText(std::size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " kB";
  return std::to_string(bytes) + " bytes";
}

std::optional<std::string> readFileText(const std::filesystem::path& path, std::size_t limit,
                                        std::string& why, bool* missing) {
  if (missing) *missing = false;
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (missing) *missing = errno == ENOENT;
    why = std::string("cannot be opened (") + std::strerror(errno) + ")";
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // st starts zeroed, so when fstat itself fails the mode is no folder's and the second phrase
    // is used.
    why = S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file";
    return std::nullopt;
  }
  std::string text;
  char buffer[16384];
  // One byte past the limit tells a file that is too large, whatever its size said.
  while (text.size() <= limit) {
    // With a limit of 65536 the loop gathers at most 65537 bytes: a file of exactly 65536 passes,
    // one byte more is refused after the loop.
    const std::size_t want = std::min(sizeof buffer, limit + 1 - text.size());
    const ssize_t n = ::read(fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::string("cannot be read (") + std::strerror(errno) + ")";
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (text.size() > limit) {
    why = "is larger than " + sizeText(limit);
    return std::nullopt;
  }
  return text;
}

}  // namespace pc
