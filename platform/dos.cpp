// SPDX-License-Identifier: MIT
#include "platform/dos.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <system_error>

#include "platform/ascii.h"
#include "platform/errors.h"

// Carries out a DOS program's file work on the host's POSIX calls. A DOS name first goes through
// resolve, which walks it folder by folder from cwd_ and matches names in any case; openPath then
// opens the result, and create and append file the descriptor in files_ under a number that write
// and close look up later. Host errors are turned into DOS codes and thrown as DosError with a
// message ending in the name concerned. The process's own directory is never changed here: cwd_ is
// prefixed to paths and handed to the child that runCommand starts.
extern char** environ;

namespace pc {

namespace fs = std::filesystem;

namespace {

constexpr int kTooManyFiles = 67;

// The DOS error number of a failed host file operation.
int dosErrorOf(int e) {
  switch (e) {
    case ENOENT:
      return err::fileNotFound;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return err::diskFull;
    case EACCES:
    case EISDIR:
    case EROFS:
    case EPERM:
    case ETXTBSY:
    case EEXIST:
    case ENXIO:
    case ELOOP:
      return err::pathFileAccessError;
    case ENOTDIR:
      return err::pathNotFound;
    case EIO:
      return err::diskNotReady;
    case ENAMETOOLONG:
      return err::badFileName;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    // An errno not listed above still becomes a DOS code, so callers need no path for raw host
    // errors.
    default:
      return err::pathFileAccessError;
  }
}

const char* messageOf(int code) {
  switch (code) {
    case err::fileNotFound:
      return "File not found";
    case err::diskFull:
      return "Disk full";
    case err::outOfMemory:
      return "Out of memory";
    case err::badFileName:
      return "Bad file name";
    case err::diskNotReady:
      return "Disk not ready";
    case err::pathFileAccessError:
      return "Path/File access error";
    case err::pathNotFound:
      return "Path not found";
    case err::badFileNumber:
      return "Bad file number";
    case kTooManyFiles:
      return "Too many files";
    default:
      return "DOS error";
  }
}

// Throws, so a caller holding a descriptor that is not in files_ must close it first. For a
// missing A.TXT the text is "File not found: A.TXT".
[[noreturn]] void fail(int code, std::string_view name) {
  throw DosError(code, std::string(messageOf(code)) + ": " + std::string(name));
}

// Only ASCII letters fold; bytes above 127 must be identical to match.
bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii::lower(a[i]) != ascii::lower(b[i])) return false;
  return true;
}

// Bytes compare as unsigned, which puts names starting above 127 after the ASCII ones. Names equal
// but for case fall through to the plain comparison, so "A.TXT" comes before "a.txt" and the
// sorted order does not depend on the order the host lists them in.
bool lessNoCase(const std::string& a, const std::string& b) {
  const auto n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(ascii::lower(a[i]));
    const auto cb = static_cast<unsigned char>(ascii::lower(b[i]));
    if (ca != cb) return ca < cb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// The entry of `dir` named `name` in any case: the exact name when it exists, else the first
// (in byte order) of the names that differ only in case.
std::optional<std::string> findEntry(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  // The link itself is examined, not its target, so a dangling link with the exact name still
  // counts as an entry.
  if (fs::exists(fs::symlink_status(dir / name, ec))) return name;
  std::optional<std::string> best;
  fs::directory_iterator it(dir, ec);
  if (ec) return std::nullopt;
  for (const auto& entry : it) {
    const std::string candidate = entry.path().filename().string();
    // Keeping the smallest candidate makes the choice independent of the listing order: with
    // "Log.txt" and "LOG.txt" present, "log.txt" finds "LOG.txt".
    if (equalNoCase(candidate, name) && (!best || candidate < *best)) best = candidate;
  }
  return best;
}

// Opens a resolved path; O_NONBLOCK keeps a FIFO from hanging the program, then is cleared.
int openPath(const fs::path& path, int flags, std::string_view dosName) {
  int fd;
  do {
    // O_CLOEXEC keeps the program's open files out of the command interpreter that runCommand
    // starts.
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // Creating a file fails with ENOENT only when its folder is gone.
    const int e = errno;
    fail(e == ENOENT && (flags & O_CREAT) ? err::pathNotFound : dosErrorOf(e), dosName);
  }
  const int fl = ::fcntl(fd, F_GETFL);
  // Left set, the flag would make later reads and writes on a pipe or device fail with EAGAIN
  // instead of waiting.
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

}  // namespace

Dos::Dos(fs::path currentDirectory, std::string commandInterpreter)
    : cwd_(std::move(currentDirectory)), interpreter_(std::move(commandInterpreter)) {}

Dos::~Dos() { closeAll(); }

// Turns a DOS name into a host path. Folders along the way must exist, but the last part need not:
// it keeps the spelling given, so create and append can make it. With a folder "Data" present,
// "C:\data\..\new.txt" steps into Data, back out, and gives cwd_/new.txt.
fs::path Dos::resolve(std::string_view dosName) const {
  if (dosName.empty()) fail(err::badFileName, dosName);
  for (char c : dosName) {
    // Without the cast, bytes above 127 would be negative where char is signed and be refused as
    // control characters.
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || c == '"' || c == '*' || c == '?' || c == '<' || c == '>' || c == '|')
      fail(err::badFileName, dosName);
  }
  std::string_view rest = dosName;
  if (rest.size() >= 2 && rest[1] == ':') {
    const auto drive = static_cast<unsigned char>(rest[0]);
    if (!std::isalpha(drive)) fail(err::badFileName, dosName);
    // Another letter is a valid drive with nothing in it, hence a different error from "1:X",
    // which is no drive at all.
    if (ascii::upper(rest[0]) != 'C') fail(err::diskNotReady, dosName);
    rest.remove_prefix(2);
  }
  if (rest.empty() || rest.find(':') != std::string_view::npos) fail(err::badFileName, dosName);

  // Components; the root of drive C is the current directory of the run, so no name reaches
  // above it.
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (true) {
    const std::size_t sep = rest.find_first_of("\\/", pos);
    const std::string_view part =
        rest.substr(pos, sep == std::string_view::npos ? std::string_view::npos : sep - pos);
    if (sep == std::string_view::npos) {
      if (part.empty()) fail(err::badFileName, dosName);  // a name ending in a separator
      parts.emplace_back(part);
      break;
    }
    // Empty parts are dropped, so a leading separator or a doubled one changes nothing: "\A\\B" is
    // the same as "A\B".
    if (!part.empty()) parts.emplace_back(part);
    pos = sep + 1;
  }
  fs::path path = cwd_;
  int depth = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part.size() > 255) fail(err::badFileName, dosName);
    const bool last = i + 1 == parts.size();
    if (part == ".") continue;
    if (part == "..") {
      // depth counts the folders appended to cwd_ so far, and each ".." takes one off; at 0 there
      // is none left to undo.
      if (depth == 0) fail(err::pathNotFound, dosName);
      path = path.parent_path();
      --depth;
      continue;
    }
    const auto found = findEntry(path, part);
    if (last) return path / (found ? *found : part);
    std::error_code ec;
    if (!found || !fs::is_directory(path / *found, ec)) fail(err::pathNotFound, dosName);
    path /= *found;
    ++depth;
  }
  // Reached when the name ends in "." or "..", which the loop skips past before its test for the
  // last part; the result is then the folder itself.
  return path;
}

// A malformed name or a missing folder answers false rather than throwing. The test follows links,
// so a dangling one is reported as absent.
bool Dos::exists(std::string_view dosName) const {
  try {
    std::error_code ec;
    return fs::exists(resolve(dosName), ec);
  } catch (const DosError&) {
    return false;
  }
}

std::string Dos::readFile(std::string_view dosName) const {
  const fs::path path = resolve(dosName);
  const int fd = openPath(path, O_RDONLY, dosName);
  struct stat st {};
  // Opening a folder for reading succeeds on the host, so it is turned away here, together with
  // pipes and devices.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fail(err::pathFileAccessError, dosName);
  }
  std::string data;
  char buf[65536];
  while (true) {
    // Tested before each read, including the one that finds the end: a file of exactly kReadLimit
    // bytes passes, one byte more is refused, and data overshoots by one buffer at most.
    if (data.size() > kReadLimit) {
      ::close(fd);
      fail(err::outOfMemory, dosName);
    }
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // close may overwrite errno, so it is saved first.
      const int e = errno;
      ::close(fd);
      fail(dosErrorOf(e), dosName);
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return data;
}

// Empties an existing file. If the open throws, nothing is recorded and the number stays
// available; after a success nextNumber_ moves on, so a closed file's number is not handed out
// again here.
int Dos::create(std::string_view dosName) {
  const int fd = openPath(resolve(dosName), O_WRONLY | O_CREAT | O_TRUNC, dosName);
  files_[nextNumber_] = fd;
  return nextNumber_++;
}

int Dos::append(std::string_view dosName) {
  const int fd = openPath(resolve(dosName), O_WRONLY | O_CREAT | O_APPEND, dosName);
  files_[nextNumber_] = fd;
  return nextNumber_++;
}

void Dos::write(int fileNumber, std::string_view bytes) {
  const auto it = files_.find(fileNumber);
  if (it == files_.end()) fail(err::badFileNumber, "#" + std::to_string(fileNumber));
  const int fd = it->second;
  const std::string name = "#" + std::to_string(fileNumber);
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!regular) {
    // A device or a pipe takes the record in as many pieces as it likes.
    for (std::size_t written = 0; written < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        fail(n < 0 ? dosErrorOf(errno) : err::diskFull, name);
      }
    }
    return;
  }
  // A file takes the record in one write, which O_APPEND places at the end of the file as it
  // is at that moment, whoever else appends to it.
  ssize_t n;
  // Only a write interrupted before it stored anything is repeated. Sending the rest after a short
  // write could split the record around another program's data.
  do {
    n = ::write(fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(bytes.size())) return;
  const int code = n < 0 ? dosErrorOf(errno) : err::diskFull;
  if (n > 0) {
    // A short write: the disk is full (or the file may not grow). A record is written whole
    // or not at all, so the part that found room is cut off again, but only while it is
    // still the end of the file: what another program appended after it is not ours to cut.
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    // With O_APPEND too, the offset after a write is the end of what was written. If 40 bytes of a
    // 100-byte record fit behind 1000, end is 1040 and start 1000.
    const off_t start = end - n;
    // end >= n also rejects the -1 of a failed lseek, as n is positive here. Truncating does not
    // move the offset, so without the seek back the next write to a file opened by create would
    // leave a gap of zeros.
    if (end >= n && ::fstat(fd, &st) == 0 && st.st_size == end && ::ftruncate(fd, start) == 0)
      ::lseek(fd, start, SEEK_SET);
  }
  fail(code, name);
}

// An unknown number is ignored, so closing twice does no harm, whereas write throws for it.
void Dos::close(int fileNumber) {
  const auto it = files_.find(fileNumber);
  if (it == files_.end()) return;
  ::close(it->second);
  files_.erase(it);
}

void Dos::closeAll() {
  for (const auto& [number, fd] : files_) ::close(fd);
  files_.clear();
}

bool Dos::isOpen(int fileNumber) const { return files_.count(fileNumber) != 0; }

std::vector<DirEntry> Dos::listDirectory() const {
  std::error_code ec;
  fs::directory_iterator it(cwd_, ec);
  if (ec) fail(err::diskNotReady, cwd_.string());
  std::vector<DirEntry> entries;
  for (auto end = fs::directory_iterator(); it != end; it.increment(ec)) {
    if (ec) fail(err::diskNotReady, cwd_.string());
    DirEntry e;
    e.name = it->path().filename().string();
    // Errors on a single entry go to their own code and do not end the listing; a file whose size
    // cannot be read is listed with 0.
    std::error_code ec2;
    e.directory = it->is_directory(ec2);
    if (!e.directory && it->is_regular_file(ec2)) {
      const auto size = it->file_size(ec2);
      e.size = ec2 ? 0 : size;
    }
    entries.push_back(std::move(e));
  }
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return lessNoCase(a.name, b.name); });
  return entries;
}

std::uint64_t Dos::freeBytes() const {
  struct statvfs st {};
  if (::statvfs(cwd_.c_str(), &st) != 0) fail(err::diskNotReady, cwd_.string());
  // f_bavail counts the blocks an unprivileged user may fill, in units of f_frsize: 1000 blocks of
  // 4096 give 4096000 bytes. Widening before the product keeps it from overflowing a narrower
  // type.
  return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
}

int Dos::runCommand(const std::string& command) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The folder change takes place in the child alone.
  posix_spawn_file_actions_addchdir_np(&actions, cwd_.c_str());
  // argv needs writable characters, hence these copies, which must live until the spawn call
  // returns. The command stays one argument, left to the interpreter to split.
  std::string arg0 = interpreter_, arg1 = "-c", arg2 = command;
  char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
  pid_t pid = -1;
  const bool hasSlash = interpreter_.find('/') != std::string::npos;
  const int rc = hasSlash
                     ? ::posix_spawn(&pid, interpreter_.c_str(), &actions, nullptr, argv, environ)
                     : ::posix_spawnp(&pid, interpreter_.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The spawn calls return the error number itself rather than setting errno.
  if (rc != 0)
    throw DosError(err::illegalFunctionCall, "Cannot start the command interpreter " +
                                                 interpreter_ + ": " +
                                                 std::generic_category().message(rc));
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid, &status, 0);
  } while (r < 0 && errno == EINTR);
  if (r < 0) throw DosError(err::illegalFunctionCall, "The command interpreter was lost");
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // The shells' convention for a child ended by a signal: signal 9 gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace pc
