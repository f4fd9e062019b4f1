// SPDX-License-Identifier: MIT
#pragma once
// The scheduler of the emulated PC: the idle rule, the pass slots of the demonstration loops
// and the real-clock batching of passes at full speed. Pc owns one and calls it at every poll
// point and wait; the demonstration loops call it once a pass (Pc::pacer()).
//
// Idle. The pacer counts polls that found nothing new (no tick, key, mouse event or note end)
// while nothing was drawn and outside a stepping pass; past a few it lets the host sleep until
// the next thing that can happen: the next clock tick, input, a note end, the end of a wait, a
// pass slot. On a host whose clock is the real one (Host::realClock) the sleep lasts until what
// the program looks at can change: the next tick only while it reads the clock.
//
// Passes. A loop that runs "as fast as the machine allows" calls pass() once a pass: it waits
// for the next slot of --speed (60 a second by default, none with max). A stepping pass is work,
// whatever it drew. At full speed on the real clock only every kLookEvery-th poll point of the
// stepping passes asks the host (its time and its input); the others, and up to kSharedReads
// clock reads after a look, take the time of the last look.
//
// Sections: the machine it paces (PacedMachine, PacerDevices); for programs (passes, the
// speed); for Pc (poll points, clock reads, waits); private (the stamp of what a poll saw,
// wakes, the pass slots).
#include <cstdint>

namespace pc {

class Keyboard;
class Mouse;
class Speaker;
class Video;
class TimeOfDay;

// What the pacer asks of the machine it paces: a look at the host (the host delivers input
// and presents the screen; returns the host time after it) and a sleep through the host until
// `untilSeconds` (host seconds) or input.
class PacedMachine {
 public:
  virtual double lookAtHost() = 0;
  virtual void sleepHost(double untilSeconds) = 0;
  virtual double hostTime() = 0;  // the host time, without a look

 protected:
  ~PacedMachine() = default;
};

// What the pacer reads to tell a poll that found something new from one that did not.
struct PacerDevices {
  const Video& video;        // its draw count
  const Keyboard& keyboard;  // the ring's head and tail, keys waiting
  const Mouse& mouse;        // its events and button presses
  Speaker& speaker;          // the queue's length and next note end
  TimeOfDay& clock;          // host time to ticks
};

class Pacer {
 public:
  // `passesPerSecond`: the --speed (0 = no limit; negative or not finite is taken as 0).
  Pacer(PacedMachine& machine, PacerDevices devices, bool realClock, double passesPerSecond);
  Pacer(const Pacer&) = delete;
  Pacer& operator=(const Pacer&) = delete;

  // ---- for programs: passes and the speed ---------------------------------------------------
  // Called once per pass of a demonstration loop that runs "as fast as the machine allows":
  // waits for the next pass slot. `stepped` says whether the pass advanced the model. A
  // stepping pass is work, whatever it drew: neither it nor the poll points of the next pass
  // count as waiting, so at --speed max the loop never sleeps. A pass that stepped nothing
  // (paused, or a clock gate still shut) is a poll like any other and lets a waiting loop
  // sleep. On the real clock, a pass that stepped nothing, drew nothing and saw nothing new
  // (no tick, input or note end since the pass before) is not repeated until something it
  // looks at changes: the next pass comes at the first slot after the next tick (when the
  // loop reads the clock) or a note end, or at once with input. `quietUntilTick`: the caller
  // knows that until the clock's next tick its next pass would step nothing and find nothing
  // (a view stepping once a tick, with no input and no script waiting); on the real clock
  // this stepping pass then waits as that quiet pass would, unless the tick has moved since
  // the program last read the clock.
  void pass(bool stepped = true, bool quietUntilTick = false);
  // In place of pass() after a stepping pass, on the real clock at a paced speed, when the
  // caller knows that its passes until the clock's next tick would each step the model
  // without drawing and find nothing (no input, no script): waits as a quiet pass (until the
  // first slot after the next tick, a note end or input) and returns how many pass slots went
  // by in between, at most one tick's worth, for the caller to take their steps now; the next
  // pass is then the one of the slot the wait ended in. When the tick has moved since the
  // program last read the clock it paces as pass(true) and returns 0. Elsewhere it returns -1
  // and does nothing: the caller paces the pass with pass().
  int passOverSilentSlots();
  // At full speed on the real clock, after a stepping pass: whether the next pass's poll
  // points would not ask the host, taking that pass's poll and pacing when so. A loop whose
  // command poll would then find nothing (no key waiting, no mouse news, no script) may run
  // its next batch at once: the host and the program see the same.
  bool takeUnseenPass();
  // Up to `most` such passes at once (the passes until the next look): how many were taken.
  int takeUnseenPasses(int most);
  // In such passes the host is looked at every kLookEvery-th poll point: a key waits at most
  // that many passes (microseconds) longer.
  static constexpr int kLookEvery = 32;
  // Whether the next clock read shares the last look at the host (full speed on the real
  // clock): a loop that reads the clock once gets the time its further reads in this pass
  // would get.
  bool clockReadShared() const { return sharedReads_ > 0; }
  // Looks at the host so far (input arrives only with one).
  std::uint64_t looks() const { return looks_; }
  // The pacing in force (0 = no limit); the window host's faster / slower keys change it.
  double passesPerSecond() const { return passesPerSecond_; }
  void setPassesPerSecond(double passes) { passesPerSecond_ = passes < 0 ? 0 : passes; }

  // ---- for Pc: poll points, clock reads and waits -------------------------------------------
  // The look of a poll point: returns the host time, read once. Inside stepping passes at full
  // speed on the real clock only every kLookEvery-th poll looks at the host; the others
  // return the time of the last look.
  double poll();
  // The host time of the last look.
  double lastLook() const { return now_; }
  // The idle rule after a poll point: counts polls that found nothing new while nothing was
  // drawn; past a few, lets the host sleep until the next thing that can happen.
  void afterPoll(bool foundSomething);
  // The poll found work for the program (a key it will read): the count starts again.
  void busy() { idlePolls_ = 0; }
  // A read of the tick count at host time `now` (the pacer wakes for the next tick while the
  // program reads the clock).
  void clockRead(double now) { lastClockRead_ = now; }
  // A clock read that shares the last look (see clockReadShared): takes one such read and
  // returns true, the read being at lastLook(); false when the read must poll.
  bool takeSharedRead() {
    if (sharedReads_ <= 0) return false;
    --sharedReads_;
    lastClockRead_ = now_;
    return true;
  }
  // The program read the host time or the time of day (a pass that did is not quiet).
  void timeRead() { passReadTime_ = true; }
  // Waits (through poll points and host sleeps) until host time `target`; with `inputEnds`, a
  // key waiting or a new button press ends it sooner (returns true then).
  bool waitUntil(double target, bool inputEnds = false);
  // Waits until the tick count has advanced `count` times.
  void waitTicks(std::uint32_t count);
  // The speaker's queue is full at host time `now`: sleeps until a note ends (or the next
  // thing that can happen).
  void waitForNoteEnd(double now);

 private:
  // A sleep on a host with a virtual clock lasts until `untilSeconds`, on one with the real
  // clock until `neededSeconds`.
  void sleep(double untilSeconds, double neededSeconds) {
    machine_.sleepHost(realClock_ ? neededSeconds : untilSeconds);
  }
  // The host time of the next event the program may be waiting for: the next clock tick,
  // the end of the playing note, the end of the current wait, the next pass slot.
  double nextWake(double now);
  // The same on a host whose clock is the real one, without what cannot change anything the
  // program looks at: the next tick only when the clock was read within the last second.
  double neededWake(double now);
  // Whether the program read the tick count within the last second (host time `now`).
  bool watchingClock(double now) const { return now - lastClockRead_ < 1.0; }
  bool inputSince(std::uint64_t pressEvents) const;

  // What a poll saw: the tick, the keyboard ring, the mouse's events, the notes queued.
  struct Stamp {
    std::uint32_t ticks = 0;
    std::uint8_t head = 0, tail = 0;
    std::uint64_t mouseEvents = 0;
    int notes = 0;
    bool operator==(const Stamp&) const = default;
    bool sameInput(const Stamp& o) const {
      return head == o.head && tail == o.tail && mouseEvents == o.mouseEvents;
    }
  };
  Stamp stampAt(double now);
  std::uint64_t drawCount() const;

  // pass(); true when the pass waited as a quiet pass (until news), not for its slot.
  bool pace(bool stepped, bool quietUntilTick);
  // The end of a pass's pacing: the slots go on from now_, what the next pass starts from.
  void startNextPass();
  // A paced pass that found nothing to do: sleeps until something it looks at changes (real
  // clock only); not before `slot` but for input.
  void sleepUntilNews(double slot);
  // The slot of the next paced pass: the one after the previous pass's; negative when the
  // loop is not paced (yet).
  double nextPassSlot() const;

  PacedMachine& machine_;
  PacerDevices devices_;
  const bool realClock_;
  double passesPerSecond_;
  double now_ = 0;  // the host time read at the last look
  // A pass at full speed on the real clock: after each look at the host, up to kSharedReads
  // clock reads and the pass's pacing take its time instead of the host's.
  static constexpr int kSharedReads = 3;
  bool fastPass_ = false;
  int sharedReads_ = 0;
  int looksSkipped_ = 0;
  std::uint64_t looks_ = 0;
  int idlePolls_ = 0;
  double lastClockRead_ = -1e9;  // host time of the last read of the tick count
  // What the last paced pass started from (the end of pass()), to tell a pass that found
  // nothing to do; whether the program read the host time or the time of day since.
  Stamp passStamp_{};
  std::uint64_t passDraws_ = 0;
  bool passReadTime_ = true;
  std::uint64_t lastDrawCount_ = 0;
  Stamp lastStamp_{};
  bool lastStampKept_ = true;  // false: the last poll took no stamp (work on the real clock)
  bool paced_ = false;
  double lastPassSeconds_ = 0;
  // Poll points before this host time belong to a stepping pass; negative: none. It lapses by
  // itself one clock tick after the last stepping pass, so a loop that has ended (back at a
  // menu) waits again.
  double workUntil_ = -1;
  double waitUntil_ = -1;  // host seconds at which the current wait ends; negative: none
};

}  // namespace pc
