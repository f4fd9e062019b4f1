// SPDX-License-Identifier: MIT
#pragma once
// The PC speaker as a queue of notes that plays in the background: SOUND frequency, ticks.
// Times are host seconds since the run started (Host::now()).
#include <cstdint>
#include <deque>
#include <functional>

namespace pc {

struct Note {
  double startSeconds = 0;  // host seconds since the start of the run
  double frequencyHz = 0;   // 0 (or below 37 Hz) = a rest
  double ticks = 0;         // duration in clock ticks
  double durationSeconds() const;
};

class Speaker {
 public:
  static constexpr int capacity = 32;  // notes that can wait; SOUND waits for room beyond
  // Queues a note after the ones still playing; returns it with its start time filled in.
  Note queue(double nowSeconds, double frequencyHz, double ticks);
  // Notes queued or playing at `nowSeconds` (the one playing counts).
  int length(double nowSeconds);
  // When the next queued note ends (for idle waits), or a negative value when none.
  double nextEnd(double nowSeconds);
  // Stops all sound and empties the queue.
  void silence(double nowSeconds);

 private:
  std::deque<Note> notes_;
  void expire(double nowSeconds);
};

}  // namespace pc
