// SPDX-License-Identifier: MIT
#include "pendulum/pendulum_demo.h"

#include <algorithm>
#include <any>
#include <cmath>

#include "platform/numbers.h"
#include "shell/command_bar.h"
#include "shell/explanation.h"
#include "shell/shell.h"

namespace pendulum {

namespace {

// The movie's batch between its frames on a pass that shares one look at the host (see
// stepBatch): about 2.5 us of steps, eight batches a look.
constexpr int kMovieWaitBatch = 64;

constexpr const char* kTitles[9] = {
    "Real-space View",  "Sin(X) versus Time", "Velocity versus Time",
    "Phase-space Plot", "Poincare Section",   "Poincare Movie",
    "Return Map",       "Potential Energy",   "3-D Phase-space Plot",
};

}  // namespace

std::string viewTitle(int view, int horizontalPixels, bool colourDisplay, int screenMode) {
  std::string title = kTitles[std::clamp(view, 0, 8)];
  if (view == 4 && horizontalPixels > 320) title += " at Zero Drive Phase";
  if (view == 8 && colourDisplay && horizontalPixels > 320 && screenMode != 2 && screenMode != 11)
    title += "  (Use colored glasses)";
  return title;
}

PendulumDemo::PendulumDemo(shell::Shell& shell)
    : shell_(shell),
      context_{shell,
               shell.pc.video(),
               frame,
               map,
               state,
               params,
               store,
               pens,
               colours,
               prevAngle,
               [this] { automaticClear(); }} {
  if (shell.pc.exporting()) context_.exported = &exported_;
}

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
  exported_.start();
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
  double modelTime = state.t;  // every step moves it on
  if (!shell_.state.paused) {
    stepBatch();
    // At full speed on the real clock most passes do not ask the host: while the command
    // poll would find nothing, their batches follow at once, as the passes would. What it
    // looks at changes only with a look at the host (input), so it is asked again only after
    // one (a batch that reads the clock may take one). The batches of the views that neither
    // read the clock nor hand on a record a batch run as one loop, all those of the passes
    // until the next look.
    pc::Pacer& pacer = shell_.pc.pacer();
    std::uint64_t looks = pacer.looks();
    bool idle = state.t != modelTime && commandPollIdle();
    const PendulumView& unit = views.at(shell_.state.currentView);
    const bool joined = !unit.gated() && shell_.state.currentView != 5 && !shell_.state.recording;
    int batches = 0;
    while (idle && (batches = joined ? pacer.takeUnseenPasses(pc::Pacer::kLookEvery)
                                     : static_cast<int>(pacer.takeUnseenPass())) > 0) {
      shell_.state.parameterDirection = 1;
      modelTime = state.t;
      stepBatch(batches);
      idle = state.t != modelTime && (pacer.looks() == looks || commandPollIdle());
      looks = pacer.looks();
    }
  }
  const bool stepped = state.t != modelTime;
  // Until the next tick, while the command poll finds nothing (and no recording writes its
  // record a pass): a view stepping once a tick does nothing more, and the movie waiting for
  // its next frame only steps without drawing, so its passes' steps are taken after the wait.
  const bool quiet = stepped && !shell_.state.recording && commandPollIdle();
  if (quiet && movieWaits()) {
    const int silent = shell_.pc.pacer().passOverSilentSlots();
    if (silent >= 0) {
      for (int k = 0; k < silent;)
        k += stepsWithoutDrawing(context_, views.movie, dt, lastBin(), silent - k);
      return true;
    }
  }
  shell_.pc.pacer().pass(stepped, quiet && views.at(shell_.state.currentView).gated());
  return true;
}

bool PendulumDemo::movieWaits() const {
  // One step a pass (its batch), drawing nothing until a frame comes due at a tick.
  return shell_.state.currentView == 5 && batchSize == 1 && views.movie.waited;
}

bool PendulumDemo::commandPollIdle() const {
  // What the command poll looks at before it does anything: a key, the mouse driver's
  // position, buttons and waiting presses against those it last saw, the script and the
  // rules that read the clock in the script hook.
  const auto& s = shell_.state;
  pc::Pc& pc = shell_.pc;
  if (!s.commandScript.empty() || s.repeatMode || shell_.tables.script.midnightEndsDemonstration)
    return false;
  if (pc.keyboard().waiting() > 0) return false;
  if (!s.mousePresent) return true;
  const pc::Mouse& mouse = pc.mouse();
  const pc::MouseState m = mouse.position();
  return m.buttons == s.mouseSeen.buttons && m.x == s.mouseSeen.x && m.y == s.mouseSeen.y &&
         mouse.pressesWaiting(0) == 0 && mouse.pressesWaiting(1) == 0;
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
  exported_.newBlock();
}

void PendulumDemo::initPendulumView(bool forceStoreReset) {
  auto& s = shell_.state;
  if (s.lastKey == "R" && !forceStoreReset) exported_.newBlock();  // a restarted run
  // 1. The store survives only the explanation page and a change of view.
  if (forceStoreReset || store.lastRow() == 1 || (s.lastKey != "E" && s.lastKey != "V")) {
    store.release();
    store.reset(PhaseSectionStore::rowsFor(PhaseSectionStore::kMemoryCap));
  }
  // 2.-3. Frame, its map and the time step.
  shell::setupPlotFrame(shell_, frame);
  map = frameMapOf(frame);
  dt = timeStep(frame.W);
  // 4.-8. The common pens (the views set their own below) and the parameter display.
  pens.penY = frame.cy;
  if (!s.zoomed) showParameters();
  pens.penX = frame.left + 1;
  pens.prevX = pens.penX;
  // 9.-10. Title, then the view's own set-up: pens, labels, guides, the time axis.
  const int view = s.currentView;
  shell::printViewTitle(shell_,
                        viewTitle(view, s.horizontalPixels, s.isColourDisplay, s.screenMode));
  views.at(view).setUp(context_);
  // 11. Colours, line state, pacing.
  colours = viewColours(s.screenMode);
  state.breakLine = true;
  batchSize = views.at(view).batchSize();
}

void PendulumDemo::automaticClear() {
  shell::toggleHighlight(shell_);
  initPendulumView(true);
  shell::toggleHighlight(shell_);
}

void PendulumDemo::stepBatch(int batches) {
  auto& s = shell_.state;
  const int view = s.currentView;
  PendulumView& unit = views.at(view);
  const bool gated = unit.gated();
  int& bin = lastBin();
  if (view == 5 && store.movieRow == 0 && !s.recording && shell_.pc.pacer().clockReadShared() &&
      views.movie.waitsAt(shell_.pc.timer())) {
    // Between the movie's frames its steps draw nothing, and while the clock reads of this
    // pass share one look the next frame cannot come due: a longer batch of bare steps (a
    // recording keeps its record a pass).
    stepsWithoutDrawing(context_, unit, dt, bin, kMovieWaitBatch);
    return;
  }
  if (gated) {
    for (int k = 0; k < batchSize; ++k) {
      const double now = shell_.pc.timer();
      if (now == lastGateTime) break;
      lastGateTime = now;
      if (!stepAndDraw(context_, unit, dt, bin)) break;
      if (s.currentView != view) break;
    }
  } else {
    // A view initialisation inside the batch (the automatic clear) keeps its own batch size.
    // A step whose boundary point lies outside the frame ends its batch; the next one (of
    // those run as one) goes on.
    const int steps = batchSize * std::max(batches, 1);
    for (int k = 0; k < steps && s.currentView == view;) {
      k += unit.stepsAndDraw(context_, dt, bin, steps - k);
      if (k < steps) k = ((k - 1) / batchSize + 1) * batchSize;  // past the batch that ended
    }
  }
  if (s.recording) shell::writeDataRecord(shell_, frame, pens.penY);
}

std::string explanationSection() {
  return shell::explanationSection({
      "   Driven Pendulum",
      "",
      "        In this driven pendulum the restoring force is proportional to the",
      "   sine of x rather than to x as in a simple harmonic oscillator:",
      "",
      "                        x'' + Bx' + sin(x) = A sin wt",
      "",
      "        The resulting motion is complicated.  With w=0.7, you see simple",
      "   periodic motion for A=0.4, a more complicated but still periodic motion",
      "   for A=0.5, and chaotic motion for A=0.6.  The chaotic motion can be seen",
      "   in the real-space view and in the plot of sin(x) or v versus time, but",
      "   it is most easily seen in the view of angular velocity v (or x') versus",
      "   angular position x.  Such a plot is called a phase-space plot.  Also",
      "   shown is a Poincare section which shows the phase-space position at the",
      "   instant when the phase of the drive crosses zero.  Periodic motion",
      "   produces distinct points the number of which is the period of the motion",
      "   divided by the drive period.  Chaotic motion fills in a large portion of",
      "   the plane.  The Poincare movie shows the Poincare section at successive",
      "   phases of the drive.  The return map provides similar information.  The",
      "   view of potential energy shows a graph of 1-cos(x) versus x.",
      "",
      "        A small damping term (Bx') has been added to allow initial",
      "   conditions to damp away.  The damping is caused by friction, which is",
      "   always present in real oscillators.  Wait for a few dozen cycles after",
      "   each parameter change to allow the damping to occur.",
  });
}

void runPendulumDemo(shell::Shell& shell) {
  PendulumDemo demo(shell);
  demo.run();
}

}  // namespace pendulum
