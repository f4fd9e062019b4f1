// The driven pendulum's demonstration loop at --speed max, every view, in one run against its
// two baselines:
//  - loop: PendulumDemo::pass (command poll, batch, pacing) for a few seconds of real time, on
//    a host without a screen whose clock is the real one (it moves with the time the loop
//    takes, as in a window or a terminal, and an idle wait sleeps);
//  - floor: the same steps with only the drawing that view must do (its lines, points and
//    circles through the platform's drawing calls), nothing else;
//  - bare: the same steps without any drawing (integration, drive-phase boundaries, store).
// The clock-paced views (0 real space, 7 potential energy, 8 3-D) take one step per clock tick,
// so their floor is the tick rate (18.2 steps a second) and what they cost is their processor
// time; the Poincare movie (5) draws one frame every 0.2 s of its clock and integrates between.
//
// Counters: loop_steps/s, floor_steps/s, bare_steps/s, vs_floor (loop / floor: 1 is the aim),
// loop_cpu_% (processor time of the loop per second of real time) and floor_cpu_% (what the
// floor's steps cost at its rate). The seconds per view: BRAKEMOOR_BENCH_SECONDS (default 3).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "pendulum/pendulum_demo.h"
#include "pendulum/pendulum_model.h"
#include "platform/pc.h"
#include "programs/tables.h"
#include "shell/plot_frame.h"
#include "shell/shell.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTickSeconds = 0.05492549321979919;

double benchSeconds() {
  const char* s = std::getenv("BRAKEMOOR_BENCH_SECONDS");
  const double v = s ? std::atof(s) : 0;
  return v > 0 ? v : 3.0;
}

double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// No screen, no input, the real clock; an idle wait sleeps until its end or for 1 ms.
class RealClockHost : public pc::Host {
 public:
  double now() override { return std::chrono::duration<double>(Clock::now() - start_).count(); }
  void idle(pc::Pc&, double untilSeconds) override {
    const double wait = std::min(untilSeconds - now(), 0.001);
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
  }

 private:
  Clock::time_point start_ = Clock::now();
};

// The steps of one view with the drawing it must do. A copy of the demo's state at the start
// of the loop, drawn on the demo's screen.
struct Floor {
  pendulum::PendulumDemo& demo;
  shell::Shell& sh;
  int view;
  bool draw;
  pendulum::PendulumState state;
  pendulum::PendulumParameters params;
  pendulum::PhaseSectionStore store;
  pendulum::FrameGeometry geometry;
  int lastBin = 0, penX = 0, penY = 0, prevX = 0, prevY = 0, prevP = 0;
  int traceMinY = 0, traceMaxY = 0;
  float prevAngle = 0, V0 = 0, prevV0 = 10;

  Floor(pendulum::PendulumDemo& d, shell::Shell& s, int v, bool drawing)
      : demo(d), sh(s), view(v), draw(drawing), state(d.state), params(d.params) {
    store.reset(pendulum::PhaseSectionStore::rowsFor(pendulum::PhaseSectionStore::kMemoryCap));
    const auto& f = d.frame;
    geometry = {f.left, f.top, f.right, f.bottom, f.W, f.H, f.cx, f.cy};
    penX = d.penX, penY = d.penY, prevX = d.prevX, prevY = d.prevY;
    traceMinY = traceMaxY = f.cy;
    prevAngle = d.prevAngle;
  }

  void step() {
    pc::Video& video = sh.pc.video();
    const auto& f = demo.frame;
    if (draw && (view == 1 || view == 2)) video.pset(penX, penY, -1);
    pendulum::integrationStep(state, params, demo.dt, view, prevAngle);
    if (const auto b = pendulum::detectBoundary(state, params, geometry, lastBin); b && b->inside)
      store.store(b->bin, b->px, b->py);
    if (!draw) return;
    const double W = f.W, H = f.H;
    const float x = state.x, v = state.v;
    switch (view) {
      case 0:
        video.line(f.cx, f.cy, penX, penY, 0);
        video.circle(penX, penY, 5, 0);
        penX = pendulum::screenRound(f.cx + demo.rodLength * std::sin(static_cast<double>(x)));
        penY = pendulum::screenRound(f.cy + demo.rodLength * std::cos(static_cast<double>(x)));
        video.line(f.cx, f.cy, penX, penY, sh.state.axisColour);
        video.circle(penX, penY, 5, -1);
        break;
      case 1:
      case 2: {
        const int startY = penY;
        penY = view == 1 ? pendulum::screenRound(f.cy - 0.25 * H * std::sin(x))
                         : std::clamp(pendulum::screenRound(f.cy - 0.1 * H * v), f.top, f.bottom);
        video.line(penX, startY, penX, penY, -1);
        penX += sh.state.horizontalPixels == 320 ? 2 : 1;
        traceMaxY = std::max(traceMaxY, penY);
        traceMinY = std::min(traceMinY, penY);
        if (penX >= f.right) {
          penX = pendulum::screenRound(penX - W + 1);
          if (penX > f.left) {
            video.line(f.left, traceMinY, f.left, traceMaxY, 0);
            video.pset(f.left, f.cy, sh.state.axisColour);
          }
        }
        video.line(penX, traceMinY, penX, traceMaxY, 0);
        video.pset(penX, f.cy, sh.state.axisColour);
        break;
      }
      case 3:
        penX = pendulum::screenRound(f.cx + x * W / pendulum::kTwoPi);
        penY = pendulum::screenRound(f.cy - 0.1 * H * v);
        if (f.top <= penY && penY <= f.bottom) {
          if (state.breakLine || prevX < f.left) {
            video.pset(penX, penY, demo.pointColour);
            state.breakLine = false;
          } else {
            video.line(prevX, prevY, penX, penY, demo.pointColour);
          }
          prevX = penX;
          prevY = penY;
        }
        break;
      case 4:
        if (!store.empty(store.writeRow, 0))
          video.pset(store.px(store.writeRow, 0), store.py(store.writeRow, 0), -1);
        break;
      case 6:
        if ((x > 0) != (prevAngle > 0) || (x < 0) != (prevAngle < 0)) {
          if (std::fabs(v) > 1e-37f) V0 = v - state.accel * x / v;
          penX = pendulum::screenRound(f.cx + 0.1 * W * prevV0);
          penY = pendulum::screenRound(f.cy - 0.1 * H * V0);
          if (f.left < penX && penX < f.right && f.top < penY && penY < f.bottom)
            video.pset(penX, penY, -1);
        }
        prevAngle = x;
        prevV0 = V0;
        break;
      case 7:
        if (f.left + 7 < penX && penX < f.right - 7) video.circle(penX, penY, 7, demo.trailColour);
        penX = pendulum::screenRound(f.cx + x * W / pendulum::kTwoPi);
        penY = pendulum::screenRound(f.bottom - 0.4 * H * (1 - std::cos(x)) - 7);
        if (f.left + 7 < penX && penX < f.right - 7) video.circle(penX, penY, 7, -1);
        break;
      case 8: {
        const double depth = W * (0.175 + 0.05 * std::sin(x)) * state.driveSin / f.depthDivisor;
        int p = pendulum::screenRound(depth);
        const double perspective = std::max(1 - p / static_cast<double>(f.depthScale), 0.2);
        const double phase = static_cast<double>(params.w) * state.t;
        penX = pendulum::screenRound(f.cx + W * (0.35 + 0.1 * std::sin(x)) * std::cos(phase) /
                                                perspective);
        penY = pendulum::screenRound(f.cy - 0.1 * H * v / perspective);
        p = pendulum::screenRound(p / perspective);
        shell::anaglyphLine(sh, f, prevX + prevP, prevY + prevP, penX + p, penY + p, f.cyanEye);
        shell::anaglyphLine(sh, f, prevX - prevP, prevY + prevP, penX - p, penY + p, f.redEye);
        prevX = penX;
        prevY = penY;
        prevP = p;
        break;
      }
      default:
        break;
    }
  }

  // One frame of the movie: the frame cleared, one phase of every stored cycle drawn.
  void movieFrame(int phase) {
    pc::Video& video = sh.pc.video();
    const auto& f = demo.frame;
    video.line(f.left, f.top, f.right, f.bottom, 0, pc::LineKind::filledBox);
    for (int row = 0; row <= store.filledMax; ++row)
      if (!store.empty(row, phase)) video.pset(store.px(row, phase), store.py(row, phase), -1);
  }
};

// Seconds per step of `steps` floor steps (at least `minSeconds` of work).
double secondsPerStep(Floor& floor, double minSeconds) {
  long steps = 0;
  const auto t0 = Clock::now();
  double elapsed = 0;
  do {
    for (int i = 0; i < 1000; ++i) floor.step();
    steps += 1000;
    elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
  } while (elapsed < minSeconds);
  benchmark::DoNotOptimize(floor.state);
  return elapsed / static_cast<double>(steps);
}

void BM_PendulumAtMaxSpeed(benchmark::State& st) {
  const int view = static_cast<int>(st.range(0));
  RealClockHost host;
  pc::PcOptions options;
  options.passesPerSecond = 0;  // --speed max
  pc::Pc pc(host, options);
  const shell::ProgramTables tables = programs::zantrellTables();
  shell::Shell sh(pc, tables);
  sh.state.menuItems = tables.menuItems;
  sh.state.currentItem = 1;
  pendulum::PendulumDemo demo(sh);
  if (!demo.begin()) {
    st.SkipWithError("no graphics mode");
    return;
  }
  sh.state.currentView = view;
  sh.state.lastKey.assign(1, 'V');  // keeps the store, like the View command
  demo.initPendulumView();
  // A stored history, as after a while in the view, so that the movie has something to show.
  for (int i = 0; i < 20000; ++i) {
    pendulum::integrationStep(demo.state, demo.params, demo.dt, view, demo.prevAngle);
    const pendulum::FrameGeometry g{demo.frame.left,   demo.frame.top, demo.frame.right,
                                    demo.frame.bottom, demo.frame.W,   demo.frame.H,
                                    demo.frame.cx,     demo.frame.cy};
    int bin = 0;
    if (const auto b = pendulum::detectBoundary(demo.state, demo.params, g, bin); b && b->inside)
      demo.store.store(b->bin, b->px, b->py);
  }
  demo.state.stepCount = 5001;  // never the automatic clear
  const double seconds = benchSeconds();

  for (auto _ : st) {
    Floor bare(demo, sh, view, false), floor(demo, sh, view, true);
    const float firstCount = demo.state.stepCount;
    const double cpu0 = threadCpuSeconds();
    const auto t0 = Clock::now();
    double wall = 0;
    do {
      for (int i = 0; i < 64; ++i) demo.pass();
      wall = std::chrono::duration<double>(Clock::now() - t0).count();
    } while (wall < seconds);
    const double loopCpu = threadCpuSeconds() - cpu0;
    const double loopSteps = static_cast<double>(demo.state.stepCount - firstCount);

    const double bareStep = secondsPerStep(bare, 0.2);
    double floorStep = secondsPerStep(floor, 0.2);
    double floorRate = 1 / floorStep;
    if (view == 5) {
      // Five frames a second take their share of the floor's time.
      const auto t1 = Clock::now();
      for (int i = 0; i < 50; ++i) floor.movieFrame(i % pendulum::PhaseSectionStore::kBins);
      const double frame = std::chrono::duration<double>(Clock::now() - t1).count() / 50;
      floorRate = std::max(0.0, 1 - 5 * frame) / floorStep;
    }
    double floorCpu = 1;
    if (pendulum::isGatedView(view)) {
      floorRate = std::min(floorRate, 1 / kTickSeconds);
      floorCpu = floorRate * floorStep;
    }
    st.SetIterationTime(wall);
    const double loopRate = loopSteps / wall;
    st.counters["loop_steps/s"] = loopRate;
    st.counters["floor_steps/s"] = floorRate;
    st.counters["bare_steps/s"] = 1 / bareStep;
    st.counters["vs_floor"] = loopRate / floorRate;
    st.counters["loop_cpu_%"] = 100 * loopCpu / wall;
    st.counters["floor_cpu_%"] = 100 * floorCpu;
  }
}

BENCHMARK(BM_PendulumAtMaxSpeed)
    ->DenseRange(0, pendulum::kLastView)
    ->ArgName("view")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
