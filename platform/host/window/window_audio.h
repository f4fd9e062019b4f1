// SPDX-License-Identifier: MIT
#pragma once
// The PC speaker as the window host plays it: the queued notes turned into a square wave.
// Times are host seconds, the clock of the run, so a note sounds when the program's clock
// says it does. Not thread-safe: the host calls it under the audio device's lock.
#include <deque>

#include "platform/speaker.h"

namespace pc::host {

class SquareWave {
 public:
  static constexpr float amplitude = 0.12f;
  void queue(const Note& note) { notes_.push_back(note); }
  // The speaker was silenced at `atSeconds`: the note playing stops there, later ones go.
  void silence(double atSeconds);
  // Fills `out` with `n` samples at `sampleRate` for host seconds from `startSeconds` on;
  // rests (below 37 Hz) and gaps are silent. Notes that ended are forgotten.
  void render(float* out, int n, double startSeconds, double sampleRate);
  bool idle() const { return notes_.empty(); }

 private:
  std::deque<Note> notes_;
  double phase_ = 0;  // of the wave, in cycles, carried across buffers
};

}  // namespace pc::host
