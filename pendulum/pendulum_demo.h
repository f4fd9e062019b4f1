// SPDX-License-Identifier: MIT
#pragma once
// zantrell's driven pendulum inside the shell's demonstration loop: the view initialisation
// (its common part; each view's own part is in pendulum_views.h), the batches of integration
// steps with the real-time gate, the automatic clear, the parameter keys A, B, W and their
// display, and the lifecycle from the menu back to the menu.
#include <string>

#include "pendulum/pendulum_model.h"
#include "pendulum/pendulum_views.h"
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
  // Whether the command poll would find nothing to do now (no key, no mouse news, no script).
  bool commandPollIdle() const;

  // The shell's initView hook. `forceStoreReset` is the automatic clear's.
  void initPendulumView(bool forceStoreReset = false);
  // One batch of steps of the current view, with the data record at its end. `batches` > 1:
  // so many batches one after the other as one loop (a view without the real-time gate and
  // the movie's clock, while no recording takes a record a batch).
  void stepBatch(int batches = 1);
  // The shell's parameterKey hook (key A, B or W, direction +1 or -1).
  void changeParameter(char key, int direction);

  PendulumParameters params;
  PendulumState state;
  PhaseSectionStore store;
  shell::PlotFrame frame;
  float dt = 0.1624f;
  int batchSize = 1;

  // Drawing state: the map of the current frame, the shared pens, the views with their own
  // state, the colours of the screen mode, the return map's previous angle.
  FrameMap map;
  ViewPens pens;
  PendulumViews views;
  ViewColours colours;
  float prevAngle = 0;
  double lastGateTime = -1;

 private:
  // The automatic clear of views 3..6.
  void automaticClear();
  void showParameters();
  // The Poincare movie between two frames: its passes step without drawing until a tick.
  bool movieWaits() const;
  int& lastBin();

  shell::Shell& shell_;
  PendulumExport exported_;
  int ownLastBin_ = 0;
  int* lastBin_ = nullptr;
  ViewContext context_;
};

// Entry from the menu (item "Driven Pendulum").
void runPendulumDemo(shell::Shell& shell);

// The pendulum's section of the explanation text (title line "   Driven Pendulum").
std::string explanationSection();

}  // namespace pendulum
