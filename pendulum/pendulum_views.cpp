// SPDX-License-Identifier: MIT
#include "pendulum/pendulum_views.h"

#include <algorithm>
#include <cmath>

#include "platform/video.h"
#include "shell/shell.h"

namespace pendulum {

namespace {

int sign(float x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

// The labels of the views that plot v against x.
void labelPhaseAxes(ViewContext& c) {
  shell::labelAxes(c.shell, c.frame, "5", "V", "-5", "-pi", "X", "pi");
}

// The horizontal axis of views 1..3.
void drawTimeAxis(ViewContext& c) {
  c.video.line(c.map.left(), c.map.cy(), c.map.right(), c.map.cy(), c.axisColour());
}

}  // namespace

FrameMap frameMapOf(const shell::PlotFrame& f) {
  return FrameMap(f.left, f.top, f.right, f.bottom, f.W, f.H, f.cx, f.cy, f.depthDivisor,
                  f.depthScale);
}

ViewColours viewColours(int screenMode) {
  if (screenMode == 1) return {2, 2};
  if (screenMode == 3 || screenMode == 11) return {1, 0};
  return {13, 9};
}

int ViewContext::axisColour() const { return shell.state.axisColour; }

// ---- 0 real space ---------------------------------------------------------------------------

void RealSpaceView::setUp(ViewContext& c) {
  // The first step erases nothing visible.
  c.pens.penX = c.map.cx();
  c.pens.penY = c.map.cy();
}

// The old rod and bob are erased by drawing them again in colour 0 at the stored pen, so this has
// to come before the pen moves.
void RealSpaceView::drawStep(ViewContext& c) {
  const FrameMap& m = c.map;
  ViewPens& p = c.pens;
  const double x = c.state.x;
  c.video.line(m.cx(), m.cy(), p.penX, p.penY, 0);
  c.video.circle(p.penX, p.penY, 5, 0);
  p.penX = m.rodX(x);
  p.penY = m.rodY(x);
  c.video.line(m.cx(), m.cy(), p.penX, p.penY, c.axisColour());
  c.video.circle(p.penX, p.penY, 5, -1);
}

// ---- 1, 2 time traces -----------------------------------------------------------------------

void TimeTraceView::setUp(ViewContext& c) {
  const int horizontalPixels = c.shell.state.horizontalPixels;
  timeEndLabel = horizontalPixels > 320 ? "20pi" : "10pi";
  // One unit per step gives 20 pi across the frame, as timeStep is built for; two units on a
  // 320-pixel screen halve the steps and so the time, hence the 10pi label.
  advance_ = horizontalPixels == 320 ? 2 : 1;
  // Starts the pen at the current value, so the first segment does not run from the centre line.
  c.pens.penY = traceY(c);
  traceMinY = traceMaxY = c.map.cy();
  labelAxes(c);
  drawTimeAxis(c);
}

void TimeTraceView::drawStep(ViewContext& c) {
  const FrameMap& m = c.map;
  ViewPens& p = c.pens;
  pc::Video& video = c.video;
  // The pen point before the step was plotted by stepAndDraw: this step's segment.
  const int startY = p.penY;
  p.penY = traceY(c);
  // Each step draws a vertical stroke from the old value to the new one in a single column, so
  // steep parts of the curve have no gaps.
  video.line(p.penX, startY, p.penX, p.penY, -1);
  p.penX += advance_;
  // The extremes only widen during a sweep and across sweeps, so the blank column also covers the
  // taller parts of earlier traces. They start at cy and therefore include the axis.
  traceMaxY = std::max(traceMaxY, p.penY);
  traceMinY = std::min(traceMinY, p.penY);
  if (p.penX >= m.right()) {
    // The wrap keeps the overshoot instead of going back to the edge itself. If the pen lands to
    // the right of the edge, the edge column would be passed over, so it is blanked separately
    // below.
    p.penX = screenRound(p.penX - m.width() + 1);
    if (p.penX > m.left()) {
      video.line(m.left(), traceMinY, m.left(), traceMaxY, 0);
      video.pset(m.left(), m.cy(), c.axisColour());
    }
  }
  // The blank column ahead of the trace.
  video.line(p.penX, traceMinY, p.penX, traceMaxY, 0);
  // Puts back the axis point that the blanking line has just erased.
  video.pset(p.penX, m.cy(), c.axisColour());
}

void SineTraceView::labelAxes(ViewContext& c) const {
  shell::labelAxes(c.shell, c.frame, "2", "0", "-2", "0", "Time", timeEndLabel);
}

int VelocityTraceView::traceY(const ViewContext& c) const {
  // v has no fixed bound, so it is held at the edges; sin x needs no such limit. The held value
  // also goes into penY and the trace extremes.
  return std::clamp(c.map.velocityY(c.state.v), c.map.top(), c.map.bottom());
}

void VelocityTraceView::labelAxes(ViewContext& c) const {
  shell::labelAxes(c.shell, c.frame, "5", "V", "-5", "0", "Time", timeEndLabel);
}

// ---- 3 phase space --------------------------------------------------------------------------

void PhaseSpaceView::setUp(ViewContext& c) {
  labelPhaseAxes(c);
  shell::drawHorizontalGrid(c.shell, c.frame, 10);
  shell::drawVerticalGrid(c.shell, c.frame, 10);
  c.video.line(c.map.cx(), c.map.top(), c.map.cx(), c.map.bottom(), c.axisColour());
  drawTimeAxis(c);
}

void PhaseSpaceView::drawStep(ViewContext& c) {
  const FrameMap& m = c.map;
  ViewPens& p = c.pens;
  p.penX = m.angleX(c.state.x);
  p.penY = m.velocityY(c.state.v);
  // A point outside the vertical range is not drawn and leaves the line as it is.
  if (m.top() <= p.penY && p.penY <= m.bottom()) {
    // After a wrap the line would otherwise run across the whole frame. breakLine is cleared only
    // when a point is plotted, so a wrap that happens out of range still breaks the line later.
    if (c.state.breakLine || p.prevX < m.left()) {
      c.video.pset(p.penX, p.penY, c.colours.point);
      c.state.breakLine = false;
    } else {
      c.video.line(p.prevX, p.prevY, p.penX, p.penY, c.colours.point);
    }
    p.prevX = p.penX;
    p.prevY = p.penY;
  }
  c.automaticClear();
}

// ---- 4 Poincare section ---------------------------------------------------------------------

void SectionView::setUp(ViewContext& c) {
  labelPhaseAxes(c);
  const PhaseSectionStore& s = c.store;
  for (int row = 0; row <= s.filledMax; ++row)
    if (!s.empty(row, 0)) c.video.pset(s.px(row, 0), s.py(row, 0), -1);
  plotted_ = Plotted{};  // the frame, and its map, are new
}

void SectionView::drawStep(ViewContext& c) {
  c.automaticClear();
  plotRowPoint(c);
}

void SectionView::plotRowPoint(ViewContext& c) {
  const PhaseSectionStore& s = c.store;
  if (s.empty(s.writeRow, 0)) return;
  const int x = s.px(s.writeRow, 0), y = s.py(s.writeRow, 0);
  pc::Video& video = c.video;
  const int colour = video.foreground();
  if (x == plotted_.x && y == plotted_.y && colour == plotted_.colour &&
      video.drawCount() == plotted_.drawCount)
    return;
  video.pset(x, y, -1);
  plotted_ = Plotted{x, y, colour, video.drawCount()};
}

// ---- 5 Poincare movie -----------------------------------------------------------------------

void MovieView::setUp(ViewContext& c) {
  labelPhaseAxes(c);
  // With 0 the first frame is due at once, except in the first 0.2 s after midnight.
  frameTime = 0;
}

void MovieView::clearFrame(ViewContext& c) {
  const FrameMap& m = c.map;
  c.video.line(m.left(), m.top(), m.right(), m.bottom(), 0, pc::LineKind::filledBox);
}

void MovieView::plotPoints(ViewContext& c) {
  PhaseSectionStore& s = c.store;
  // Plots a frame in slices so that a full store does not hold up a step. With filledMax = 99 a
  // phase of 100 rows takes three steps, of 41, 41 and 18 rows.
  for (int k = 0; k < 41; ++k) {
    if (!s.empty(s.movieRow, s.moviePhase))
      c.video.pset(s.px(s.movieRow, s.moviePhase), s.py(s.movieRow, s.moviePhase), -1);
    ++s.movieRow;
    if (s.movieRow > s.filledMax) {
      // Row 0 is what tells drawStep that a new frame begins. Returning here keeps points of two
      // phases out of one step.
      s.movieRow = 0;
      s.moviePhase = (s.moviePhase + 1) % PhaseSectionStore::kBins;
      return;
    }
  }
}

bool MovieView::waitsAt(double now) const {
  double elapsed = now - frameTime;
  // For a frame begun at 86399.9 and a reading of 0.05 the difference becomes 0.15, so the view
  // still waits.
  if (elapsed < 0) elapsed += 86400;  // the clock passed midnight
  return elapsed < 0.2;
}

void MovieView::drawStep(ViewContext& c) {
  waited = false;
  // Only the start of a phase waits for the clock; a frame already begun goes on at every step.
  if (c.store.movieRow == 0) {
    const double now = c.shell.pc.timer();
    waited = waitsAt(now);
    if (waited) return;
    c.automaticClear();
    // Set after the automatic clear, because that initialises the view again and setUp puts
    // frameTime back to 0.
    frameTime = now;
    clearFrame(c);
  }
  plotPoints(c);
}

// ---- 6 return map ---------------------------------------------------------------------------

void ReturnMapView::setUp(ViewContext& c) {
  shell::labelAxes(c.shell, c.frame, "5", "V(0)", "-5", "-5", "Previous V(0)", "5");
  prevV0 = 10;  // off the scale: the first crossing is not plotted
  // Without this a leftover angle of the other sign would count as a crossing on the first step.
  c.prevAngle = c.state.x;
}

void ReturnMapView::drawStep(ViewContext& c) {
  const float x = c.state.x, v = c.state.v;
  c.automaticClear();
  plotCrossing(c, x, v, c.state.accel, c.prevAngle);
}

[[gnu::always_inline]] inline void ReturnMapView::plotCrossing(ViewContext& c, float x, float v,
                                                               float accel, float& prevAngle) {
  // The pendulum passed the bottom (a wrap moves prevAngle with x, so the top does not count).
  if (sign(x) != sign(prevAngle)) {
    if (std::fabs(v) > 1e-37f) V0 = v - accel * x / v;
    ViewPens& p = c.pens;
    p.penX = c.map.returnX(prevV0);
    p.penY = c.map.velocityY(V0);
    if (c.map.strictlyInside(p.penX, p.penY)) c.video.pset(p.penX, p.penY, -1);
  }
  prevAngle = x;
  prevV0 = V0;
}

// ---- 7 potential energy ---------------------------------------------------------------------

void PotentialView::setUp(ViewContext& c) {
  c.pens.penY = c.map.bottom() - 7;
  shell::labelAxes(c.shell, c.frame, "1.2", "PE", "0", "-pi", "X", "pi");
}

void PotentialView::drawStep(ViewContext& c) {
  const FrameMap& m = c.map;
  ViewPens& p = c.pens;
  // The ball is neither drawn nor redrawn within 7 units of the left and right edges.
  const auto shown = [&m](int x) { return m.left() + 7 < x && x < m.right() - 7; };
  // Repaints the old ball before the pen moves. After set-up penX is left + 1, which is not shown,
  // so the first step leaves no trail. In modes 3 and 11 the trail colour is 0, which erases the
  // ball.
  if (shown(p.penX)) c.video.circle(p.penX, p.penY, 7, c.colours.trail);
  p.penX = m.angleX(c.state.x);
  p.penY = m.energyY(c.state.x);
  if (shown(p.penX)) c.video.circle(p.penX, p.penY, 7, -1);
}

// ---- 8 3-D phase space ----------------------------------------------------------------------

void DrumView::setUp(ViewContext& c) {
  const shell::PlotFrame& f = c.frame;
  const int mode = c.shell.state.screenMode;
  shell::labelAxes(c.shell, f, "5", "V", "-5", "", "Drive Phase", "");
  // The paper: colour 3 in mode 1, 15 in the modes above 2 but 11, none in modes 2 and 11.
  if (mode == 1)
    c.video.line(f.left, f.top, f.right, f.bottom, 3, pc::LineKind::filledBox);
  else if (mode > 2 && mode != 11)
    c.video.line(f.left, f.top, f.right, f.bottom, 15, pc::LineKind::filledBox);
  // The vertical axis tilted in depth: two dotted lines, one for each eye.
  const int p0 = screenRound(f.H * 0.25 / 10);
  c.video.line(f.cx + p0, f.top, f.cx - p0, f.bottom, f.cyanEye, pc::LineKind::line, 0x4444);
  c.video.line(f.cx, f.top, f.cx, f.bottom, f.redEye, pc::LineKind::line, 0x4444);
}

void DrumView::drawStep(ViewContext& c) {
  const PendulumState& s = c.state;
  ViewPens& p = c.pens;
  const DrumPoint d = c.map.drum(s.x, s.v, s.driveSin, static_cast<double>(c.params.w) * s.t);
  p.penX = d.x;
  p.penY = d.y;
  if (c.state.breakLine) {
    c.state.breakLine = false;
  } else {
    // Each end of a segment is shifted by its own parallax, so the previous one is kept with prevX
    // and prevY. The shift in x is opposite for the two eyes, the shift in y the same.
    const int q = prevParallax;
    shell::anaglyphLine(c.shell, c.frame, p.prevX + q, p.prevY + q, d.x + d.parallax,
                        d.y + d.parallax, c.frame.cyanEye);
    shell::anaglyphLine(c.shell, c.frame, p.prevX - q, p.prevY + q, d.x - d.parallax,
                        d.y + d.parallax, c.frame.redEye);
  }
  p.prevX = d.x;
  p.prevY = d.y;
  prevParallax = d.parallax;
}

// ---- the set and the step -------------------------------------------------------------------

PendulumView& PendulumViews::at(int view) {
  // Numbers below 0 give view 0 and those above 8 give view 8, so the default case stands for 8
  // alone.
  switch (std::clamp(view, 0, 8)) {
    case 0:
      return realSpace;
    case 1:
      return sineTrace;
    case 2:
      return velocityTrace;
    case 3:
      return phaseSpace;
    case 4:
      return section;
    case 5:
      return movie;
    case 6:
      return returnMap;
    case 7:
      return potential;
    default:
      return drum;
  }
}

bool stepWithoutDrawing(ViewContext& c, const PendulumView& view, float dt, int& lastBin) {
  c.state.stepCount += 1;
  const StepResult r = integrationStep(c.state, c.params, dt, view.wrapBreaksLine());
  c.prevAngle = shiftWithWrap(c.prevAngle, r);
  if (c.exported != nullptr) c.exported->step(c.shell.pc, c.state, c.params, dt, r);
  if (const auto b = detectBoundary(c.state, c.params, lastBin)) {
    const int px = c.map.angleX(b->x), py = c.map.velocityY(b->v);
    if (!c.map.inside(px, py)) return false;
    c.store.store(b->bin, px, py);
  }
  return true;
}

namespace {

// `n` steps (fewer when a boundary point lies outside the frame) with the state in locals
// between them, written back at the end: the operations of stepWithoutDrawing, without a
// store and a load of the state between two steps. `draw(state, prevAngle, stored)` draws a
// step from the locals (`stored`: the step stored a boundary point); a step that reaches the
// automatic clear's count is drawn by `view`'s drawStep on the state written back (the clear
// initialises the view, which reads and sets it).
template <class Draw>
int stepsOnLocals(ViewContext& c, PendulumView& view, float dt, int& lastBin, int n, Draw draw) {
  PendulumState s = c.state;
  const PendulumParameters p = c.params;
  float prevAngle = c.prevAngle;
  int bin = lastBin;
  const bool breaks = view.wrapBreaksLine();
  int k = 0;
  while (k < n) {
    ++k;
    s.stepCount += 1;
    prevAngle = shiftWithWrap(prevAngle, integrationStep(s, p, dt, breaks));
    bool stored = false;
    if (const auto b = detectBoundary(s, p, bin)) {
      const int px = c.map.angleX(b->x), py = c.map.velocityY(b->v);
      if (!c.map.inside(px, py)) break;
      c.store.store(b->bin, px, py);
      stored = true;
    }
    if (s.stepCount == 5000 && c.clear) {
      c.state = s;
      c.prevAngle = prevAngle;
      lastBin = bin;
      view.drawStep(c);
      s = c.state;
      prevAngle = c.prevAngle;
      continue;
    }
    draw(s, prevAngle, stored);
  }
  c.state = s;
  c.prevAngle = prevAngle;
  lastBin = bin;
  return k;
}

}  // namespace

int PendulumView::stepsAndDraw(ViewContext& c, float dt, int& lastBin, int n) {
  for (int k = 0; k < n; ++k)
    if (!stepAndDraw(c, *this, dt, lastBin)) return k + 1;
  return n;
}

int SectionView::stepsAndDraw(ViewContext& c, float dt, int& lastBin, int n) {
  if (c.exported != nullptr) return PendulumView::stepsAndDraw(c, dt, lastBin, n);
  // The row's point can change only with a stored point, and nothing but its plotting draws
  // between these steps: after the first step's look, it is looked at again only then.
  bool first = true;
  return stepsOnLocals(c, *this, dt, lastBin, n, [&](const PendulumState&, float&, bool stored) {
    if (first || stored) plotRowPoint(c);
    first = false;
  });
}

int ReturnMapView::stepsAndDraw(ViewContext& c, float dt, int& lastBin, int n) {
  if (c.exported != nullptr) return PendulumView::stepsAndDraw(c, dt, lastBin, n);
  return stepsOnLocals(c, *this, dt, lastBin, n,
                       [&](const PendulumState& s, float& prevAngle, bool) {
                         plotCrossing(c, s.x, s.v, s.accel, prevAngle);
                       });
}

int stepsWithoutDrawing(ViewContext& c, const PendulumView& view, float dt, int& lastBin, int n) {
  if (c.exported != nullptr) {  // the export reads the state after every step
    for (int k = 0; k < n; ++k)
      if (!stepWithoutDrawing(c, view, dt, lastBin)) return k + 1;
    return n;
  }
  // The state in locals between the steps, written back at the end: the same operations as
  // stepWithoutDrawing's, without a store and a load of the state between two steps.
  PendulumState s = c.state;
  const PendulumParameters p = c.params;
  float prevAngle = c.prevAngle;
  int bin = lastBin;
  const bool breaks = view.wrapBreaksLine();
  int k = 0;
  while (k < n) {
    ++k;
    s.stepCount += 1;
    prevAngle = shiftWithWrap(prevAngle, integrationStep(s, p, dt, breaks));
    if (const auto b = detectBoundary(s, p, bin)) {
      const int px = c.map.angleX(b->x), py = c.map.velocityY(b->v);
      if (!c.map.inside(px, py)) break;
      c.store.store(b->bin, px, py);
    }
  }
  c.state = s;
  c.prevAngle = prevAngle;
  lastBin = bin;
  return k;
}

bool stepAndDraw(ViewContext& c, PendulumView& view, float dt, int& lastBin) {
  if (view.plotsPenBeforeStep()) c.video.pset(c.pens.penX, c.pens.penY, -1);
  if (!stepWithoutDrawing(c, view, dt, lastBin)) return false;
  view.drawStep(c);
  return true;
}

}  // namespace pendulum
