// SPDX-License-Identifier: MIT
#include "pendulum/pendulum_model.h"

#include <algorithm>
#include <cmath>

#include "platform/numbers.h"

namespace pendulum {

// Supplies what surrounds the inline integration step: the step size, the ring of phase-section
// points and the parameter keys. reset must size the store before it keeps points; store then
// fills writeRow bin by bin, and bin 19 moves it to the next row. A parameter key moves its value
// one step, wraps it at the ends of its range and rounds it.
float timeStep(float frameWidth) {
  return static_cast<float>(20 * kPi / static_cast<double>(frameWidth - 1));
}

// ---- store ----------------------------------------------------------------------------------

int PhaseSectionStore::rowsFor(long memoryBytes) {
  const long m = std::min(memoryBytes, kMemoryCap);
  // A row takes 20 bins of two 2-byte coordinates, 80 bytes; the full 131072 gives 1636.4, so N is
  // 1636.
  const long long n = pc::roundHalfEven(static_cast<double>(m) / 80 - 2);
  return n < 0 ? 0 : static_cast<int>(n);
}

void PhaseSectionStore::reset(int n) {
  n_ = std::max(n, 0);
  const std::size_t size = static_cast<std::size_t>(n_ + 1) * kBins;
  px_.assign(size, 0);
  py_.assign(size, 0);
  writeRow = filledMax = movieRow = moviePhase = 0;
}

void PhaseSectionStore::store(int bin, int x, int y) {
  if (bin < 0 || bin >= kBins || px_.empty()) return;
  px_[index(writeRow, bin)] = static_cast<std::int16_t>(x);
  py_[index(writeRow, bin)] = static_cast<std::int16_t>(y);
  if (bin == kBins - 1) {
    ++writeRow;
    if (writeRow > n_) writeRow = 0;
    // The highest row reached, so it stays at N once the ring has wrapped to row 0.
    if (writeRow > filledMax) filledMax = writeRow;
  }
}

void PhaseSectionStore::release() {
  px_.clear();
  px_.shrink_to_fit();
  py_.clear();
  py_.shrink_to_fit();
  n_ = 0;
  writeRow = filledMax = movieRow = moviePhase = 0;
}

// ---- parameters -----------------------------------------------------------------------------

namespace {
float toGrid(float value, float perUnit, float step) {
  // Rounding to a whole number of steps stops float error building up over repeated key presses.
  return static_cast<float>(pc::roundHalfEven(perUnit * value)) * step;
}
}  // namespace

bool stepParameter(PendulumParameters& p, char key, int direction) {
  const float d = static_cast<float>(direction);
  switch (key) {
    case 'A':
      p.A = p.A + 0.1f * d;
      if (p.A > 1.01f) p.A = 0;
      if (p.A < -0.01f) p.A = 1;
      p.A = toGrid(p.A, 10, 0.1f);
      return true;
    case 'B':
      p.B = p.B + 0.05f * d;
      if (p.B > 0.51f) p.B = 0;
      if (p.B < -0.01f) p.B = 0.5f;
      p.B = toGrid(p.B, 20, 0.05f);
      return true;
    case 'W':
      p.w = p.w + 0.1f * d;
      // w wraps to 0.1, not 0, because the integration step divides by it for the drive period.
      if (p.w > 1.51f) p.w = 0.1f;
      if (p.w < 0.09f) p.w = 1.5f;
      p.w = toGrid(p.w, 10, 0.1f);
      return true;
    default:
      return false;
  }
}

std::string parameterValueText(const PendulumParameters& p, char key) {
  switch (key) {
    case 'A':
      return pc::formatUsing("##.#", p.A);
    case 'B':
      return pc::formatUsing("##.##", p.B);
    case 'W':
      return pc::formatUsing("##.#", p.w);
    default:
      return "";
  }
}

std::string parameterLine(const PendulumParameters& p, char key) {
  const char* name = key == 'A' ? "A =" : key == 'B' ? "B =" : "w =";
  return name + parameterValueText(p, key);
}

}  // namespace pendulum
