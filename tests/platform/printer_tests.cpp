// SPDX-License-Identifier: MIT
// The first parallel printer: status, output to a file or through the print command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "launcher/launcher.h"
#include "platform/errors.h"
#include "platform/pc.h"
#include "platform/printer.h"
#include "tests/support/headless_run.h"

namespace {

constexpr std::uint8_t kReady = 0x90, kFailed = 0x09;

int errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const pc::DosError& e) {
    return e.code();
  }
  return 0;
}

TEST(Printer, WithoutAPrinterTheStatusSaysSo) {
  pc::Printer p("");
  EXPECT_FALSE(p.present());
  EXPECT_EQ(p.status(), kFailed);
  EXPECT_EQ(p.printChar('x'), kFailed);
  EXPECT_EQ(errorOf([&] { p.write("x"); }), 25);
  p.flush();
}

TEST(Printer, FileTargetIsAppendedJobByJob) {
  support::TempDir dir;
  dir.write("out.prn", "before\r\n");
  {
    pc::Printer p((dir / "out.prn").string());
    EXPECT_EQ(p.status(), kReady);
    p.write("line one\r\n");
    EXPECT_EQ(dir.read("out.prn"), "before\r\nline one\r\n");  // written as it goes
    p.flush();
    EXPECT_EQ(p.printChar('A'), kReady);
    EXPECT_EQ(p.printChar('\r'), kReady);
  }  // the destructor ends the job
  EXPECT_EQ(dir.read("out.prn"), "before\r\nline one\r\nA\r");
}

TEST(Printer, OnlyARegularFileOrANewOneTakesOutput) {
  // A folder, a FIFO with no reader (which would block an ordinary open for ever), a device
  // and a file in a folder that does not exist are not operational, and output to them
  // fails at once.
  support::TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
  for (const std::string& target : {dir.path().string(), (dir / "fifo").string(),
                                    std::string("/dev/null"), (dir / "no" / "out.prn").string()}) {
    SCOPED_TRACE(target);
    pc::Printer p(target);
    EXPECT_TRUE(p.present());
    EXPECT_EQ(p.status(), kFailed);
    EXPECT_EQ(p.printChar('x'), kFailed);
    EXPECT_EQ(errorOf([&] { p.write("x"); }), 27);
    EXPECT_EQ(p.status(), kFailed);
  }
  pc::Printer fresh((dir / "new.prn").string());
  EXPECT_EQ(fresh.status(), kReady);
  EXPECT_EQ(fresh.printChar('x'), kReady);
  fresh.flush();
  EXPECT_EQ(dir.read("new.prn"), "x");
}

TEST(Printer, TheLauncherReportsAFifoPrinterAsNotOperational) {
  support::HeadlessRun run;
  run.dir.write("BRKDRVR.MNU", "DOS 3.0\r\nChaotic systems,zantrell\r\n");
  run.dir.write("README.TXT", "Line 1\r\nLine 2\r\n");
  ASSERT_EQ(::mkfifo((run.dir / "LPT1").c_str(), 0666), 0);
  run.machine = "printer=LPT1";
  run.key(0.5, "F2").capture(1.5, "report").key(2.0, "Esc");
  EXPECT_EQ(run.run(launcher::runLauncher), 0);
  EXPECT_EQ(run.shot("report").row(21).substr(27, 25), " Printer not operational ");
  EXPECT_LT(run.endSeconds(), 3);
}

// Runs the body with PATH set to `dir` only, then restores it.
void withPath(const std::filesystem::path& dir, const std::function<void()>& body) {
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  ::setenv("PATH", dir.c_str(), 1);
  try {
    body();
  } catch (...) {
    ::setenv("PATH", saved.c_str(), 1);
    throw;
  }
  ::setenv("PATH", saved.c_str(), 1);
}

void writeScript(const support::TempDir& dir, const std::string& name, const std::string& body) {
  dir.write(name, "#!/bin/sh\n" + body);
  ::chmod((dir / name).c_str(), 0755);
}

TEST(Printer, LprReceivesTheJobOnItsInput) {
  support::TempDir dir;
  writeScript(dir, "lpr", "/bin/cat > \"" + (dir / "job.txt").string() + "\"\n");
  withPath(dir.path(), [&] {
    pc::Printer p("lpr");
    EXPECT_EQ(p.status(), kReady);
    p.write("\r\nREADME line\r\n");
    EXPECT_EQ(p.printChar('!'), kReady);
    p.flush();
    EXPECT_EQ(dir.read("job.txt"), "\r\nREADME line\r\n!");
    EXPECT_EQ(p.status(), kReady);
  });
}

TEST(Printer, MissingOrFailingLprIsNotOperational) {
  support::TempDir empty;
  withPath(empty.path(), [&] {
    pc::Printer p("lpr");
    EXPECT_EQ(p.status(), kFailed);
  });
  support::TempDir dir;
  // A print command that refuses the job at once: writing must fail cleanly, not kill the
  // program with a broken pipe.
  writeScript(dir, "lpr", "exit 1\n");
  withPath(dir.path(), [&] {
    pc::Printer p("lpr");
    EXPECT_EQ(p.status(), kReady);
    const std::string page(1 << 20, 'x');
    errorOf([&] { p.write(page); });
    p.flush();
    EXPECT_EQ(p.status(), kFailed);
  });
}

TEST(Printer, ProfileFileIsRelativeToTheRunsFolder) {
  support::TempDir dir;
  struct NullHost : pc::Host {
    double now() override { return 0; }
    void idle(pc::Pc&, double) override {}
  } host;
  pc::PcOptions o;
  o.profile = pc::parseProfile("printer=listing.prn");
  o.currentDirectory = dir.path();
  {
    pc::Pc machine(host, o);
    EXPECT_EQ(machine.equipmentWord() & 0xC000, 0x4000);
    machine.printer().write("x");
  }
  EXPECT_EQ(dir.read("listing.prn"), "x");
}

}  // namespace
