// SPDX-License-Identifier: MIT
#include "pendulum/pendulum_export.h"

#include "platform/pc.h"

namespace pendulum {

namespace {

// Turns each integration step into one row of doubles in the order of these columns, preceded by a
// new block when one is due; true marks values the model holds as floats.
const pc::ExportColumn kColumns[] = {
    {"time", false},
    {"angle", true},
    {"angle_unwrapped", false},
    {"velocity", true},
    {"drive_phase", false},
    {"A", true},
    {"B", true},
    {"w", true},
};

}  // namespace

void PendulumExport::start() {
  time_ = 0;
  turns_ = 0;
  blockDue_ = true;
}

void PendulumExport::step(pc::Pc& pc, const PendulumState& s, const PendulumParameters& p, float dt,
                          StepResult r) {
  if (blockDue_) {
    pc.exportBlock(kColumns);
    blockDue_ = false;
  }
  time_ += dt;
  // After one wrap from above pi, an x of -3.1 is written unwrapped as -3.1 + 6.283 = 3.183.
  turns_ += r.wrapped;
  const double row[] = {
      time_,
      s.x,
      s.x + static_cast<double>(turns_) * kTwoPi,
      s.v,
      static_cast<double>(p.w) * s.t,
      p.A,
      p.B,
      p.w,
  };
  pc.exportRow(row);
}

}  // namespace pendulum
