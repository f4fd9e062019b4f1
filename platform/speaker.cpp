// SPDX-License-Identifier: MIT
#include "platform/speaker.h"

#include <algorithm>

#include "platform/clock.h"

namespace pc {

// A negative tick count gives a length of zero, and queue does not store such a note.
double Note::durationSeconds() const { return std::max(0.0, ticks) * kTickSeconds; }

// Testing the front is enough, since queue starts each note no earlier than the previous one ends.
void Speaker::expire(double nowSeconds) {
  while (!notes_.empty() &&
         notes_.front().startSeconds + notes_.front().durationSeconds() <= nowSeconds)
    notes_.pop_front();
}

Note Speaker::queue(double nowSeconds, double frequencyHz, double ticks) {
  expire(nowSeconds);
  Note n;
  n.startSeconds = nowSeconds;
  // With a note lasting from 2.0 to 3.0 s, one queued at 2.5 s starts at 3.0 s.
  if (!notes_.empty())
    n.startSeconds =
        std::max(nowSeconds, notes_.back().startSeconds + notes_.back().durationSeconds());
  n.frequencyHz = frequencyHz;
  n.ticks = ticks;
  if (n.durationSeconds() > 0) notes_.push_back(n);
  return n;
}

int Speaker::length(double nowSeconds) {
  expire(nowSeconds);
  return static_cast<int>(notes_.size());
}

double Speaker::nextEnd(double nowSeconds) {
  expire(nowSeconds);
  if (notes_.empty()) return -1;
  return notes_.front().startSeconds + notes_.front().durationSeconds();
}

void Speaker::silence(double nowSeconds) {
  (void)nowSeconds;
  notes_.clear();
}

}  // namespace pc
