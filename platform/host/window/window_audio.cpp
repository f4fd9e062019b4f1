// SPDX-License-Identifier: MIT
#include "platform/host/window/window_audio.h"

#include <cmath>

namespace pc::host {

void SquareWave::silence(double atSeconds) {
  std::deque<Note> kept;
  for (Note n : notes_) {
    if (n.startSeconds >= atSeconds) continue;
    const double end = n.startSeconds + n.durationSeconds();
    // Keeps the share of the ticks before the cut: a note from 1 s to 3 s silenced at 2 s keeps
    // half.
    if (end > atSeconds) n.ticks *= (atSeconds - n.startSeconds) / (end - n.startSeconds);
    kept.push_back(n);
  }
  notes_.swap(kept);
}

void SquareWave::render(float* out, int n, double startSeconds, double sampleRate) {
  const double dt = 1.0 / sampleRate;
  for (int i = 0; i < n; ++i) {
    const double ts = startSeconds + i * dt;
    // Looks at the front note alone, so notes must be queued in order of their start.
    while (!notes_.empty() && notes_.front().startSeconds + notes_.front().durationSeconds() <= ts)
      notes_.pop_front();
    float s = 0;
    if (!notes_.empty() && notes_.front().startSeconds <= ts && notes_.front().frequencyHz >= 37) {
      phase_ += notes_.front().frequencyHz * dt;
      // Keeps the phase in [0, 1): the first half of each cycle is high, the second low.
      phase_ -= std::floor(phase_);
      s = phase_ < 0.5 ? amplitude : -amplitude;
    }
    out[i] = s;
  }
}

}  // namespace pc::host
