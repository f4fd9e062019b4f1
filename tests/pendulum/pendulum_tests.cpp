// SPDX-License-Identifier: MIT
// The driven pendulum against an independent computation of its equations: the integration,
// the wrap of angle and time, the drive-phase boundaries and the phase-section store; the
// parameter keys with their wrap, grid and display; the store's sizing and ring.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "pendulum/pendulum_demo.h"
#include "pendulum/pendulum_model.h"
#include "platform/numbers.h"
#include "programs/tables.h"
#include "shell/command_bar.h"
#include "shell/shell.h"
#include "tests/support/headless_run.h"

namespace {

using pendulum::PendulumDemo;

constexpr double kPi = 3.14159265358979323846;

// A pendulum visit on the headless host without the menu: the demonstration screen is set up
// as from item A, then `body` drives the demonstration directly.
void withDemo(const std::string& machine,
              const std::function<void(PendulumDemo&, shell::Shell&)>& body) {
  support::HeadlessRun run;
  run.machine = machine;
  run.passesPerSecond = 0;
  run.run([&](pc::Pc& pc) {
    const shell::ProgramTables tables = programs::zantrellTables();
    shell::Shell sh(pc, tables);
    sh.state.menuItems = tables.menuItems;
    sh.state.explanationText = tables.explanationText;
    sh.state.isColourDisplay = pc.profile().colourDisplay;
    sh.state.currentItem = 1;
    PendulumDemo demo(sh);
    ASSERT_TRUE(demo.begin());
    body(demo, sh);
  });
  ASSERT_TRUE(run.errors.empty()) << run.errors;
}

// The equations, straight from their statement: single-precision state and parameters, t in
// double, the semi-implicit step with the damping averaged over the step.
struct Reference {
  float A = 0.4f, B = 0.05f, w = 0.7f;
  float x = -0.098069f, v = 0.745286f;
  double t = 0;
  float a = 0;
  float dt = 0;
  int lastBin = 0;
  // Frame of the phase-space picture.
  int left = 26, top = 86, right = 414, bottom = 438, cx = 220, cy = 262;
  float W = 388, H = 352;

  void step() {
    const float driveSin = static_cast<float>(std::sin(static_cast<double>(w) * t));
    a = A * driveSin - std::sin(x) - B * v;
    v = (v + dt * (a + B * v / 2)) / (1 + B * dt / 2);
    x = x + dt * v;
    if (x > kPi) x = static_cast<float>(x - 2 * kPi);
    if (x < -kPi) x = static_cast<float>(x + 2 * kPi);
    t = t + dt;
    if (t >= 2 * kPi / w) t = t - 2 * kPi / w;
  }
  struct Point {
    int bin, px, py;
    bool inside;
  };
  std::vector<Point> boundaries;
  void boundary() {
    const double phase = 20 * static_cast<double>(w) * t / (2 * kPi);
    const int bin = static_cast<int>(std::floor(phase));
    if (bin != (lastBin + 1) % 20) return;
    const double tau = (phase - bin) * 2 * kPi / (20 * static_cast<double>(w));
    const int px = static_cast<int>(pc::roundHalfEven(cx + (x - tau * v) * W / (2 * kPi)));
    const int py = static_cast<int>(pc::roundHalfEven(cy - 0.1 * H * (v - tau * a)));
    lastBin = bin;
    boundaries.push_back({bin, px, py, left <= px && px <= right && top <= py && py <= bottom});
  }
};

// In the phase space, the section and the return map (the last two keep the state in locals
// between steps).
TEST(PendulumIntegration, ThousandStepsFromTheDefaultsAgreeWithTheEquations) {
  for (const int view : {3, 4, 6})
    withDemo("", [view](PendulumDemo& demo, shell::Shell& sh) {
      SCOPED_TRACE("view " + std::to_string(view));
      EXPECT_EQ(demo.frame.W, 388.0f);
      EXPECT_NEAR(demo.dt, 0.1624, 0.0001);
      sh.state.currentView = view;
      demo.initPendulumView();
      Reference ref;
      ref.dt = static_cast<float>(20 * kPi / 387);
      ASSERT_EQ(demo.dt, ref.dt);
      while (demo.state.stepCount < 5001 + 1000) demo.stepBatch();
      ASSERT_EQ(demo.state.stepCount, 6001.0f);  // the section views need a parameter change
      for (int i = 0; i < 1000; ++i) {
        ref.step();
        ref.boundary();
      }
      EXPECT_FLOAT_EQ(demo.state.x, ref.x);
      EXPECT_FLOAT_EQ(demo.state.v, ref.v);
      EXPECT_DOUBLE_EQ(demo.state.t, ref.t);
      EXPECT_GE(demo.state.t, 0.0);
      EXPECT_LT(demo.state.t, 2 * kPi / 0.7);

      // Every stored entry is a boundary point inside the frame, in order of the drive cycles.
      int row = 0, stored = 0;
      for (const auto& p : ref.boundaries) {
        if (!p.inside) continue;
        ASSERT_EQ(demo.store.px(row, p.bin), p.px) << "row " << row << " bin " << p.bin;
        ASSERT_EQ(demo.store.py(row, p.bin), p.py) << "row " << row << " bin " << p.bin;
        ++stored;
        if (p.bin == 19) ++row;
      }
      EXPECT_GT(stored, 100);  // about 1000 steps / 55 steps per period x 20 bins
      EXPECT_EQ(demo.store.writeRow, row);
      EXPECT_EQ(demo.store.filledMax, row);
    });
}

TEST(PendulumIntegration, ADampingChangeActsAtTheNextStepInTermAndDivisor) {
  withDemo("", [](PendulumDemo& demo, shell::Shell& sh) {
    sh.state.currentView = 3;
    demo.initPendulumView();
    Reference ref;
    ref.dt = demo.dt;
    for (int i = 0; i < 9; ++i) demo.changeParameter('B', 1);  // 0.05 -> 0.5
    ref.B = 0.5f;
    EXPECT_FLOAT_EQ(demo.params.B, 0.5f);
    EXPECT_EQ(demo.state.stepCount, 0.0f);
    demo.stepBatch();  // ten steps
    for (int i = 0; i < 10; ++i) ref.step();
    EXPECT_EQ(demo.state.v, ref.v);
    EXPECT_EQ(demo.state.x, ref.x);
  });
}

TEST(PendulumIntegration, AngleWrapsAndBreaksTheLineUnlessTheViewJoinsAcrossTheWrap) {
  for (const bool breaks : {true, false}) {
    pendulum::PendulumState s;
    pendulum::PendulumParameters p;
    p.A = 0;
    p.B = 0;
    s.x = 3.10f;
    s.v = 1.0f;
    s.breakLine = false;
    float prevAngle = 3.0f;
    // x + dt v with v nearly unchanged near the top: 3.10 + 0.1 = 3.20.
    const pendulum::StepResult r = pendulum::integrationStep(s, p, 0.1f, breaks);
    prevAngle = pendulum::shiftWithWrap(prevAngle, r);
    EXPECT_EQ(r.wrapped, 1);
    EXPECT_NEAR(s.x, 3.20 - 2 * kPi, 0.002) << breaks;
    EXPECT_NEAR(prevAngle, 3.0 - 2 * kPi, 1e-5) << breaks;
    EXPECT_EQ(s.breakLine, breaks);
  }
}

TEST(PendulumIntegration, DriveTimeStaysWithinOnePeriodAndShrinksStepwiseAfterARaiseOfW) {
  pendulum::PendulumState s;
  pendulum::PendulumParameters p;
  const float dt = 0.1624f;
  for (int i = 0; i < 500; ++i) {
    pendulum::integrationStep(s, p, dt, true);
    ASSERT_LT(s.t, 2 * kPi / 0.7);
  }
  // w from 0.1 to 1.5 with t far beyond the new period: one period less per step, and no
  // boundary is detected while the phase is past bin 19.
  p.w = 0.1f;
  s.t = 60.0;
  p.w = 1.5f;
  const double period = 2 * kPi / 1.5f;
  int lastBin = 7;
  double before = s.t;
  int steps = 0;
  while (s.t + dt >= period) {
    pendulum::integrationStep(s, p, dt, true);
    EXPECT_NEAR(s.t, before + dt - period, 1e-6);
    if (s.t * 1.5 * 20 / (2 * kPi) >= 20) {
      EXPECT_FALSE(pendulum::detectBoundary(s, p, lastBin));
    }
    before = s.t;
    ++steps;
  }
  EXPECT_EQ(steps, 14);  // (60 - 4.19) / 4.19
  EXPECT_EQ(lastBin, 7);
}

TEST(PendulumStore, SizedFromTheMemoryCapAndFilledAsARing) {
  EXPECT_EQ(pendulum::PhaseSectionStore::rowsFor(131072), 1636);
  EXPECT_EQ(pendulum::PhaseSectionStore::rowsFor(1 << 20), 1636);  // capped
  EXPECT_EQ(pendulum::PhaseSectionStore::rowsFor(100), 0);         // clamped
  pendulum::PhaseSectionStore store;
  store.reset(1636);
  EXPECT_TRUE(store.empty(0, 0));
  for (int cycle = 0; cycle < 1637; ++cycle)
    for (int bin = 0; bin < 20; ++bin) store.store(bin, 100 + bin, 200);
  EXPECT_EQ(store.writeRow, 0);
  EXPECT_EQ(store.filledMax, 1636);
  EXPECT_EQ(store.px(1636, 19), 119);
  store.store(0, 55, 66);
  EXPECT_EQ(store.px(0, 0), 55);
  EXPECT_EQ(store.filledMax, 1636);
}

TEST(PendulumStore, SurvivesExplainAndViewButNotRestartZoomOrTheAutomaticClear) {
  withDemo("", [](PendulumDemo& demo, shell::Shell& sh) {
    sh.state.currentView = 3;
    demo.initPendulumView();
    EXPECT_EQ(demo.store.lastRow(), 1636);  // sized at the first view initialisation
    while (demo.store.filledMax < 3) demo.stepBatch();
    const int px = demo.store.px(1, 0);  // row 0 starts at bin 1
    ASSERT_NE(px, 0);
    for (const char* k : {"V", "E"}) {
      sh.state.lastKey = k;
      demo.initPendulumView();
      EXPECT_EQ(demo.store.px(1, 0), px) << k;
    }
    sh.state.lastKey = "R";
    demo.initPendulumView();
    EXPECT_TRUE(demo.store.empty(1, 0));
    EXPECT_EQ(demo.store.filledMax, 0);

    // The automatic clear, exactly 5000 steps after a parameter change, even when the last
    // command was V; in the section and the return map too, which go on with the state the
    // clear left (the return map's previous angle is x after every step it drew).
    for (const int view : {3, 4, 6}) {
      demo.changeParameter('A', 1);
      sh.state.currentView = view;
      sh.state.lastKey = "V";
      demo.initPendulumView();
      while (demo.state.stepCount < 4990) demo.stepBatch();
      ASSERT_GT(demo.store.filledMax, 0) << view;
      while (demo.state.stepCount < 5000) demo.stepBatch();
      EXPECT_EQ(demo.store.filledMax, 0) << view;
      if (view == 6) {
        EXPECT_EQ(demo.prevAngle, demo.state.x);
      }
    }
  });
}

TEST(PendulumViews, TimeTracesAdvanceTwoUnitsOnlyOnNarrowScreens) {
  struct Case {
    const char* machine;
    int advance;
  };
  for (const Case c : {Case{"", 1}, Case{"adapter=cga", 2}, Case{"adapter=hercules", 1}}) {
    withDemo(c.machine, [&c](PendulumDemo& demo, shell::Shell& sh) {
      sh.state.currentView = 1;
      demo.initPendulumView();
      EXPECT_EQ(demo.views.sineTrace.timeEndLabel, c.advance == 2 ? "10pi" : "20pi") << c.machine;
      const int start = demo.pens.penX;
      demo.stepBatch();  // four steps
      EXPECT_EQ(demo.pens.penX, start + 4 * c.advance) << c.machine;
    });
  }
}

TEST(PendulumViews, VelocityTraceIsHeldAtTheFrameEdge) {
  withDemo("", [](PendulumDemo& demo, shell::Shell& sh) {
    sh.state.currentView = 2;
    demo.initPendulumView();
    demo.state.v = 8;  // above the scale of +-5
    demo.stepBatch();
    EXPECT_EQ(demo.pens.penY, demo.frame.top);
    const auto& video = sh.pc.video();
    int above = 0;
    for (int x = demo.frame.left; x <= demo.frame.right; ++x)
      above += video.pixel(x, demo.frame.top - 2) != 0;
    EXPECT_EQ(above, 0);
  });
}

TEST(PendulumViews, ReturnMapPlotsNothingAtTheFirstCrossing) {
  withDemo("", [](PendulumDemo& demo, shell::Shell& sh) {
    sh.state.currentView = 6;
    demo.initPendulumView();
    const auto& f = demo.frame;
    const auto plotted = [&] {
      int n = 0;
      // (Beside the left edge, from x = 32 on: the label "V(0)" reaches into the frame.)
      for (int y = f.top + 1; y < f.bottom; ++y)
        for (int x = 32; x < f.right; ++x) n += sh.pc.video().pixel(x, y) == 15;
      return n;
    };
    int crossings = 0;
    float previous = demo.state.x;
    while (crossings < 1) {
      demo.stepBatch();
      if ((demo.state.x > 0) != (previous > 0)) ++crossings;
      previous = demo.state.x;
    }
    EXPECT_NE(demo.views.returnMap.V0, 0.0f);
    EXPECT_EQ(plotted(), 0);
    for (int i = 0; i < 200; ++i) demo.stepBatch();
    EXPECT_GT(plotted(), 0);
  });
}

TEST(PendulumParameters, StepsWrapAndStayOnTheirGrid) {
  struct Case {
    char key;
    float from;
    int direction;
    float to;
  };
  const Case cases[] = {
      {'A', 1.0f, 1, 0.0f}, {'A', 0.0f, -1, 1.0f}, {'A', 0.4f, 1, 0.5f},
      {'B', 0.5f, 1, 0.0f}, {'B', 0.0f, -1, 0.5f}, {'B', 0.05f, 1, 0.1f},
      {'W', 1.5f, 1, 0.1f}, {'W', 0.1f, -1, 1.5f}, {'W', 0.7f, -1, 0.6f},
  };
  for (const auto& c : cases) {
    pendulum::PendulumParameters p;
    float& value = c.key == 'A' ? p.A : c.key == 'B' ? p.B : p.w;
    value = c.from;
    ASSERT_TRUE(pendulum::stepParameter(p, c.key, c.direction));
    EXPECT_NEAR(value, c.to, 1e-6) << c.key << " " << c.from << " " << c.direction;
  }
  // Eleven presses of A from 0.4 visit every value once and return to 0.4 exactly; many
  // steps of W never drift off the grid.
  pendulum::PendulumParameters p;
  std::vector<float> seen;
  for (int i = 0; i < 11; ++i) {
    pendulum::stepParameter(p, 'A', 1);
    seen.push_back(p.A);
  }
  EXPECT_EQ(p.A, 0.4f);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
  for (int i = 0; i < 1000; ++i) pendulum::stepParameter(p, 'W', 1);
  EXPECT_EQ(p.w, static_cast<float>(pc::roundHalfEven(10 * p.w)) * 0.1f);
  EXPECT_FALSE(pendulum::stepParameter(p, 'S', 1));
}

TEST(PendulumParameters, DisplayedInTheParameterBoxAndReprintedAfterAChange) {
  withDemo("", [](PendulumDemo& demo, shell::Shell& sh) {
    auto& video = sh.pc.video();
    const auto rowText = [&video](int row) {
      std::string t;
      for (int c = 61; c <= 69; ++c) t += static_cast<char>(video.charAt(row, c));
      return t;
    };
    EXPECT_EQ(rowText(24), "A = 0.4  ");
    EXPECT_EQ(rowText(25), "B = 0.05 ");
    EXPECT_EQ(rowText(26), "w = 0.7  ");
    demo.changeParameter('W', -1);
    demo.changeParameter('B', 1);
    EXPECT_EQ(rowText(25), "B = 0.10 ");
    EXPECT_EQ(rowText(26), "w = 0.6  ");
  });
}

}  // namespace
