// The first parallel printer: status, output to a file or through the print command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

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

TEST(Printer, UnwritableTargetFailsAndStaysFailed) {
  support::TempDir dir;
  pc::Printer p(dir.path().string());  // a folder cannot take output
  EXPECT_EQ(p.status(), kReady);
  EXPECT_EQ(errorOf([&] { p.write("x"); }), 27);
  EXPECT_EQ(p.status(), kFailed);
  EXPECT_EQ(p.printChar('x'), kFailed);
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
