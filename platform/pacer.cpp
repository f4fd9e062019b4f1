// SPDX-License-Identifier: MIT
#include "platform/pacer.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/speaker.h"
#include "platform/video.h"

namespace pc {

namespace {

constexpr int kIdleThreshold = 4;  // polls with nothing new before the host may sleep
// How far ahead a sleep on the real clock may be asked for when nothing is due: the hosts
// wake at input and at their own deadlines, and come back within a second anyway.
constexpr double kLongSleep = 1.0;

}  // namespace

Pacer::Pacer(PacedMachine& machine, PacerDevices devices, bool realClock, double passesPerSecond)
    : machine_(machine),
      devices_(devices),
      realClock_(realClock),
      passesPerSecond_(passesPerSecond < 0 || !std::isfinite(passesPerSecond) ? 0
                                                                              : passesPerSecond),
      lastDrawCount_(drawCount()) {}

std::uint64_t Pacer::drawCount() const { return devices_.video.drawCount(); }

bool Pacer::inputSince(std::uint64_t pressEvents) const {
  return devices_.keyboard.waiting() > 0 || devices_.mouse.pressEvents() != pressEvents;
}

// ---- poll points and idle ------------------------------------------------------------------

double Pacer::poll() {
  if (fastPass_ && now_ < workUntil_ && waitUntil_ < 0) {
    // Inside passes at full speed on the real clock the host is asked only every
    // kLookEvery-th poll: the others take the time of the last look (a few microseconds
    // old) and see its input, which waits at the host until the next look.
    if (looksSkipped_ < kLookEvery - 1) {
      ++looksSkipped_;
      sharedReads_ = kSharedReads;
      return now_;
    }
  }
  looksSkipped_ = 0;
  ++looks_;
  now_ = machine_.lookAtHost();
  sharedReads_ = fastPass_ && now_ < workUntil_ ? kSharedReads : 0;
  return now_;
}

Pacer::Stamp Pacer::stampAt(double now) {
  const Keyboard& k = devices_.keyboard;
  return Stamp{devices_.clock.ticksAt(now), k.peek(0x1A), k.peek(0x1C), devices_.mouse.eventCount(),
               devices_.speaker.length(now)};
}

void Pacer::afterPoll(bool foundSomething) {
  // A note that ended is news too: a program pacing itself by the speaker queue goes on at
  // once with its next note.
  const double now = now_;
  if (realClock_ && now < workUntil_) {
    // Work on the real clock: nothing here counts as waiting, whatever came, so the stamp
    // is not taken; the first poll after the work counts as news.
    idlePolls_ = 0;
    lastStampKept_ = false;
    return;
  }
  const Stamp s = stampAt(now);
  const std::uint64_t drawn = drawCount();
  const bool news =
      foundSomething || !lastStampKept_ || !(s == lastStamp_) || drawn != lastDrawCount_;
  lastStamp_ = s;
  lastStampKept_ = true;
  lastDrawCount_ = drawn;
  if (news || now < workUntil_) {
    idlePolls_ = 0;
    return;
  }
  if (++idlePolls_ > kIdleThreshold) {
    idlePolls_ = 0;
    sleep(nextWake(now), neededWake(now));
  }
}

double Pacer::nextWake(double now) {
  double wake = devices_.clock.nextTick(now);
  const double noteEnd = devices_.speaker.nextEnd(now);
  if (noteEnd > now) wake = std::min(wake, noteEnd);
  if (waitUntil_ > now) wake = std::min(wake, waitUntil_);
  // A paced demonstration may go on at its next pass slot.
  if (const double slot = nextPassSlot(); slot > now) wake = std::min(wake, slot);
  return std::max(wake, now);
}

double Pacer::neededWake(double now) {
  double wake = now + kLongSleep;
  if (watchingClock(now)) wake = std::min(wake, devices_.clock.nextTick(now));
  const double noteEnd = devices_.speaker.nextEnd(now);
  if (noteEnd > now) wake = std::min(wake, noteEnd);
  if (waitUntil_ > now) wake = std::min(wake, waitUntil_);
  if (const double slot = nextPassSlot(); slot > now) wake = std::min(wake, slot);
  return std::max(wake, now);
}

// ---- waits ---------------------------------------------------------------------------------

bool Pacer::waitUntil(double target, bool inputEnds) {
  const double saved = waitUntil_;
  waitUntil_ = target;
  const std::uint64_t presses = devices_.mouse.pressEvents();
  bool ended = false;
  try {
    // Inside the wait the program looks at nothing: on the real clock only its end (and
    // input, which wakes the host by itself) needs a wake-up.
    double now = machine_.hostTime();
    while (now < target) {
      now = poll();
      if (now >= target) break;
      if (inputEnds && inputSince(presses)) {
        ended = true;
        break;
      }
      sleep(nextWake(now), target);
      now = machine_.hostTime();
    }
    now_ = now;
  } catch (...) {
    waitUntil_ = saved;
    throw;
  }
  waitUntil_ = saved;
  idlePolls_ = 0;
  return ended;
}

void Pacer::waitTicks(std::uint32_t count) {
  TimeOfDay& clock = devices_.clock;
  std::uint32_t last = clock.ticksAt(machine_.hostTime());
  std::uint32_t seen = 0;
  while (seen < count) {
    const double now = poll();
    lastClockRead_ = now;
    const std::uint32_t t = clock.ticksAt(now);
    if (t != last) {
      seen += (t + kTicksPerDay - last) % kTicksPerDay;
      last = t;
      continue;
    }
    sleep(nextWake(now), clock.nextTick(now));
  }
  idlePolls_ = 0;
}

void Pacer::waitForNoteEnd(double now) {
  const double noteEnd = devices_.speaker.nextEnd(now);
  sleep(nextWake(now), noteEnd > now ? noteEnd : nextWake(now));
}

// ---- passes --------------------------------------------------------------------------------

double Pacer::nextPassSlot() const {
  const double rate = passesPerSecond_;
  if (!paced_ || rate <= 0) return -1;
  const double slot = 1.0 / rate;
  return (std::floor(lastPassSeconds_ / slot + 1e-9) + 1) * slot;
}

void Pacer::pass(bool stepped, bool quietUntilTick) { (void)pace(stepped, quietUntilTick); }

bool Pacer::pace(bool stepped, bool quietUntilTick) {
  const double rate = passesPerSecond_;
  // At full speed on the real clock a stepping pass whose command poll asked the host already
  // takes its time from that poll: one clock reading (and one look at the host) a pass. The
  // next pass's command poll comes at once and shows what this one drew.
  const bool fast = realClock_ && rate <= 0 && stepped;
  if (fast && sharedReads_ > 0) {
    sharedReads_ = 0;
    workUntil_ = now_ + kTickSeconds;
    idlePolls_ = 0;
    return false;
  }
  fastPass_ = fast;
  const double now = poll();
  workUntil_ = stepped ? now + kTickSeconds : -1;
  if (rate <= 0) {
    afterPoll(false);
    sharedReads_ = 0;
    return false;
  }
  bool quiet = false;
  if (paced_) {
    // A late pass goes at once and the slots start again from it, so no backlog builds up.
    const double target = nextPassSlot();
    quiet = realClock_ && !stepped && !passReadTime_ && drawCount() == passDraws_ &&
            stampAt(now) == passStamp_;
    // Told that the next pass would be quiet until the next tick: unless the tick moved since
    // the program last read it (then the next pass may have work), waited for as that pass
    // would wait, news counted from now.
    TimeOfDay& clock = devices_.clock;
    if (!quiet && realClock_ && stepped && quietUntilTick &&
        clock.ticksAt(now) == clock.ticksAt(lastClockRead_)) {
      passStamp_ = stampAt(now);
      passDraws_ = drawCount();
      quiet = true;
    }
    if (quiet)
      sleepUntilNews(target);
    else if (now < target)
      waitUntil(target);
  }
  startNextPass();
  return quiet;
}

void Pacer::startNextPass() {
  paced_ = true;
  lastPassSeconds_ = now_;  // the time after the wait
  idlePolls_ = 0;
  if (realClock_) {
    passStamp_ = stampAt(lastPassSeconds_);
    passDraws_ = drawCount();
    passReadTime_ = false;
  }
}

int Pacer::passOverSilentSlots() {
  const double rate = passesPerSecond_;
  if (!realClock_ || rate <= 0 || !paced_) return -1;
  const double period = 1 / rate;
  const double before = lastPassSeconds_;
  if (!pace(true, true)) return 0;  // paced as a stepping pass: no slot went by unseen
  // The slots after this pass's up to the one the wait ended in; that one is the next pass's.
  const double slotsGone =
      std::floor(lastPassSeconds_ / period + 1e-9) - std::floor(before / period + 1e-9) - 1;
  const double most = std::ceil(kTickSeconds * rate) + 1;  // a host that stalled: no backlog
  return static_cast<int>(std::clamp(slotsGone, 0.0, most));
}

bool Pacer::takeUnseenPass() {
  if (!(fastPass_ && now_ < workUntil_ && waitUntil_ < 0 && looksSkipped_ < kLookEvery - 1))
    return false;
  // The skipped look of the command poll (see poll) and the pacing of a pass whose poll
  // asked the host already (see pace): the batch's clock reads share the last look.
  ++looksSkipped_;
  sharedReads_ = kSharedReads;
  idlePolls_ = 0;
  return true;
}

int Pacer::takeUnseenPasses(int most) {
  if (!(fastPass_ && now_ < workUntil_ && waitUntil_ < 0)) return 0;
  const int n = std::min(most, kLookEvery - 1 - looksSkipped_);
  if (n <= 0) return 0;
  looksSkipped_ += n;
  sharedReads_ = kSharedReads;
  idlePolls_ = 0;
  return n;
}

void Pacer::sleepUntilNews(double slot) {
  const Stamp quiet = passStamp_;
  const std::uint64_t drawn = passDraws_;
  const double period = 1.0 / passesPerSecond_;
  for (;;) {
    const double now = poll();
    const Stamp s = stampAt(now);
    if (!s.sameInput(quiet)) return;  // input is answered at once
    if (!(s == quiet) || drawCount() != drawn) {
      if (now < slot) waitUntil(slot);
      return;
    }
    double wake = now + kLongSleep;
    // The next tick, when the loop reads the clock, at the first slot at or after it.
    if (watchingClock(now)) {
      const double tick = devices_.clock.nextTick(now);
      double at = std::ceil(tick / period - 1e-9) * period;
      if (at < tick) at += period;
      wake = std::min(wake, std::max(at, slot));
    }
    const double noteEnd = devices_.speaker.nextEnd(now);
    if (noteEnd > now) wake = std::min(wake, std::max(noteEnd, slot));
    machine_.sleepHost(std::max(wake, now));
  }
}

}  // namespace pc
