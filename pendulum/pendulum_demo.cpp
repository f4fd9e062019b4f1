#include "pendulum/pendulum_demo.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "platform/numbers.h"
#include "shell/command_bar.h"
#include "shell/shell.h"

namespace pendulum {

namespace {

constexpr const char* kTitles[9] = {
    "Real-space View",  "Sin(X) versus Time", "Velocity versus Time",
    "Phase-space Plot", "Poincare Section",   "Poincare Movie",
    "Return Map",       "Potential Energy",   "3-D Phase-space Plot",
};

int sign(float x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

}  // namespace

std::string viewTitle(int view, int horizontalPixels, bool colourDisplay, int screenMode) {
  std::string title = kTitles[std::clamp(view, 0, 8)];
  if (view == 4 && horizontalPixels > 320) title += " at Zero Drive Phase";
  if (view == 8 && colourDisplay && horizontalPixels > 320 && screenMode != 2 && screenMode != 11)
    title += "  (Use colored glasses)";
  return title;
}

PendulumDemo::PendulumDemo(shell::Shell& shell) : shell_(shell) {}

PendulumDemo::~PendulumDemo() {
  // The shell must not call back into a demonstration that has gone.
  shell::endDemoScreen(shell_);
}

int& PendulumDemo::lastBin() {
  if (lastBin_ == nullptr) {
    if (!shell_.programState.has_value()) shell_.programState = PendulumRunState{};
    auto* run = std::any_cast<PendulumRunState>(&shell_.programState);
    lastBin_ = run != nullptr ? &run->lastBin : &ownLastBin_;  // else: kept per visit
  }
  return *lastBin_;
}

FrameGeometry PendulumDemo::geometry() const {
  return {frame.left, frame.top, frame.right, frame.bottom, frame.W, frame.H, frame.cx, frame.cy};
}

bool PendulumDemo::begin() {
  auto& s = shell_.state;
  params = PendulumParameters{};
  state = PendulumState{};
  s.currentView = 0;
  store.reset(1);
  s.lastView = kLastView;
  state.stepCount = 5001;
  s.commandKeys = kCommandKeys;
  s.commandLabels.assign(s.commandKeys.size(), "");
  s.commandLabels[8] = "A: Amp A";
  s.commandLabels[9] = "B: Damp B";
  s.commandLabels[10] = "W: Freq w";
  s.demoTitle.clear();
  s.lastKey.clear();
  shell_.initView = [this] { initPendulumView(); };
  shell_.parameterKey = [this] {
    const std::string& k = shell_.state.lastKey;
    if (k.size() == 1) changeParameter(k[0], shell_.state.parameterDirection);
  };
  shell::startDemoScreen(shell_);
  if (s.screenMode == 0) return false;
  shell::toggleHighlight(shell_);
  return true;
}

bool PendulumDemo::pass() {
  shell::pollCommands(shell_);
  if (shell_.state.exitRequested) return false;
  const double modelTime = state.t;  // every step moves it on
  if (!shell_.state.paused) stepBatch();
  shell_.pc.paceFrame(state.t != modelTime);
  return true;
}

void PendulumDemo::run() {
  if (begin()) {
    while (pass()) {
    }
  }
  store.release();
  shell::endDemoScreen(shell_);
}

void PendulumDemo::showParameters() {
  auto& s = shell_.state;
  auto& video = shell_.pc.video();
  const int row = screenRound(20 * s.rowScale);
  const int column = s.commandColumn - 3;
  video.printAt(row, column, parameterLine(params, 'A'));
  video.printAt(row + 1, column, parameterLine(params, 'B'));
  video.printAt(row + 2, column, parameterLine(params, 'W'));
}

void PendulumDemo::changeParameter(char key, int direction) {
  auto& s = shell_.state;
  if (!stepParameter(params, key, direction)) return;
  if (!s.zoomed) {
    const int row = screenRound(20 * s.rowScale) + (key == 'A' ? 0 : key == 'B' ? 1 : 2);
    shell_.pc.video().printAt(row, s.commandColumn, parameterValueText(params, key));
  }
  state.stepCount = 0;
}

void PendulumDemo::initPendulumView(bool forceStoreReset) {
  auto& s = shell_.state;
  auto& video = shell_.pc.video();
  const int view = s.currentView;
  // 1. The store survives only the explanation page and a change of view.
  if (forceStoreReset || store.lastRow() == 1 || (s.lastKey != "E" && s.lastKey != "V")) {
    store.release();
    store.reset(PhaseSectionStore::rowsFor(PhaseSectionStore::kMemoryCap));
  }
  // 2.-3. Frame and time step.
  shell::setupPlotFrame(shell_, frame);
  dt = timeStep(frame.W);
  // 4.-5. Pens.
  switch (view) {
    case 0:
      rodLength = frame.bottom - frame.cy - 10;
      break;
    case 1:
      penY = screenRound(frame.cy - 0.25 * frame.H * std::sin(state.x));
      break;
    case 2:
      penY = std::clamp(screenRound(frame.cy - 0.1 * frame.H * state.v), frame.top, frame.bottom);
      break;
    case 7:
      penY = frame.bottom - 7;
      break;
    default:
      penY = frame.cy;
      break;
  }
  traceMinY = traceMaxY = frame.cy;
  // 6.-8.
  if (!s.zoomed) showParameters();
  timeEndLabel = s.horizontalPixels > 320 ? "20pi" : "10pi";
  penX = frame.left + 1;
  prevX = penX;
  // 9. Title, labels and the view's own guides.
  shell::printViewTitle(shell_,
                        viewTitle(view, s.horizontalPixels, s.isColourDisplay, s.screenMode));
  switch (view) {
    case 1:
      shell::labelAxes(shell_, frame, "2", "0", "-2", "0", "Time", timeEndLabel);
      break;
    case 2:
      shell::labelAxes(shell_, frame, "5", "V", "-5", "0", "Time", timeEndLabel);
      break;
    case 3:
    case 4:
    case 5:
      shell::labelAxes(shell_, frame, "5", "V", "-5", "-pi", "X", "pi");
      break;
    case 6:
      shell::labelAxes(shell_, frame, "5", "V(0)", "-5", "-5", "Previous V(0)", "5");
      break;
    case 7:
      shell::labelAxes(shell_, frame, "1.2", "PE", "0", "-pi", "X", "pi");
      break;
    case 8:
      shell::labelAxes(shell_, frame, "5", "V", "-5", "", "Drive Phase", "");
      break;
    default:
      break;
  }
  switch (view) {
    case 0:
      penX = frame.cx;
      penY = frame.cy;
      break;
    case 3:
      shell::drawHorizontalGrid(shell_, frame, 10);
      shell::drawVerticalGrid(shell_, frame, 10);
      video.line(frame.cx, frame.top, frame.cx, frame.bottom, s.axisColour);
      break;
    case 4:
      for (int row = 0; row <= store.filledMax; ++row)
        if (!store.empty(row, 0)) video.pset(store.px(row, 0), store.py(row, 0), -1);
      break;
    case 6:
      prevV0 = 10;
      prevAngle = state.x;
      break;
    case 8: {
      if (s.screenMode == 1)
        video.line(frame.left, frame.top, frame.right, frame.bottom, 3, pc::LineKind::filledBox);
      else if (s.screenMode > 2 && s.screenMode != 11)
        video.line(frame.left, frame.top, frame.right, frame.bottom, 15, pc::LineKind::filledBox);
      const int p0 = screenRound(frame.H * 0.25 / 10);
      video.line(frame.cx + p0, frame.top, frame.cx - p0, frame.bottom, frame.cyanEye,
                 pc::LineKind::line, 0x4444);
      video.line(frame.cx, frame.top, frame.cx, frame.bottom, frame.redEye, pc::LineKind::line,
                 0x4444);
      break;
    }
    default:
      break;
  }
  // 10. The time axis.
  if (view >= 1 && view <= 3) video.line(frame.left, frame.cy, frame.right, frame.cy, s.axisColour);
  // 11. Colours, line state, pacing.
  if (s.screenMode == 1) {
    pointColour = 2, trailColour = 2;
  } else if (s.screenMode == 3 || s.screenMode == 11) {
    pointColour = 1, trailColour = 0;
  } else {
    pointColour = 13, trailColour = 9;
  }
  state.breakLine = true;
  movieFrameTime = 0;
  batchSize = kBatchSize[std::clamp(view, 0, 8)];
}

bool PendulumDemo::automaticClear() {
  if (state.stepCount != 5000) return false;
  shell::toggleHighlight(shell_);
  initPendulumView(true);
  shell::toggleHighlight(shell_);
  return true;
}

bool PendulumDemo::step() {
  auto& video = shell_.pc.video();
  const int view = shell_.state.currentView;
  state.stepCount += 1;
  if (view == 1 || view == 2) video.pset(penX, penY, -1);
  integrationStep(state, params, dt, view, prevAngle);
  if (const auto b = detectBoundary(state, params, geometry(), lastBin())) {
    if (!b->inside) return false;
    store.store(b->bin, b->px, b->py);
  }
  drawStep();
  return true;
}

void PendulumDemo::drawStep() {
  auto& s = shell_.state;
  auto& video = shell_.pc.video();
  const double W = frame.W, H = frame.H;
  const int cx = frame.cx, cy = frame.cy;
  const float x = state.x, v = state.v;
  switch (s.currentView) {
    case 0:
      video.line(cx, cy, penX, penY, 0);
      video.circle(penX, penY, 5, 0);
      penX = screenRound(cx + rodLength * std::sin(static_cast<double>(x)));
      penY = screenRound(cy + rodLength * std::cos(static_cast<double>(x)));
      video.line(cx, cy, penX, penY, s.axisColour);
      video.circle(penX, penY, 5, -1);
      break;
    case 1:
    case 2: {
      const int startY = penY;
      if (s.currentView == 1)
        penY = screenRound(cy - 0.25 * H * std::sin(x));
      else
        penY = std::clamp(screenRound(cy - 0.1 * H * v), frame.top, frame.bottom);
      video.line(penX, startY, penX, penY, -1);
      penX += s.horizontalPixels == 320 ? 2 : 1;
      traceMaxY = std::max(traceMaxY, penY);
      traceMinY = std::min(traceMinY, penY);
      if (penX >= frame.right) {
        penX = screenRound(penX - W + 1);
        if (penX > frame.left) {
          video.line(frame.left, traceMinY, frame.left, traceMaxY, 0);
          video.pset(frame.left, cy, s.axisColour);
        }
      }
      video.line(penX, traceMinY, penX, traceMaxY, 0);
      video.pset(penX, cy, s.axisColour);
      break;
    }
    case 3:
      penX = screenRound(cx + x * W / kTwoPi);
      penY = screenRound(cy - 0.1 * H * v);
      if (frame.top <= penY && penY <= frame.bottom) {
        if (state.breakLine || prevX < frame.left) {
          video.pset(penX, penY, pointColour);
          state.breakLine = false;
        } else {
          video.line(prevX, prevY, penX, penY, pointColour);
        }
        prevX = penX;
        prevY = penY;
      }
      automaticClear();
      break;
    case 4:
      automaticClear();
      if (!store.empty(store.writeRow, 0))
        video.pset(store.px(store.writeRow, 0), store.py(store.writeRow, 0), -1);
      break;
    case 5: {
      if (store.movieRow == 0) {
        const double now = shell_.pc.timer();
        double elapsed = now - movieFrameTime;
        if (elapsed < 0) elapsed += 86400;  // the clock passed midnight
        if (elapsed < 0.2) break;
        automaticClear();
        movieFrameTime = now;
        video.line(frame.left, frame.top, frame.right, frame.bottom, 0, pc::LineKind::filledBox);
      }
      for (int k = 0; k < 41; ++k) {
        if (!store.empty(store.movieRow, store.moviePhase))
          video.pset(store.px(store.movieRow, store.moviePhase),
                     store.py(store.movieRow, store.moviePhase), -1);
        ++store.movieRow;
        if (store.movieRow > store.filledMax) {
          store.movieRow = 0;
          store.moviePhase = (store.moviePhase + 1) % PhaseSectionStore::kBins;
          break;
        }
      }
      break;
    }
    case 6:
      automaticClear();
      if (sign(x) != sign(prevAngle)) {
        if (std::fabs(v) > 1e-37f) V0 = v - state.accel * x / v;
        penX = screenRound(cx + 0.1 * W * prevV0);
        penY = screenRound(cy - 0.1 * H * V0);
        if (frame.left < penX && penX < frame.right && frame.top < penY && penY < frame.bottom)
          video.pset(penX, penY, -1);
      }
      prevAngle = x;
      prevV0 = V0;
      break;
    case 7:
      if (frame.left + 7 < penX && penX < frame.right - 7) video.circle(penX, penY, 7, trailColour);
      penX = screenRound(cx + x * W / kTwoPi);
      penY = screenRound(frame.bottom - 0.4 * H * (1 - std::cos(x)) - 7);
      if (frame.left + 7 < penX && penX < frame.right - 7) video.circle(penX, penY, 7, -1);
      break;
    case 8: {
      const double depth = W * (0.175 + 0.05 * std::sin(x)) * state.driveSin / frame.depthDivisor;
      int p = screenRound(depth);
      const double perspective = std::max(1 - p / static_cast<double>(frame.depthScale), 0.2);
      const double phase = static_cast<double>(params.w) * state.t;
      penX = screenRound(cx + W * (0.35 + 0.1 * std::sin(x)) * std::cos(phase) / perspective);
      penY = screenRound(cy - 0.1 * H * v / perspective);
      p = screenRound(p / perspective);
      if (state.breakLine) {
        state.breakLine = false;
      } else {
        shell::anaglyphLine(shell_, frame, prevX + prevP, prevY + prevP, penX + p, penY + p,
                            frame.cyanEye);
        shell::anaglyphLine(shell_, frame, prevX - prevP, prevY + prevP, penX - p, penY + p,
                            frame.redEye);
      }
      prevX = penX;
      prevY = penY;
      prevP = p;
      break;
    }
    default:
      break;
  }
}

void PendulumDemo::stepBatch() {
  const int view = shell_.state.currentView;
  const bool gated = isGatedView(view);
  for (int k = 0; k < batchSize; ++k) {
    if (gated) {
      const double now = shell_.pc.timer();
      if (now == lastGateTime) break;
      lastGateTime = now;
    }
    if (!step()) break;
    // A view initialisation inside the batch (the automatic clear) keeps its own batch size.
    if (shell_.state.currentView != view) break;
  }
  if (shell_.state.recording) shell::writeDataRecord(shell_, frame, penY);
}

void runPendulumDemo(shell::Shell& shell) {
  PendulumDemo demo(shell);
  demo.run();
}

}  // namespace pendulum
