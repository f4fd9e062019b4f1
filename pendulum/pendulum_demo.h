#pragma once
// zantrell's driven pendulum inside the shell's demonstration loop: the nine views, the
// batches of integration steps with their drawing, the automatic clear, the parameter keys
// A, B, W and their display, and the lifecycle from the menu back to the menu.
//
// Views: 0 real space, 1 sin(x) against time, 2 v against time, 3 phase space, 4 Poincare
// section, 5 Poincare movie, 6 return map, 7 potential energy, 8 3-D phase space (anaglyph).
#include <string>

#include "pendulum/pendulum_model.h"
#include "shell/plot_frame.h"

namespace shell {
struct Shell;
}

namespace pendulum {

inline constexpr const char* kCommandKeys = "EPRGCVZXABW";
inline constexpr int kLastView = 8;

// The view's title as printed on a screen `horizontalPixels` wide (the 3-D title's suffix
// needs a colour display, more than 320 pixels and a mode other than 2 and 11).
std::string viewTitle(int view, int horizontalPixels, bool colourDisplay, int screenMode);

// What lives for the whole program run (zantrell's Shell::programState): the bin of the last
// detected drive-phase boundary, which no view initialisation and no new start resets.
struct PendulumRunState {
  int lastBin = 0;
};

class PendulumDemo {
 public:
  explicit PendulumDemo(shell::Shell& shell);
  ~PendulumDemo();
  PendulumDemo(const PendulumDemo&) = delete;
  PendulumDemo& operator=(const PendulumDemo&) = delete;

  // The whole visit: defaults, the demonstration screen, the loop until X, the release.
  void run();

  // Entry steps 1-3: defaults, declarations and the demonstration screen. Returns false when
  // no graphics mode is available.
  bool begin();
  // One pass of the main loop: the command poll and, unless paused, a batch. Returns false
  // once X was pressed.
  bool pass();

  // The shell's initView hook. `forceStoreReset` is the automatic clear's.
  void initPendulumView(bool forceStoreReset = false);
  // One batch of steps of the current view, with the data record at its end.
  void stepBatch();
  // The shell's parameterKey hook (key A, B or W, direction +1 or -1).
  void changeParameter(char key, int direction);

  PendulumParameters params;
  PendulumState state;
  PhaseSectionStore store;
  shell::PlotFrame frame;
  float dt = 0.1624f;
  int batchSize = 1;

  // Drawing state.
  int penX = 0, penY = 0, prevX = 0, prevY = 0, prevP = 0;
  int rodLength = 0;
  int traceMinY = 0, traceMaxY = 0;
  float prevAngle = 0, V0 = 0, prevV0 = 10;
  double movieFrameTime = 0;
  double lastGateTime = -1;
  int pointColour = 13, trailColour = 9;
  std::string timeEndLabel = "20pi";

 private:
  // Returns false when a boundary point outside the frame ended the batch.
  bool step();
  void drawStep();
  // The automatic clear of views 3..6: true when the view was just initialised again.
  bool automaticClear();
  void showParameters();
  FrameGeometry geometry() const;
  int& lastBin();

  shell::Shell& shell_;
  int ownLastBin_ = 0;
  int* lastBin_ = nullptr;
};

// Entry from the menu (item "Driven Pendulum").
void runPendulumDemo(shell::Shell& shell);

}  // namespace pendulum
