// SPDX-License-Identifier: MIT
#pragma once
// The pendulum's numbers for a spreadsheet while the demonstration runs (Pc::exporting, the
// host's --export): one row after every integration step,
//   time,angle,angle_unwrapped,velocity,drive_phase,A,B,w
// time: model time since the demonstration was started from the menu (the sum of the steps);
// angle: x as the views show it (-pi .. pi); angle_unwrapped: x with the wraps of the angle
// undone (x + 2 pi per net turn), continuous; velocity: v; drive_phase: w t in radians (0 ..
// 2 pi, more for a few steps after w was raised); A, B, w: the parameters of the step. The
// single-precision quantities are written as those floats exactly. A new block begins at
// every start from the menu, after R (restart) and after a change of A, B or w.
#include "pendulum/pendulum_model.h"

namespace pc {
class Pc;
}

namespace pendulum {

class PendulumExport {
 public:
  // A new start from the menu: the time and the turns of the angle count from 0 again.
  void start();
  // The run restarted or the parameters changed: the next row begins a new block.
  void newBlock() { blockDue_ = true; }
  // After one integration step of size `dt` that reported `r`: its row (a block first when
  // one is due).
  void step(pc::Pc& pc, const PendulumState& s, const PendulumParameters& p, float dt,
            StepResult r);

 private:
  double time_ = 0;
  long long turns_ = 0;  // net wraps of the angle: +1 for each wrap from above pi
  bool blockDue_ = true;
};

}  // namespace pendulum
