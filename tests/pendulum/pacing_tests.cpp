// How fast the pendulum runs: at --speed max every view steps as fast as the machine allows
// (a step is work, even when it draws nothing), and a paused demonstration still waits.
#include <gtest/gtest.h>

#include "pendulum/pendulum_demo.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host_port.h"
#include "platform/pc.h"
#include "programs/tables.h"
#include "shell/shell.h"
#include "tests/support/headless_run.h"

namespace {

// The headless host, counting the poll points and the waits of the run.
struct CountingHost : pc::headless::HeadlessHost {
  using HeadlessHost::HeadlessHost;
  long polls = 0;
  void poll(pc::Pc& p) override {
    ++polls;
    HeadlessHost::poll(p);
  }
};

struct Counted {
  long polls = 0;
  support::Screen screen;
};

// zantrell with `tail` at `passesPerSecond` (0 = max) until virtual second `until`; the poll
// points made from `from` seconds on, and the screen at the end.
Counted runZantrell(const std::string& tail, double passesPerSecond, double from, double until) {
  pc::headless::HeadlessOptions ho;
  ho.untilSeconds = until;
  CountingHost host(std::move(ho));
  long pollsAtFrom = 0;
  host.at(from, [&](pc::Pc&) { pollsAtFrom = host.polls; });
  support::TempDir dir;
  pc::PcOptions o;
  o.commandTail = tail;
  o.passesPerSecond = passesPerSecond;
  o.currentDirectory = dir.path();
  pc::Pc machine(host, o);
  try {
    programs::zantrellMain(machine);
  } catch (const pc::Halt&) {
  }
  return {host.polls - pollsAtFrom, support::capture(machine)};
}

TEST(PendulumSpeed, AtMaxEveryViewStepsWithoutWaitingAndAPauseWaits) {
  // The script reaches its view within a few seconds; the poll points from 5 s to 6 s are
  // counted. A loop that never waits makes one per poll step of the virtual clock (20
  // microseconds): 50000 a second. One that sleeps to the next clock tick makes a few
  // hundred: so do the views that take one step a tick, and a paused demonstration.
  struct Case {
    const char* what;
    const char* tail;
    bool busy;
  } cases[] = {
      {"time trace", "AV", true},
      {"Poincare section", "AVVVV", true},
      {"Poincare movie (draws only every 0.2 s)", "AVVVVV", true},
      {"return map (draws only at a crossing)", "AVVVVVV", true},
      {"return map, recording", "{REC}AVVVVVV", true},
      {"real space: one step a clock tick", "A", false},
      {"3-D view: one step a clock tick", "AVVVVVVVV", false},
      {"Poincare movie, paused", "AVVVVVP", false},
      {"return map, recording, paused", "{REC}AVVVVVVP", false},
  };
  for (const Case& c : cases) {
    const Counted max = runZantrell(c.tail, 0, 5, 6);
    if (c.busy) {
      EXPECT_GT(max.polls, 40000) << c.what;
    } else {
      EXPECT_LT(max.polls, 2000) << c.what;
    }
  }
}

// A host on the real clock that moves a microsecond at each look and types X at the 100th.
struct RealClockHost : pc::Host {
  double t = 0;
  long looks = 0;
  bool realClock() const override { return true; }
  double now() override { return t; }
  void poll(pc::Pc& p) override {
    t += 1e-6;
    if (++looks == 100) pc::HostPort::push(p.keyboard(), pc::KeyCode{'x', 0x2D});
  }
  void idle(pc::Pc&, double until) override { t = std::max(t, until); }
};

// At full speed on the real clock the batched views run several batches a pass while nothing
// waits, the host is asked every kLookEvery-th pass, and a key still ends the loop at the
// look that brings it.
TEST(PendulumSpeed, AtMaxOnTheRealClockAKeyEndsTheLoopAtTheLookThatBringsIt) {
  for (const int view : {1, 5, 6}) {
    RealClockHost host;
    pc::PcOptions o;
    o.passesPerSecond = 0;
    pc::Pc machine(host, o);
    const shell::ProgramTables tables = programs::zantrellTables();
    shell::Shell sh(machine, tables);
    sh.state.menuItems = tables.menuItems;
    sh.state.currentItem = 1;
    pendulum::PendulumDemo demo(sh);
    ASSERT_TRUE(demo.begin());
    sh.state.currentView = view;
    demo.initPendulumView();
    int passes = 0;
    long looksAtEnd = -1;
    while (demo.pass() && passes < 100000) ++passes;
    looksAtEnd = host.looks;
    EXPECT_LE(passes, 100) << "view " << view;      // one look a pass
    EXPECT_EQ(looksAtEnd, 100) << "view " << view;  // X read at the look that brought it
    // And kLookEvery batches a pass: all but one need no pass of their own.
    EXPECT_GT(demo.state.stepCount - 5001,
              (pc::Pc::kLookEvery - 1) * 90 * pendulum::kBatchSize[view])
        << "view " << view;
  }
}

// At a paced speed on the real clock the movie between its frames sleeps from tick to tick
// and takes the steps of the passes it slept over when it wakes: as many steps as one a
// slot, its frames every fourth tick, one wake-up a tick.
TEST(PendulumSpeed, PacedOnTheRealClockTheMovieWakesOnceATickWithAllItsSteps) {
  struct SleepingHost : pc::Host {
    double t = 0;
    int sleeps = 0;
    bool realClock() const override { return true; }
    double now() override { return t; }
    void poll(pc::Pc&) override { t += 1e-6; }
    void idle(pc::Pc&, double until) override {
      ++sleeps;
      t = std::max(t, until);
    }
  } host;
  pc::PcOptions o;
  o.passesPerSecond = 60;
  pc::Pc machine(host, o);
  const shell::ProgramTables tables = programs::zantrellTables();
  shell::Shell sh(machine, tables);
  sh.state.menuItems = tables.menuItems;
  sh.state.currentItem = 1;
  pendulum::PendulumDemo demo(sh);
  ASSERT_TRUE(demo.begin());
  sh.state.currentView = 5;
  demo.initPendulumView();
  demo.state.stepCount = 0;
  int frames = 0;
  int phase = demo.store.moviePhase;
  while (host.t < 3.0 && demo.pass())
    if (demo.store.moviePhase != phase) {
      phase = demo.store.moviePhase;
      ++frames;
    }
  EXPECT_NEAR(demo.state.stepCount, 3.0 * 60, 3);
  EXPECT_GE(frames, 13);
  EXPECT_LE(frames, 14);
  EXPECT_LE(host.sleeps, 3.0 / pc::kTickSeconds + 2 * frames);
}

// Between its frames the movie takes long batches of steps that draw nothing on the real
// clock; its frames still come every fourth clock tick (0.2 s of the clock), each the
// next drive phase.
TEST(PendulumSpeed, AtMaxOnTheRealClockTheMovieShowsAFrameEveryFourTicks) {
  struct MillisecondHost : pc::Host {
    double t = 0;
    bool realClock() const override { return true; }
    double now() override { return t; }
    void poll(pc::Pc&) override { t += 1e-3; }
    void idle(pc::Pc&, double until) override { t = std::max(t, until); }
  } host;
  pc::PcOptions o;
  o.passesPerSecond = 0;
  pc::Pc machine(host, o);
  const shell::ProgramTables tables = programs::zantrellTables();
  shell::Shell sh(machine, tables);
  sh.state.menuItems = tables.menuItems;
  sh.state.currentItem = 1;
  pendulum::PendulumDemo demo(sh);
  ASSERT_TRUE(demo.begin());
  sh.state.currentView = 5;
  demo.initPendulumView();
  int frames = 0;
  int phase = demo.store.moviePhase;
  while (host.t < 3.0 && demo.pass())
    if (demo.store.moviePhase != phase) {
      EXPECT_EQ(demo.store.moviePhase, (phase + 1) % pendulum::PhaseSectionStore::kBins);
      phase = demo.store.moviePhase;
      ++frames;
    }
  // 3 s are 54.6 ticks: 13 or 14 frames of four ticks each, the first at once.
  EXPECT_GE(frames, 13);
  EXPECT_LE(frames, 14);
  EXPECT_GT(demo.state.stepCount - 5001, 100000);
}

}  // namespace
