// How fast the pendulum runs: at --speed max every view steps as fast as the machine allows
// (a step is work, even when it draws nothing), and a paused demonstration still waits.
#include <gtest/gtest.h>

#include "platform/host/headless/headless_host.h"
#include "platform/pc.h"
#include "programs/tables.h"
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

}  // namespace
