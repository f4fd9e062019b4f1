// SPDX-License-Identifier: MIT
#pragma once
// The narrow interface between the emulated PC and whatever shows it: a window, a terminal,
// or nothing (headless). The programs never see it; Pc calls it at its poll points.
// Every method but now() has a default that does nothing, so a test host costs nothing.
#include <string>

namespace pc {

class Pc;
struct Note;

class Host {
 public:
  virtual ~Host() = default;
  // Seconds since the run started: the wall clock, or the virtual clock when headless.
  virtual double now() = 0;
  // Called at every poll point (keyboard status, clock read, mouse status, speaker queue):
  // deliver the input that is due into pc.keyboard() and pc.mouse(), present the screen when
  // it changed and a frame is due. May throw Halt (window closed, --until reached).
  virtual void poll(Pc& /*pc*/) {}
  // The same, returning the host time after it: a host whose poll reads its clock anyway
  // returns that reading, so a poll point reads the clock once.
  virtual double pollNow(Pc& pc) {
    poll(pc);
    return now();
  }
  // The program only waits: return at `untilSeconds` (host seconds) or at the next input
  // event, whichever comes first (a host may come back sooner, and one on the real clock
  // after at most a second). The headless host jumps its clock instead of sleeping. May
  // throw Halt.
  virtual void idle(Pc& pc, double untilSeconds) = 0;
  // Whether now() is the wall clock, which runs on whether or not the PC looks at it. Then
  // the PC sleeps only until what the program looks at can change (input, the next tick when
  // it reads the clock, the end of a wait, a note or a pass slot), a paced pass that found
  // nothing to do is not repeated until then, and a wait that input may end
  // (Pc::sleepSecondsOrInput) ends at the input. On a virtual clock, where every poll moves
  // the clock, runs keep the timing they always had: the PC wakes at every clock tick, passes
  // run at every slot and waits last their time.
  virtual bool realClock() const { return false; }
  // The speaker queued a note (window: play it; headless: log it with --tones).
  virtual void noteQueued(const Note& /*note*/) {}
  // The speaker was silenced at host time `atSeconds`.
  virtual void speakerSilenced(double /*atSeconds*/) {}
  // Around a command run through the host's shell: give the terminal back, then take it again.
  virtual void suspend() {}
  virtual void resume() {}
};

}  // namespace pc
