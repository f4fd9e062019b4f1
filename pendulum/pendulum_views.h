// SPDX-License-Identifier: MIT
#pragma once
// The nine views of the driven pendulum, each one unit: its set-up (pens, axis labels, guides)
// after the common part of a view initialisation, and its drawing after every integration
// step. Every coordinate comes from the frame's FrameMap.
//
// Views: 0 real space, 1 sin(x) against time, 2 v against time, 3 phase space, 4 Poincare
// section, 5 Poincare movie, 6 return map, 7 potential energy, 8 3-D phase space (anaglyph).
#include <cstdint>
#include <functional>
#include <string>

#include "pendulum/frame_map.h"
#include "pendulum/pendulum_export.h"
#include "pendulum/pendulum_model.h"
#include "shell/plot_frame.h"

namespace shell {
struct Shell;
}
namespace pc {
class Video;
}

namespace pendulum {

// The map of a plot frame that setupPlotFrame has computed.
FrameMap frameMapOf(const shell::PlotFrame& frame);

// The pens the views share: the pen (penY is also the value of the data record, whatever the
// view) and the previous point of the joined views.
struct ViewPens {
  int penX = 0, penY = 0;
  int prevX = 0, prevY = 0;
};

// Point and trail colours by screen mode: 2 and 2 in mode 1, 1 and 0 in modes 3 and 11, else
// 13 and 9.
struct ViewColours {
  int point = 13, trail = 9;
};
ViewColours viewColours(int screenMode);

// What a view draws on and from. The demonstration builds it once; its references stay valid
// as long as the demonstration, and the map and colours it refers to are replaced (not
// changed) by every view initialisation.
struct ViewContext {
  shell::Shell& shell;
  pc::Video& video;
  const shell::PlotFrame& frame;
  const FrameMap& map;
  PendulumState& state;
  const PendulumParameters& params;
  PhaseSectionStore& store;
  ViewPens& pens;
  const ViewColours& colours;
  // The return map's previous angle, which the integration's wrap moves with x.
  float& prevAngle;
  // The automatic clear: hides the highlight, initialises the view again (discarding the
  // store) and shows the highlight. Empty: no clear (the benchmark's floor).
  std::function<void()> clear;
  // Where each step's numbers go while the run exports them (Pc::exporting); null: nowhere.
  PendulumExport* exported = nullptr;

  int axisColour() const;
  // Views 3..6: the automatic clear when stepCount is exactly 5000; true when it happened.
  bool automaticClear() const {
    if (state.stepCount != 5000 || !clear) return false;
    clear();
    return true;
  }
};

// How a view takes its steps: the steps of one batch (the command poll runs between
// batches), whether the batch takes at most one step a clock tick (the real-time gate),
// whether the pen point is plotted before the step (the time traces), and whether a wrap of
// the angle breaks the line (not in the 3-D view, which draws sin x, continuous across it).
struct ViewPacing {
  int batchSize = 1;
  bool gated = false;
  bool plotsPenFirst = false;
  bool wrapBreaksLine = true;
};

class PendulumView {
 public:
  virtual ~PendulumView() = default;
  // The view's part of its initialisation, after the common part (store rule, frame, time
  // step, penY = cy, the trace extremes at cy, the parameter display, penX = prevX = left + 1
  // and the title): its pens, its six axis labels, its guides and, in views 1..3, the time
  // axis.
  virtual void setUp(ViewContext& c) = 0;
  // The drawing after one integration step and its boundary handling.
  virtual void drawStep(ViewContext& c) = 0;
  // Up to `n` steps of the motion, each with its drawing (stepAndDraw); fewer when a step's
  // boundary point lies outside the frame, which ends them after that step: the steps taken.
  // The section and the return map, whose drawing reads only the angle, the velocity and the
  // acceleration, keep the state in locals between the steps.
  virtual int stepsAndDraw(ViewContext& c, float dt, int& lastBin, int n);
  // Steps per batch, from the digit string "033990900" (digit + 1): 1, 4, 4, 10, 10, 1, 10,
  // 1, 1 for views 0..8.
  int batchSize() const { return pacing_.batchSize; }
  // Views 0, 7 and 8 advance at most one step per clock tick.
  bool gated() const { return pacing_.gated; }
  // Views 1 and 2 plot the pen point before the integration step.
  bool plotsPenBeforeStep() const { return pacing_.plotsPenFirst; }
  bool wrapBreaksLine() const { return pacing_.wrapBreaksLine; }

 protected:
  explicit PendulumView(ViewPacing pacing) : pacing_(pacing) {}
  PendulumView(const PendulumView&) = default;
  PendulumView& operator=(const PendulumView&) = default;

 private:
  ViewPacing pacing_;
};

// View 0: the rod from the frame centre and the bob, erased and drawn again every step.
class RealSpaceView final : public PendulumView {
 public:
  RealSpaceView() : PendulumView({.batchSize = 1, .gated = true}) {}
  void setUp(ViewContext& c) override;
  void drawStep(ViewContext& c) override;
};

// Views 1 and 2: a trace sweeping left to right with a blank column ahead of it.
class TimeTraceView : public PendulumView {
 public:
  void setUp(ViewContext& c) override;
  void drawStep(ViewContext& c) override;
  // "20pi" on screens wider than 320 pixels, else "10pi".
  std::string timeEndLabel = "20pi";
  int traceMinY = 0, traceMaxY = 0;

 protected:
  TimeTraceView() : PendulumView({.batchSize = 4, .plotsPenFirst = true}) {}
  // The trace's point for the state after a step.
  virtual int traceY(const ViewContext& c) const = 0;
  virtual void labelAxes(ViewContext& c) const = 0;

 private:
  int advance_ = 1;  // 2 on screens 320 pixels wide
};

// View 1: sin x against time.
class SineTraceView final : public TimeTraceView {
 protected:
  int traceY(const ViewContext& c) const override { return c.map.sineY(c.state.x); }
  void labelAxes(ViewContext& c) const override;
};

// View 2: v against time, held at the frame's edges.
class VelocityTraceView final : public TimeTraceView {
 protected:
  int traceY(const ViewContext& c) const override;
  void labelAxes(ViewContext& c) const override;
};

// View 3: v against x, joined by lines in the point colour; the dotted grid and the axes.
class PhaseSpaceView final : public PendulumView {
 public:
  PhaseSpaceView() : PendulumView({.batchSize = 10}) {}
  void setUp(ViewContext& c) override;
  void drawStep(ViewContext& c) override;
};

// View 4: the stored points of phase bin 0, each plotted as it is stored.
class SectionView final : public PendulumView {
 public:
  SectionView() : PendulumView({.batchSize = 10}) {}
  void setUp(ViewContext& c) override;
  void drawStep(ViewContext& c) override;
  int stepsAndDraw(ViewContext& c, float dt, int& lastBin, int n) override;

 private:
  // The point of the current row plotted last, in the foreground colour of then, and the
  // screen's draw count after it: while nothing has been drawn since, plotting it again would
  // change nothing (a row's point is plotted at every step of its drive cycle).
  struct Plotted {
    int x = 0, y = 0, colour = -1;
    std::uint64_t drawCount = 0;
  };
  Plotted plotted_;
  void plotRowPoint(ViewContext& c);  // drawStep after the automatic clear
};

// View 5: the stored points of one drive phase after the other, a frame at most every 0.2 s
// of the clock, built up 41 points a step.
class MovieView final : public PendulumView {
 public:
  MovieView() : PendulumView({.batchSize = 1}) {}
  void setUp(ViewContext& c) override;
  void drawStep(ViewContext& c) override;
  // The plot area cleared for a new frame.
  static void clearFrame(ViewContext& c);
  // Up to 41 points of the current phase; after its last row the next phase.
  static void plotPoints(ViewContext& c);
  // Between two frames (at the first row of a phase): whether the clock reading `now` is
  // still short of the next frame, due 0.2 s after the current one began.
  bool waitsAt(double now) const;
  double frameTime = 0;  // the clock at the start of the current frame
  bool waited = false;   // the last step drew nothing: the next frame was not due
};

// View 6: each crossing of the bottom's velocity against the previous one.
class ReturnMapView final : public PendulumView {
 public:
  ReturnMapView() : PendulumView({.batchSize = 10}) {}
  void setUp(ViewContext& c) override;
  void drawStep(ViewContext& c) override;
  int stepsAndDraw(ViewContext& c, float dt, int& lastBin, int n) override;
  float V0 = 0, prevV0 = 10;  // V0 outlives the view: a crossing at v = 0 keeps it

 private:
  // drawStep after the automatic clear, for the state after the step (x, v, accel) and the
  // previous angle.
  void plotCrossing(ViewContext& c, float x, float v, float accel, float& prevAngle);
};

// View 7: a ball on the curve 1 - cos x, its old places left in the trail colour.
class PotentialView final : public PendulumView {
 public:
  PotentialView() : PendulumView({.batchSize = 1, .gated = true}) {}
  void setUp(ViewContext& c) override;
  void drawStep(ViewContext& c) override;
};

// View 8: v and x on a drum turning with the drive phase, two anaglyph lines a step.
class DrumView final : public PendulumView {
 public:
  DrumView() : PendulumView({.batchSize = 1, .gated = true, .wrapBreaksLine = false}) {}
  void setUp(ViewContext& c) override;
  void drawStep(ViewContext& c) override;
  int prevParallax = 0;
};

// The nine views of one demonstration (their state lives as long as it).
struct PendulumViews {
  RealSpaceView realSpace;
  SineTraceView sineTrace;
  VelocityTraceView velocityTrace;
  PhaseSpaceView phaseSpace;
  SectionView section;
  MovieView movie;
  ReturnMapView returnMap;
  PotentialView potential;
  DrumView drum;
  // View 0..8 (clamped).
  PendulumView& at(int view);
};

// One step of the motion without any drawing: the count, the integration step (by `view`'s
// wrap rule; the return map's previous angle moves with a wrap) and the drive-phase boundary,
// whose point is mapped into the frame and stored when it lies inside. Returns false when it
// lies outside (the batch ends). Every step of the demonstration passes here: after it,
// c.state holds the step's results (x, v, t, driveSin, accel, stepCount).
bool stepWithoutDrawing(ViewContext& c, const PendulumView& view, float dt, int& lastBin);
// `n` such steps, or fewer when one's boundary point lies outside the frame (that one is the
// last): the steps taken.
int stepsWithoutDrawing(ViewContext& c, const PendulumView& view, float dt, int& lastBin, int n);
// The same step with its drawing: the pen point of views 1 and 2 before it, the view's
// drawing after it. Returns false, drawing nothing more, when the batch ends.
bool stepAndDraw(ViewContext& c, PendulumView& view, float dt, int& lastBin);

}  // namespace pendulum
