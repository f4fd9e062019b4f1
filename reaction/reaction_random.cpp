// SPDX-License-Identifier: MIT
#include "reaction/reaction_random.h"

namespace reaction {

// Unsigned wraparound supplies the modulus; the state advances before the number is taken.
float ReactionRandom::next() {
  state_ = state_ * 1664525u + 1013904223u;
  return static_cast<float>(state_ >> 8) / 16777216.0f;
}

}  // namespace reaction
