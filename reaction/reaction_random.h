// SPDX-License-Identifier: MIT
#pragma once
// The random generator of the reaction-time demonstration: uniform numbers in [0, 1) from a
// fixed start state, so every start of fenwire produces the same sequence of random waits.
//
// It is a 32-bit linear congruential generator (multiplier 1664525, increment 1013904223,
// modulus 2^32) started at kReactionRandomSeed; each number is the top 24 bits of the new
// state divided by 2^24, which a single-precision float holds exactly, so the result is
// always below 1 and the sequence is the same on every compiler and machine.
#include <cstdint>

namespace reaction {

inline constexpr std::uint32_t kReactionRandomSeed = 0x2545F491u;

class ReactionRandom {
 public:
  // The next number of the sequence, 0 <= r < 1.
  float next();
  std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_ = kReactionRandomSeed;
};

}  // namespace reaction
