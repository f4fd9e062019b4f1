// SPDX-License-Identifier: MIT
// Failures: the general handler of zantrell and mirbolt, fenwire's fatal message, the local
// handler of a DOS command that cannot run.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/host_port.h"
#include "programs/tables.h"
#include "shell/menu.h"
#include "tests/shell/shell_fixture.h"

namespace {

using shelltest::Probe;
using support::HeadlessRun;

// Makes programs fail while they run and checks the screen, exit code and sound that result. Where
// a failure comes from code, a Probe takes the place of a demonstration and its onStart hook
// throws or exits; HeadlessRun then plays keys queued beforehand and keeps named shots to compare
// after run() returns. The tests of failed DOS commands call shell::runShell on a DirectPc
// instead, with callbacks timed on the host that capture the screen and push keys, so an ending by
// pc::Halt has to be caught in the test.
TEST(GeneralHandler, ReportsInternalErrorsAndMemoryShortage) {
  struct Case {
    const char* what;
    // Thrown from inside the running demonstration. DosError(61) reports its own number and a
    // plain exception reports 5, but DosError(14) must give the same text as std::bad_alloc, with
    // an empty second row and no beep.
    std::function<void()> fail;
    std::string line1, line2;
    bool beeps;
  } cases[] = {
      {"unexpected exception", [] { throw std::runtime_error("boom"); },
       "Internal error 5 at address 1001", "Please notify the program author.", true},
      {"DOS error", [] { throw pc::DosError(61); }, "Internal error 61 at address 1001",
       "Please notify the program author.", true},
      {"out of memory", [] { throw std::bad_alloc(); },
       "You have insufficient free memory to run this program.", "", false},
      {"out of string space", [] { throw pc::DosError(14); },
       "You have insufficient free memory to run this program.", "", false},
  };
  for (const auto& c : cases) {
    auto probe = std::make_shared<Probe>();
    probe->onStart = [&](shell::Shell&) { c.fail(); };
    HeadlessRun run;
    // Num Lock starts on so that the last check means something: bit 0x20 of the keyboard flags at
    // 0040:0017 must be clear at the end, and with the lock off from the start it would be clear
    // anyway.
    run.machine = "numlock=on";
    run.tones = true;
    // A starts the probe, which fails at once; the Q at 3.0 is the key the handler waits for,
    // hence an end near 3.0.
    run.key(0.5, "A").capture(1.0, "message");
    run.key(3.0, "Q");
    EXPECT_EQ(run.run(shelltest::mainOf(shelltest::withProbe(programs::zantrellTables(), probe))),
              0)
        << c.what;
    const auto& s = run.shot("message");
    EXPECT_EQ(s.trimmedRow(1), c.line1) << c.what;
    EXPECT_EQ(s.trimmedRow(2), c.line2) << c.what;
    EXPECT_EQ(run.host().notes().empty(), !c.beeps) << c.what;
    // It waits for a key, then ends without restoring the keyboard flags.
    EXPECT_NEAR(run.endSeconds(), 3.0, 0.2) << c.what;
    EXPECT_EQ(run.pc().peek(0x40, 0x17) & 0x20, 0) << c.what;
  }
}

// Code 7 has to come through unchanged. A handler that took the exit for a failure would end with
// 0, as in the cases above.
TEST(GeneralHandler, NeverSwallowsTheProgramsOwnEnd) {
  auto probe = std::make_shared<Probe>();
  probe->onStart = [](shell::Shell& sh) { sh.pc.exit(7); };
  HeadlessRun run;
  run.tail = "A";
  EXPECT_EQ(run.run(shelltest::mainOf(shelltest::withProbe(programs::zantrellTables(), probe))), 7);
}

// Unlike the general handler, which ends with 0, this failure ends with exit code 1 and puts its
// whole message on row 1.
TEST(FenwireFailure, EndsWithItsOwnShortMessage) {
  auto probe = std::make_shared<Probe>();
  probe->onStart = [](shell::Shell&) { throw std::runtime_error("boom"); };
  HeadlessRun run;
  run.tail = "A";
  run.capture(1.0, "message").key(2.0, "Q");
  EXPECT_EQ(run.run(shelltest::mainOf(shelltest::withProbe(programs::fenwireTables(), probe))), 1);
  EXPECT_EQ(run.shot("message").trimmedRow(1), "FENWIRE stopped: error 5 at 1001");
}

// A PC whose command interpreter cannot be started.
TEST(LocalHandler, DosCommandThatCannotRunReturnsToTheMenu) {
  // The first tail meets the DOS command at the menu, before any item has run; the second meets it
  // after A has started the probe.
  for (const char* tail : {"[dir]A", "A[dir]X"}) {
    pc::PcOptions options = shelltest::DirectPc::defaultOptions();
    options.commandInterpreter = "/nonexistent/command.com";
    options.commandTail = tail;
    pc::headless::HeadlessOptions hostOptions;
    hostOptions.untilSeconds = 60;
    shelltest::DirectPc machine(options, hostOptions);
    auto probe = std::make_shared<Probe>();
    const auto tables = shelltest::withProbe(programs::zantrellTables(), probe);
    support::Screen message, menu;
    machine.host.at(1.0, [&](pc::Pc& pc) { message = support::capture(pc); });
    // By 3.0 the message must have given way to the menu without a key. The Esc pushed here
    // (character 27, scan code 1) then ends the program.
    machine.host.at(3.0, [&](pc::Pc& pc) {
      menu = support::capture(pc);
      pc::HostPort::push(pc.keyboard(), pc::KeyCode{27, 1});
    });
    int code = -1;
    // The shell may end by returning or by throwing pc::Halt; both ways leave the exit code in the
    // same variable.
    try {
      code = shell::runShell(machine.pc, tables);
    } catch (const pc::Halt& h) {
      code = h.exitCode;
    }
    EXPECT_EQ(code, 0) << tail;
    EXPECT_EQ(message.trimmedRow(1),
              "Unable to execute your DOS Shell command.  Check that COMMAND.COM is on disk.")
        << tail;
    // Back at the menu with the rest of the script discarded (the A or the X never came).
    EXPECT_TRUE(menu.contains(" MENU OF ZANTRELL ")) << tail;
    EXPECT_TRUE(probe->keys.empty()) << tail;
    // Zero starts fit the first tail and one fits the second; two would mean that the script went
    // on after the failure.
    EXPECT_LE(probe->starts, 1) << tail;
  }
}

}  // namespace

namespace {

// The real pendulum unwinds through BackToMenu and starts again cleanly afterwards.
TEST(LocalHandler, FailedDosCommandInsideThePendulumLeavesItRestartable) {
  pc::PcOptions options = shelltest::DirectPc::defaultOptions();
  options.commandInterpreter = "/nonexistent/command.com";
  options.commandTail = "A[dir]X";
  pc::headless::HeadlessOptions hostOptions;
  hostOptions.untilSeconds = 60;
  shelltest::DirectPc machine(options, hostOptions);
  const auto tables = programs::zantrellTables();
  // Stays -1 if the callback at 5.0 never runs, so the final comparison with 12 fails then too.
  int modeAgain = -1;
  bool menuShown = false;
  machine.host.at(3.0, [&](pc::Pc& pc) {
    menuShown = support::capture(pc).contains(" MENU OF ZANTRELL ");
    pc::HostPort::push(pc.keyboard(), pc::keyForChar('A'));
  });
  // Mode 12 is the 640 x 480 graphics mode, so reading it here shows that the second A brought the
  // pendulum's screen back. X then leaves the pendulum and the Esc at 6.0 leaves the menu.
  machine.host.at(5.0, [&](pc::Pc& pc) {
    modeAgain = pc.video().mode();
    pc::HostPort::push(pc.keyboard(), pc::keyForChar('X'));
  });
  machine.host.at(6.0, [&](pc::Pc& pc) { pc::HostPort::push(pc.keyboard(), pc::KeyCode{27, 1}); });
  int code = -1;
  try {
    code = shell::runShell(machine.pc, tables);
  } catch (const pc::Halt& h) {
    code = h.exitCode;
  }
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(menuShown);
  EXPECT_EQ(modeAgain, 12);
}

}  // namespace
