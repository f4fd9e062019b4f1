// SPDX-License-Identifier: MIT
#pragma once
// The driven, damped pendulum x'' + B x' + sin(x) = A sin(w t): its parameters, its state, the
// semi-implicit integration step with the wrap of the angle and of the drive time, the
// drive-phase boundaries and the phase-section store. Pure model code: it knows no view and
// draws nothing; the views (pendulum_views.h) map its quantities to the screen.
//
// Precision: the state and the parameters are single-precision floats; t alone is double so
// that sin(w t) stays accurate; t stays within one drive period.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pendulum {

inline constexpr double kPi = 3.14159265358979323846;  // 4 atan(1)
inline constexpr double kTwoPi = 2 * kPi;

struct PendulumParameters {
  float A = 0.4f;   // drive amplitude, 0 .. 1.0 in steps of 0.1
  float B = 0.05f;  // damping, 0 .. 0.5 in steps of 0.05
  float w = 0.7f;   // drive angular frequency, 0.1 .. 1.5 in steps of 0.1
};

struct PendulumState {
  float x = -0.098069f;    // angle, kept in -pi .. pi
  float v = 0.745286f;     // angular velocity
  double t = 0;            // time since the start of the drive period, kept in 0 .. 2 pi / w
  float driveSin = 0;      // sin(w t) of the latest step
  float accel = 0;         // acceleration at the start of the latest step
  float stepCount = 5001;  // steps since the last parameter change
  bool breakLine = true;   // the next plotted point is not joined to the previous one
};

// The time step for a plot frame W world units wide: 20 pi / (W - 1).
float timeStep(float frameWidth);

// What a step did to the angle: +1 when it wrapped from above pi (x moved by -2 pi), -1 from
// below -pi (by +2 pi), 0 none. An angle kept beside x (the return map's previous angle) moves
// with it: see shiftWithWrap.
struct StepResult {
  int wrapped = 0;
};

// One integration step of size dt (the damping divisor is formed from the current B). On a
// wrap of x breakLine is set when `wrapBreaksLine` (a view that draws x continuously across
// the wrap passes false).
inline StepResult integrationStep(PendulumState& s, const PendulumParameters& p, float dt,
                                  bool wrapBreaksLine) {
  // On locals, written back once: the next step does not wait for this one's stores.
  StepResult result;
  const float x0 = s.x, v0 = s.v;
  const float driveSin = static_cast<float>(std::sin(static_cast<double>(p.w) * s.t));
  const float accel = p.A * driveSin - std::sin(x0) - p.B * v0;
  const float divisor = 1 + p.B * dt / 2;
  const float v = (v0 + dt * (accel + p.B * v0 / 2)) / divisor;
  float x = x0 + dt * v;
  if (x > kPi) {
    x = static_cast<float>(x - kTwoPi);
    if (wrapBreaksLine) s.breakLine = true;
    result.wrapped = 1;
  }
  if (x < -kPi) {
    x = static_cast<float>(x + kTwoPi);
    if (wrapBreaksLine) s.breakLine = true;
    result.wrapped = -1;
  }
  double t = s.t + dt;
  const double period = kTwoPi / p.w;
  if (t >= period) t -= period;
  s.driveSin = driveSin;
  s.accel = accel;
  s.v = v;
  s.x = x;
  s.t = t;
  return result;
}

// `angle` moved by the same 2 pi as x in the step that gave `r` (in double, as x).
inline float shiftWithWrap(float angle, StepResult r) {
  return r.wrapped == 0 ? angle : static_cast<float>(angle - r.wrapped * kTwoPi);
}

// The phase-section store: for each stored drive cycle (row 0..N) the world coordinates of the
// phase-space point at which the drive phase entered each of the 20 bins. PX = 0 marks an
// empty entry.
class PhaseSectionStore {
 public:
  static constexpr int kBins = 20;
  // Memory available to the store, bytes (a fixed budget: the cap).
  static constexpr long kMemoryCap = 131072;

  // N for M bytes: round(min(M, cap) / 80 - 2), not below 0.
  static int rowsFor(long memoryBytes);

  // A store of rows 0..n, all empty, indices at 0.
  void reset(int n);
  int lastRow() const { return n_; }  // N
  bool empty(int row, int bin) const { return px(row, bin) == 0; }
  std::int16_t px(int row, int bin) const { return px_[index(row, bin)]; }
  std::int16_t py(int row, int bin) const { return py_[index(row, bin)]; }
  // Stores the point of `bin` in writeRow; after bin 19 the next row (ring) becomes writeRow.
  void store(int bin, int x, int y);
  void release();

  int writeRow = 0;
  int filledMax = 0;
  int movieRow = 0;
  int moviePhase = 0;

 private:
  std::size_t index(int row, int bin) const {
    return static_cast<std::size_t>(row) * kBins + static_cast<std::size_t>(bin);
  }
  int n_ = 0;
  std::vector<std::int16_t> px_, py_;
};

// A drive-phase boundary crossed by the latest step: its bin and the phase-space point at
// the boundary, stepped back linearly from the state after the step.
struct Boundary {
  int bin = 0;
  double x = 0, v = 0;
};
// Detects the crossing into bin lastBin + 1 (mod 20) after a step; updates lastBin.
inline std::optional<Boundary> detectBoundary(const PendulumState& s, const PendulumParameters& p,
                                              int& lastBin) {
  const double w = p.w;
  const double phase = 20 * w * s.t / kTwoPi;
  const double bin = std::floor(phase);
  if (bin != (lastBin + 1) % 20) return std::nullopt;
  const double tau = (phase - bin) * kTwoPi / (20 * w);
  Boundary b;
  b.bin = static_cast<int>(bin);
  b.x = s.x - tau * s.v;
  b.v = s.v - tau * s.accel;
  lastBin = b.bin;
  return b;
}

// ---- parameters -----------------------------------------------------------------------------

// The value after key A, B or W with direction +1/-1 (wrap and rounding to the grid); any
// other key leaves the parameters. Returns false for other keys.
bool stepParameter(PendulumParameters& p, char key, int direction);
// "A =" / "B =" / "w =" and the value in its picture format ("##.#", "##.##", "##.#").
std::string parameterValueText(const PendulumParameters& p, char key);
std::string parameterLine(const PendulumParameters& p, char key);

}  // namespace pendulum
