// SPDX-License-Identifier: MIT
// The pacer on its own: a machine of bare devices whose host clock moves only as the pacer
// looks (a small step) or sleeps (a jump), with the poll points a Pc makes. The idle rule,
// the pass slots of --speed, the quiet passes on the real clock and the batching of passes at
// full speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>

#include "platform/clock.h"
#include "platform/host_port.h"
#include "platform/pacer.h"
#include "platform/profile.h"
#include "platform/speaker.h"

namespace {

struct Machine : pc::PacedMachine {
  // `real`: the host clock stands for the wall clock; `passesPerSecond`: the --speed.
  Machine(bool real, double passesPerSecond)
      : pacer(*this, pc::PacerDevices{video, keyboard, mouse, speaker, clock}, real,
              passesPerSecond) {
    video.setScreen(12);
  }
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  pc::Profile profile = pc::parseProfile("mouse=yes");
  pc::Video video{profile};
  pc::Keyboard keyboard;
  pc::Mouse mouse;
  pc::Speaker speaker;
  pc::TimeOfDay clock{9 * 3600};
  pc::Pacer pacer;

  double t = 0;
  double lookStep = 1e-5;
  int looks = 0, sleeps = 0;
  std::multimap<double, std::function<void()>> actions;  // at host times

  double lookAtHost() override {
    ++looks;
    t += lookStep;
    due();
    return t;
  }
  void sleepHost(double until) override {
    ++sleeps;
    double target = until;
    if (!actions.empty()) target = std::min(target, actions.begin()->first);
    t = std::max(t, target);
    due();
  }
  double hostTime() override { return t; }

  void typeAt(double seconds, char c) {
    actions.emplace(seconds, [this, c] { pc::HostPort::push(keyboard, pc::keyForChar(c)); });
  }

  // The poll points, as Pc makes them.
  std::string inkey() {
    pacer.poll();
    const auto k = keyboard.pop();
    pacer.afterPoll(k.has_value());
    return k ? pc::keyText(*k) : std::string();
  }
  int keysWaiting() {
    pacer.poll();
    const int n = keyboard.waiting();
    pacer.afterPoll(false);
    return n;
  }
  std::uint32_t ticks() {
    if (pacer.takeSharedRead()) return clock.ticksAt(pacer.lastLook());
    const double now = pacer.poll();
    pacer.clockRead(now);
    const std::uint32_t tick = clock.ticksAt(now);
    pacer.afterPoll(false);
    return tick;
  }

 private:
  void due() {
    while (!actions.empty() && actions.begin()->first <= t) {
      auto f = actions.begin()->second;
      actions.erase(actions.begin());
      f();
    }
  }
};

TEST(PacerIdle, PollsThatFindNothingSleepToTheNextTickAndDrawingKeepsAwake) {
  Machine m(false, 60);
  m.typeAt(1.0, 'k');
  int polls = 0;
  while (m.inkey().empty()) ++polls;
  EXPECT_NEAR(m.t, 1.0, 1e-3);
  // A sleep after the fifth poll in a row that found nothing, to the next tick at the latest
  // (18 in that second; the first poll after a tick finds it new): six polls a tick.
  EXPECT_GE(m.sleeps, 18);
  EXPECT_LE(polls, 19 * 6);

  Machine drawing(false, 60);
  for (int i = 0; i < 200; ++i) {
    drawing.video.pset(i % 640, 10, 4);
    drawing.inkey();
  }
  EXPECT_EQ(drawing.sleeps, 0);
}

TEST(PacerPasses, PassesFollowTheSpeedAndALatePassLeavesNoBacklog) {
  Machine m(false, 60);
  for (int i = 0; i < 61; ++i) m.pacer.pass();
  EXPECT_NEAR(m.t, 1.0, 0.02);
  m.t += 0.5;
  const double late = m.t;
  m.pacer.pass();
  EXPECT_NEAR(m.t, late, 1e-3);
  m.pacer.pass();
  EXPECT_GT(m.t, late + 0.001);

  Machine unlimited(false, 0);
  for (int i = 0; i < 1000; ++i) {
    unlimited.video.pset(i % 640, 0, 1);  // a demonstration draws on every pass
    unlimited.pacer.pass();
  }
  EXPECT_LT(unlimited.t, 0.05);
  EXPECT_EQ(unlimited.sleeps, 0);
}

// A loop gated by the clock, as the clock-paced views are: it steps when the tick count moved.
struct GatedRun {
  int passes = 0, steps = 0;
  double firstPassAfterKey = -1;
};
// `tellsQuiet`: a stepping pass says that the pass after it would be quiet until the next
// tick (pass's quietUntilTick), while no key waits.
GatedRun runGated(bool real, double seconds, double keyAt, bool tellsQuiet = false) {
  Machine m(real, 60);
  m.typeAt(keyAt, 'a');
  GatedRun run;
  std::uint32_t last = m.ticks();
  while (m.t < seconds) {
    if (!m.inkey().empty() && run.firstPassAfterKey < 0) run.firstPassAfterKey = m.t;
    const std::uint32_t tick = m.ticks();
    const bool step = tick != last;
    last = tick;
    if (step) {
      ++run.steps;
      m.video.pset(run.steps % 100, 5, 15);
    }
    m.pacer.pass(step, tellsQuiet && step && m.keysWaiting() == 0);
    ++run.passes;
  }
  return run;
}

TEST(PacerPasses, OnTheRealClockAQuietPassWaitsForTheNextTickOrInput) {
  const GatedRun virtualClock = runGated(false, 4, 2.005);
  const GatedRun real = runGated(true, 4, 2.005);
  // Every tick steps once on both; on the virtual clock every slot has its pass, on the real
  // one a quiet pass is followed only by the pass at the first slot after the next tick.
  EXPECT_NEAR(virtualClock.steps, 4 / pc::kTickSeconds, 2);
  EXPECT_NEAR(real.steps, 4 / pc::kTickSeconds, 2);
  EXPECT_NEAR(virtualClock.passes, 240, 2);
  EXPECT_LE(real.passes, 2 * real.steps + 4);  // and the passes of the start and of the key
  // The key is read at once on the real clock, at the next slot (2.0167) on the virtual one.
  EXPECT_NEAR(real.firstPassAfterKey, 2.005, 0.001);
  EXPECT_NEAR(virtualClock.firstPassAfterKey, 2.0167, 0.001);
  // Told that the pass after a step would be quiet, the real clock waits for the next tick at
  // once: one pass a tick. The virtual clock is paced as before.
  const GatedRun toldReal = runGated(true, 4, 2.005, true);
  const GatedRun toldVirtual = runGated(false, 4, 2.005, true);
  EXPECT_NEAR(toldReal.steps, 4 / pc::kTickSeconds, 2);
  EXPECT_LE(toldReal.passes, toldReal.steps + 4);
  EXPECT_NEAR(toldReal.firstPassAfterKey, 2.005, 0.001);
  EXPECT_EQ(toldVirtual.passes, virtualClock.passes);
  EXPECT_EQ(toldVirtual.steps, virtualClock.steps);
}

// Paced on the real clock, passes that would only step without drawing until the next tick
// are slept over and counted: the caller takes their steps when the wait ends. Elsewhere the
// pacer says so (-1) and the caller paces the pass itself.
TEST(PacerPasses, SilentSlotsAreCountedOnlyPacedOnTheRealClock) {
  Machine real(true, 60);
  real.pacer.pass();
  (void)real.ticks();
  int slots = 0, waits = 0;
  while (real.t < 2.0) {
    const int silent = real.pacer.passOverSilentSlots();
    ASSERT_GE(silent, 0);
    slots += silent + 1;
    ++waits;
    (void)real.ticks();
  }
  EXPECT_NEAR(slots, 2.0 * 60, 3);                // one step a slot all the same
  EXPECT_NEAR(waits, 2.0 / pc::kTickSeconds, 3);  // one wake-up a tick
  Machine virtualClock(false, 60), unlimited(true, 0);
  virtualClock.pacer.pass();
  unlimited.pacer.pass();
  EXPECT_EQ(virtualClock.pacer.passOverSilentSlots(), -1);
  EXPECT_EQ(unlimited.pacer.passOverSilentSlots(), -1);
}

// A loop at full speed (--speed max) on the real clock: a pass looks at the host at most
// once, at its command poll, and only every kLookEvery-th pass does; its clock reads and
// pacing take the time of the last look; a key is seen at the first look at or after it. A
// virtual clock keeps a look at every poll point.
TEST(PacerFullSpeed, PassesLookAtTheHostEveryFewPassesOnTheRealClock) {
  constexpr int every = pc::Pacer::kLookEvery;
  for (const bool real : {true, false}) {
    Machine m(real, 0);
    m.typeAt(0.0005, 'a');
    int passes = 0, keyPass = -1;
    std::uint32_t ticks = 0;
    constexpr int kPasses = 60 * every;
    while (passes < kPasses) {
      if (!m.inkey().empty() && keyPass < 0) keyPass = passes;
      ticks = m.ticks();  // a clock-timed step inside the pass
      m.pacer.pass(true);
      ++passes;
    }
    // The first pass, before any pacing, looks three times; then every kLookEvery-th pass
    // once.
    EXPECT_EQ(m.looks, real ? 2 + kPasses / every : 3 * kPasses)
        << (real ? "real clock" : "virtual clock");
    EXPECT_EQ(m.sleeps, 0);
    // The key comes with the 50th look: on the real clock the look of pass kLookEvery x 47
    // (the 47th look after the first pass's three).
    EXPECT_EQ(keyPass, real ? every * 47 : 17);
    EXPECT_EQ(ticks, pc::ticksOf(9 * 3600 + m.t));
  }
}

// A loop that runs its next batch at once while its command poll would find nothing takes
// the passes that would not ask the host: all but one of every kLookEvery on the real clock,
// none on a virtual clock (where every poll point asks), none after a pass that stepped
// nothing.
// Taken one at a time or all at once, the same passes.
TEST(PacerFullSpeed, UnseenPassesAreTakenOnlyOnTheRealClock) {
  for (const bool real : {true, false})
    for (const bool atOnce : {false, true}) {
      Machine m(real, 0);
      int unseen = 0;
      for (int pass = 0; pass < 80; ++pass) {
        (void)m.inkey();
        if (atOnce)
          unseen += m.pacer.takeUnseenPasses(pc::Pacer::kLookEvery);
        else
          while (m.pacer.takeUnseenPass()) ++unseen;
        m.pacer.pass(true);
      }
      // From the second pass on (the first one's pacing asks the host); the second pass's own
      // command poll takes the first look it skips.
      EXPECT_EQ(unseen, real ? 79 * (pc::Pacer::kLookEvery - 1) - 1 : 0)
          << (real ? "real clock" : "virtual clock") << (atOnce ? ", at once" : "");
      // A look a pass (at its command poll) on the real clock but for the second pass, whose
      // poll is the first skipped, and the first, whose pacing looks too; two a pass (the
      // command poll and the pacing) on a virtual clock.
      EXPECT_EQ(m.looks, real ? 80 : 160);
      m.pacer.pass(false);
      EXPECT_FALSE(m.pacer.takeUnseenPass());
      EXPECT_EQ(m.pacer.takeUnseenPasses(pc::Pacer::kLookEvery), 0);
    }
}

}  // namespace
