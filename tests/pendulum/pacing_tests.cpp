// SPDX-License-Identifier: MIT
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

// A host on the real clock whose time moves `step` at each look (and to the end of each
// sleep, which it counts); with `keyAt`, it types X at that look.
struct RealClockHost : pc::Host {
  explicit RealClockHost(double step = 1e-6, long keyAt = 0) : step_(step), keyAt_(keyAt) {}
  double t = 0;
  long looks = 0;
  int sleeps = 0;
  bool realClock() const override { return true; }
  double now() override { return t; }
  void poll(pc::Pc& p) override {
    t += step_;
    if (++looks == keyAt_) pc::HostPort::push(p.keyboard(), pc::KeyCode{'x', 0x2D});
  }
  void idle(pc::Pc&, double until) override {
    ++sleeps;
    t = std::max(t, until);
  }

 private:
  double step_;
  long keyAt_;
};

// zantrell's pendulum begun on `host` at `passesPerSecond` (0 = max), in `view`.
struct DemoIn {
  DemoIn(pc::Host& host, double passesPerSecond, int view)
      : machine(host, options(passesPerSecond)), sh(machine, tables), demo(sh) {
    sh.state.menuItems = tables.menuItems;
    sh.state.currentItem = 1;
    begun = demo.begin();
    sh.state.currentView = view;
    demo.initPendulumView();
  }
  static pc::PcOptions options(double passesPerSecond) {
    pc::PcOptions o;
    o.passesPerSecond = passesPerSecond;
    return o;
  }
  // Passes until the host's time reaches `seconds`; the movie's frames they showed (each
  // the next drive phase).
  int moviePassesUntil(const RealClockHost& host, double seconds) {
    int frames = 0;
    int phase = demo.store.moviePhase;
    while (host.t < seconds && demo.pass())
      if (demo.store.moviePhase != phase) {
        EXPECT_EQ(demo.store.moviePhase, (phase + 1) % pendulum::PhaseSectionStore::kBins);
        phase = demo.store.moviePhase;
        ++frames;
      }
    return frames;
  }
  pc::Pc machine;
  const shell::ProgramTables tables = programs::zantrellTables();
  shell::Shell sh;
  pendulum::PendulumDemo demo;
  bool begun = false;
};

// At full speed on the real clock the batched views run several batches a pass while nothing
// waits, the host is asked every kLookEvery-th pass, and a key still ends the loop at the
// look that brings it.
TEST(PendulumSpeed, AtMaxOnTheRealClockAKeyEndsTheLoopAtTheLookThatBringsIt) {
  for (const int view : {1, 5, 6}) {
    RealClockHost host(1e-6, 100);
    DemoIn run(host, 0, view);
    ASSERT_TRUE(run.begun);
    int passes = 0;
    while (run.demo.pass() && passes < 100000) ++passes;
    EXPECT_LE(passes, 100) << "view " << view;      // one look a pass
    EXPECT_EQ(host.looks, 100) << "view " << view;  // X read at the look that brought it
    // And kLookEvery batches a pass: all but one need no pass of their own.
    EXPECT_GT(run.demo.state.stepCount - 5001,
              (pc::Pacer::kLookEvery - 1) * 90 * run.demo.views.at(view).batchSize())
        << "view " << view;
  }
}

// At a paced speed on the real clock the movie between its frames sleeps from tick to tick
// and takes the steps of the passes it slept over when it wakes: as many steps as one a
// slot, its frames every fourth tick, one wake-up a tick.
TEST(PendulumSpeed, PacedOnTheRealClockTheMovieWakesOnceATickWithAllItsSteps) {
  RealClockHost host;
  DemoIn run(host, 60, 5);
  ASSERT_TRUE(run.begun);
  run.demo.state.stepCount = 0;
  const int frames = run.moviePassesUntil(host, 3.0);
  EXPECT_NEAR(run.demo.state.stepCount, 3.0 * 60, 3);
  EXPECT_GE(frames, 13);
  EXPECT_LE(frames, 14);
  EXPECT_LE(host.sleeps, 3.0 / pc::kTickSeconds + 2 * frames);
}

// Between its frames the movie takes long batches of steps that draw nothing on the real
// clock; its frames still come every fourth clock tick (0.2 s of the clock), each the
// next drive phase.
TEST(PendulumSpeed, AtMaxOnTheRealClockTheMovieShowsAFrameEveryFourTicks) {
  RealClockHost host(1e-3);
  DemoIn run(host, 0, 5);
  ASSERT_TRUE(run.begun);
  const int frames = run.moviePassesUntil(host, 3.0);
  // 3 s are 54.6 ticks: 13 or 14 frames of four ticks each, the first at once.
  EXPECT_GE(frames, 13);
  EXPECT_LE(frames, 14);
  EXPECT_GT(run.demo.state.stepCount - 5001, 100000);
}

}  // namespace
