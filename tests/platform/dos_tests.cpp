// SPDX-License-Identifier: MIT
// DOS files in the run's folder: case-insensitive names, the standard error numbers, the
// directory listing and commands through the interpreter.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include "platform/dos.h"
#include "platform/errors.h"
#include "programs/tables.h"
#include "tests/support/headless_run.h"

namespace {

int errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const pc::DosError& e) {
    return e.code();
  }
  return 0;
}

class DosFiles : public ::testing::Test {
 protected:
  support::TempDir dir;
  pc::Dos dos{dir.path()};
};

TEST_F(DosFiles, NamesMatchInAnyCaseFolderByFolder) {
  dir.write("brkdrvr.mnu", "menu");
  std::filesystem::create_directory(dir / "Docs");
  dir.write("Docs/Guide.Txt", "guide");
  EXPECT_EQ(dos.readFile("BRKDRVR.MNU"), "menu");
  EXPECT_EQ(dos.readFile("C:brkdrvr.MNU"), "menu");
  EXPECT_EQ(dos.readFile("c:\\Brkdrvr.mnu"), "menu");  // the root of C: is the run's folder
  EXPECT_EQ(dos.readFile("DOCS\\GUIDE.TXT"), "guide");
  EXPECT_EQ(dos.readFile("docs/guide.txt"), "guide");
  EXPECT_EQ(dos.readFile("DOCS\\..\\BRKDRVR.MNU"), "menu");
  EXPECT_TRUE(dos.exists("Brkdrvr.Mnu"));
  EXPECT_FALSE(dos.exists("A:BRKDRVR.MNU"));
  // A new file keeps the name as given; writing the same name in another case finds it.
  const int f = dos.create("New.Dat");
  dos.close(f);
  EXPECT_TRUE(dir.exists("New.Dat"));
  const int g = dos.create("NEW.DAT");
  dos.write(g, "x");
  dos.close(g);
  EXPECT_EQ(dir.read("New.Dat"), "x");
  EXPECT_FALSE(dir.exists("NEW.DAT"));
}

TEST_F(DosFiles, ErrorNumbers) {
  dir.write("plain.txt", "p");
  std::filesystem::create_directory(dir / "sub");
  const std::pair<const char*, int> reads[] = {
      {"MISSING.TXT", 53}, {"NOFOLDER\\X.TXT", 76}, {"PLAIN.TXT\\X", 76},
      {"A:X", 71},         {"B:PLAIN.TXT", 71},     {"", 64},
      {"A*B", 64},         {"X?.TXT", 64},          {"a|b", 64},
      {"C:", 64},          {"SUB\\", 64},           {"1:X", 64},
      {"NAME:X", 64},      {"..\\PLAIN.TXT", 76},   {"SUB", 75},
      {"tab\there", 64}};
  for (const auto& c : reads)
    EXPECT_EQ(errorOf([&] { dos.readFile(c.first); }), c.second) << c.first;
  EXPECT_EQ(errorOf([&] { dos.readFile(std::string(300, 'a')); }), 64);
  EXPECT_EQ(errorOf([&] { dos.create("NOFOLDER\\NEW.TXT"); }), 76);
  EXPECT_EQ(errorOf([&] { dos.create("SUB"); }), 75);
  EXPECT_EQ(errorOf([&] { dos.write(99, "x"); }), 52);
  dos.close(99);  // closing what is not open does nothing
}

TEST_F(DosFiles, AccessDeniedIs75) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  std::filesystem::create_directory(dir / "locked");
  ::chmod((dir / "locked").c_str(), 0500);
  EXPECT_EQ(errorOf([&] { dos.create("LOCKED\\X.TXT"); }), 75);
  ::chmod((dir / "locked").c_str(), 0700);
}

TEST_F(DosFiles, FullDiskShowsAtTheWrite) {
  std::filesystem::create_symlink("/dev/full", dir / "full.dat");
  const int f = dos.create("FULL.DAT");
  EXPECT_EQ(errorOf([&] { dos.write(f, "record\r\n"); }), 61);
  dos.close(f);
}

// A limit on the size of the files this process writes (RLIMIT_FSIZE), with SIGXFSZ
// ignored so that a write beyond it is short or fails with EFBIG, as on a full disk; lifted
// again by lift() or at the end of the scope. Works as any user.
class FileSizeLimit {
 public:
  FileSizeLimit() {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    lift();
    std::signal(SIGXFSZ, previous_);
  }
  void set(rlim_t bytes) {
    rlimit r = saved_;
    r.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &r);
  }
  void lift() { ::setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

TEST_F(DosFiles, ARecordIsWrittenWholeOrNotAtAll) {
  const std::string record = "01-04-1993 09:00:55  1 A\r\n";
  FileSizeLimit limit;
  // Appending with room for 6 bytes of the record: the file keeps its old length, and once
  // there is room again the next record follows the old contents directly.
  dir.write("use.log", "previous\r\n");
  const int log = dos.append("USE.LOG");
  limit.set(10 + 6);
  EXPECT_EQ(errorOf([&] { dos.write(log, record); }), 61);
  EXPECT_EQ(dir.read("use.log"), "previous\r\n");
  limit.lift();
  dos.write(log, record);
  EXPECT_EQ(dir.read("use.log"), "previous\r\n" + record);
  dos.close(log);
  // A file created for writing goes on where the last whole record ended.
  const int data = dos.create("REC.DAT");
  dos.write(data, "12\r\n");
  limit.set(4 + 2);
  EXPECT_EQ(errorOf([&] { dos.write(data, "-345\r\n"); }), 61);
  EXPECT_EQ(dir.read("REC.DAT"), "12\r\n");
  limit.lift();
  dos.write(data, "6\r\n");
  EXPECT_EQ(dir.read("REC.DAT"), "12\r\n6\r\n");
  dos.close(data);
}

// zantrell in repeat mode with the usage log: the visitor presses Esc at 10 s and leaves, so
// the visit's line is due at about 55 s; `full` runs at 11 s and leaves the log 6 bytes of
// room, `freed` at 60 s makes room again, and a second visitor comes at 70 s. The line of
// the first visit is lost whole; the second follows the old contents directly.
void usageLogOnAFullDisk(support::HeadlessRun& run, const std::function<void()>& full,
                         const std::function<void()>& freed) {
  run.tail = "{}R";
  run.until = 130;
  run.key(10.0, "Esc").key(70.0, "Esc");
  run.at(11.0, [&](pc::Pc&) { full(); });
  run.at(60.0, [&](pc::Pc&) { freed(); });
  run.at(58.0, [&](pc::Pc&) { EXPECT_EQ(run.dir.read("USE.LOG").size(), 4090u); });
  EXPECT_EQ(run.run(programs::zantrellMain), 124);
  const std::string log = run.dir.read("USE.LOG");
  ASSERT_EQ(log.size(), 4090u + 26u);
  EXPECT_EQ(log.substr(0, 4090), std::string(4088, '.') + "\r\n");
  EXPECT_EQ(log.substr(4090, 17), "01-04-1993 09:01:");
  EXPECT_EQ(log.substr(4090 + 24), "\r\n");
}

TEST(UsageLogOnAFullDisk, TheLineIsLostWholeWhenTheFileMayNotGrow) {
  support::HeadlessRun run;
  run.dir.write("USE.LOG", std::string(4088, '.') + "\r\n");
  FileSizeLimit limit;
  usageLogOnAFullDisk(
      run, [&] { limit.set(4090 + 6); }, [&] { limit.lift(); });
}

// A small tmpfs mounted on a folder (needs the right to mount: root, outside a restricted
// container), unmounted at the end of the scope.
struct SmallTmpfs {
  std::filesystem::path at;
  bool mounted = false;
  explicit SmallTmpfs(std::filesystem::path folder) : at(std::move(folder)) {
    mounted = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0;
  }
  ~SmallTmpfs() {
    if (mounted) ::umount2(at.c_str(), MNT_DETACH);
  }
};

TEST(UsageLogOnAFullDisk, TheLineIsLostWholeOnAFullFileSystem) {
  support::HeadlessRun run;
  SmallTmpfs disk(run.dir.path());
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
  // 4090 bytes fill one page but 6 bytes; a filler file then takes every other page.
  run.dir.write("USE.LOG", std::string(4088, '.') + "\r\n");
  usageLogOnAFullDisk(
      run,
      [&] {
        std::ofstream filler(run.dir / "FILLER", std::ios::binary);
        const std::string page(4096, 'f');
        while (filler.write(page.data(), static_cast<std::streamsize>(page.size()))) {
        }
      },
      [&] { std::filesystem::remove(run.dir / "FILLER"); });
}

// Two exhibits append their lines to one log on a small file system until it is full, each
// its own process with its own Dos, as fast as they can, a few times over. Every line a
// writer was told it wrote is in the log, whole and in its order, and nothing else is: a
// failed append cuts off only its own part, never the other's line written meanwhile.
TEST(UsageLogOnAFullDisk, TwoWritersKeepEachOthersLines) {
  support::TempDir dir;
  SmallTmpfs disk(dir.path());
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
  // One writer's record: "W<writer> <number>", dots to a length that varies, CR LF.
  auto record = [](int writer, int number) {
    std::string line = "W" + std::to_string(writer) + " " + std::to_string(number) + " ";
    line.append(static_cast<std::size_t>(40 + number * 37 % 300), '.');
    return line + "\r\n";
  };
  for (int round = 0; round < 40; ++round) {
    std::filesystem::remove(dir / "USE.LOG");
    int counts[2] = {0, 0};
    int pipes[2][2], start[2];
    pid_t children[2];
    ASSERT_EQ(::pipe(start), 0);  // both writers begin when it closes
    for (int w = 0; w < 2; ++w) {
      ASSERT_EQ(::pipe(pipes[w]), 0);
      children[w] = ::fork();
      ASSERT_GE(children[w], 0);
      if (children[w] == 0) {
        ::close(start[1]);
        char go;
        (void)!::read(start[0], &go, 1);
        int written = 0;
        try {
          pc::Dos dos(dir.path());
          const int log = dos.append("USE.LOG");
          for (;; ++written) dos.write(log, record(w, written));
        } catch (const pc::DosError& e) {
          if (e.code() != pc::err::diskFull) written = -e.code();
        }
        (void)!::write(pipes[w][1], &written, sizeof written);
        ::_exit(0);
      }
      ::close(pipes[w][1]);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (int w = 0; w < 2; ++w) {
      ASSERT_EQ(::read(pipes[w][0], &counts[w], sizeof counts[w]),
                static_cast<ssize_t>(sizeof counts[w]));
      ::close(pipes[w][0]);
      ::waitpid(children[w], nullptr, 0);
      ASSERT_GE(counts[w], 0) << "writer " << w << " failed with " << -counts[w];
    }
    // The log, line by line: each writer's lines in order, none cut, none missing.
    const std::string log = dir.read("USE.LOG");
    int next[2] = {0, 0};
    for (std::size_t at = 0; at < log.size();) {
      const std::size_t end = log.find("\r\n", at);
      ASSERT_NE(end, std::string::npos) << "round " << round << ": a cut line at " << at;
      const std::string line = log.substr(at, end + 2 - at);
      const int w = line.size() > 1 && line[1] == '1' ? 1 : 0;
      ASSERT_EQ(line, record(w, next[w])) << "round " << round << " at " << at;
      ++next[w];
      at = end + 2;
    }
    EXPECT_EQ(next[0], counts[0]) << "round " << round << ": lines of writer 0 lost";
    EXPECT_EQ(next[1], counts[1]) << "round " << round << ": lines of writer 1 lost";
    if (next[0] != counts[0] || next[1] != counts[1]) break;
  }
}

TEST_F(DosFiles, SpecialFilesDoNotHang) {
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(errorOf([&] { dos.readFile("PIPE"); }), 75);
  EXPECT_EQ(errorOf([&] { dos.create("PIPE"); }), 75);  // no reader: refused, not blocked
}

TEST_F(DosFiles, CreateAppendAndUnbufferedWrites) {
  dir.write("log.txt", "old\r\n");
  const int a = dos.append("LOG.TXT");
  dos.write(a, "new\r\n");
  EXPECT_EQ(dir.read("log.txt"), "old\r\nnew\r\n");  // on disk before the close
  EXPECT_TRUE(dos.isOpen(a));
  dos.close(a);
  EXPECT_FALSE(dos.isOpen(a));
  const int c = dos.create("log.txt");
  EXPECT_NE(c, a);
  EXPECT_EQ(dir.read("log.txt"), "");
  dos.closeAll();
  EXPECT_FALSE(dos.isOpen(c));
  const int m = dos.append("missing.log");
  dos.close(m);
  EXPECT_TRUE(dir.exists("missing.log"));
}

TEST_F(DosFiles, NamesAreOpenedNeverRun) {
  const char* name = "x;touch PWNED $(touch PWNED2)";
  const int f = dos.create(name);
  dos.close(f);
  EXPECT_TRUE(dir.exists(name));
  EXPECT_FALSE(dir.exists("PWNED"));
  EXPECT_FALSE(dir.exists("PWNED2"));
}

TEST_F(DosFiles, DirectoryListingSortedWithFreeBytes) {
  dir.write("b.dat", "12345");
  dir.write("A.TXT", "");
  dir.write("c.mnu", "1");
  std::filesystem::create_directory(dir / "Zeta");
  const auto entries = dos.listDirectory();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "A.TXT");
  EXPECT_EQ(entries[1].name, "b.dat");
  EXPECT_EQ(entries[1].size, 5u);
  EXPECT_EQ(entries[2].name, "c.mnu");
  EXPECT_EQ(entries[3].name, "Zeta");
  EXPECT_TRUE(entries[3].directory);
  EXPECT_FALSE(entries[0].directory);
  EXPECT_GT(dos.freeBytes(), 0u);
  pc::Dos gone(dir / "no-such-folder");
  EXPECT_EQ(errorOf([&] { gone.listDirectory(); }), 71);
  EXPECT_EQ(errorOf([&] { gone.create("NEW.DAT"); }), 76);
  EXPECT_EQ(errorOf([&] { gone.readFile("OLD.DAT"); }), 53);
}

TEST_F(DosFiles, CommandsRunInTheRunsFolder) {
  EXPECT_EQ(dos.runCommand("exit 5"), 5);
  EXPECT_EQ(dos.runCommand("echo hello > out.txt"), 0);
  EXPECT_EQ(dir.read("out.txt"), "hello\n");
  EXPECT_EQ(dos.runCommand("kill -9 $$"), 128 + 9);
  pc::Dos missing(dir.path(), (dir / "no-shell").string());
  EXPECT_EQ(errorOf([&] { missing.runCommand("true"); }), 5);
  pc::Dos byName(dir.path(), "sh");  // found on the PATH
  EXPECT_EQ(byName.runCommand("exit 2"), 2);
}

}  // namespace
