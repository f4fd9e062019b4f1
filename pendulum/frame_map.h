// SPDX-License-Identifier: MIT
#pragma once
// The map from the pendulum's model coordinates (angle, velocity, sin x, 1 - cos x, the drum of
// the 3-D view) to world units of one plot frame (the logical 640 x 480 space, y growing
// downwards), every result rounded to a screen coordinate. One immutable object: a view
// initialisation makes a new map for the frame it has just set up, and the views and the
// drive-phase boundaries read their coordinates from it alone.
//
// Every formula keeps the order of its operations (the products of a scale with the frame size
// are formed once, exactly as they were formed inline), so the same motion gives the same
// pixels and the same stored points.
#include <algorithm>
#include <cmath>

#include "pendulum/pendulum_model.h"
#include "platform/numbers.h"

namespace pendulum {

// A screen coordinate: the nearest integer, halves to even, within the 16-bit range (NaN gives
// the lowest). Inline: the views call it for every point they draw.
inline int screenRound(double x) {
  const double r = pc::nearestEven(x);
  if (!(r > -32768.0)) return -32768;
  if (r > 32767.0) return 32767;
  return static_cast<int>(r);
}

// One point of the 3-D view's drum: the pen and the parallax.
struct DrumPoint {
  int x = 0, y = 0, parallax = 0;
};

class FrameMap {
 public:
  FrameMap() = default;
  // The frame's edges, its size W x H, its centre, and the depth constants of the 3-D view
  // (depth divisor, depth scale W / 5).
  FrameMap(int left, int top, int right, int bottom, float W, float H, int cx, int cy,
           int depthDivisor = 10, float depthScale = 0)
      : left_(left),
        top_(top),
        right_(right),
        bottom_(bottom),
        cx_(cx),
        cy_(cy),
        rod_(bottom - cy - 10),
        depthDivisor_(depthDivisor),
        W_(W),
        H_(H),
        depthScale_(depthScale),
        velocityScale_(0.1 * H_),
        sineScale_(0.25 * H_),
        energyScale_(0.4 * H_),
        returnScale_(0.1 * W_) {}

  int left() const { return left_; }
  int top() const { return top_; }
  int right() const { return right_; }
  int bottom() const { return bottom_; }
  int cx() const { return cx_; }
  int cy() const { return cy_; }
  double width() const { return W_; }
  double height() const { return H_; }
  // Edges included.
  bool inside(int x, int y) const { return left_ <= x && x <= right_ && top_ <= y && y <= bottom_; }
  // Edges excluded.
  bool strictlyInside(int x, int y) const {
    return left_ < x && x < right_ && top_ < y && y < bottom_;
  }

  // Angle x (-pi .. pi) across the frame: cx + x W / (2 pi).
  int angleX(double x) const { return screenRound(cx_ + x * W_ / kTwoPi); }
  // Velocity v up the frame: cy - 0.1 H v (+-5 fill the height).
  int velocityY(double v) const { return screenRound(cy_ - velocityScale_ * v); }
  // sin x up the frame (the sine in single precision): cy - 0.25 H sin x (+-2 fill it).
  int sineY(float x) const { return screenRound(cy_ - sineScale_ * std::sin(x)); }
  // The return map's previous crossing velocity across the frame: cx + 0.1 W v.
  int returnX(double v) const { return screenRound(cx_ + returnScale_ * v); }
  // The potential energy's ball: bottom - 0.4 H (1 - cos x) - 7 (1 - cos x in single precision).
  int energyY(float x) const { return screenRound(bottom_ - energyScale_ * (1 - std::cos(x)) - 7); }
  // The rod of the real-space view, of length L = bottom - cy - 10 from the centre.
  int rodLength() const { return rod_; }
  int rodX(double x) const { return screenRound(cx_ + rod_ * std::sin(x)); }
  int rodY(double x) const { return screenRound(cy_ + rod_ * std::cos(x)); }

  // The drum of the 3-D view for angle x, velocity v, the step's driveSin and the drive phase
  // w t: depth p = round(W (0.175 + 0.05 sin x) driveSin / 10), perspective
  // s = max(1 - p / (W / 5), 0.2), pen (cx + W (0.35 + 0.1 sin x) cos(w t) / s, cy - 0.1 H v / s),
  // parallax round(p / s).
  DrumPoint drum(float x, float v, float driveSin, double phase) const {
    const double depth = W_ * (0.175 + 0.05 * std::sin(x)) * driveSin / depthDivisor_;
    const int p = screenRound(depth);
    const double perspective = std::max(1 - p / static_cast<double>(depthScale_), 0.2);
    DrumPoint d;
    d.x = screenRound(cx_ + W_ * (0.35 + 0.1 * std::sin(x)) * std::cos(phase) / perspective);
    d.y = screenRound(cy_ - velocityScale_ * v / perspective);
    d.parallax = screenRound(p / perspective);
    return d;
  }

 private:
  int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0, cx_ = 0, cy_ = 0;
  int rod_ = 0, depthDivisor_ = 10;
  double W_ = 0, H_ = 0;
  float depthScale_ = 0;
  double velocityScale_ = 0, sineScale_ = 0, energyScale_ = 0, returnScale_ = 0;
};

}  // namespace pendulum
