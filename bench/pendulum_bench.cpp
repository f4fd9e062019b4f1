// The driven pendulum's demonstration loop at --speed max, every view, in one run against its
// two baselines:
//  - loop: PendulumDemo::pass (command poll, batch, pacing) for a few seconds of real time, on
//    a host without a screen whose clock is the real one (it moves with the time the loop
//    takes, as in a window or a terminal, and an idle wait sleeps);
//  - floor: the same steps with only the drawing that view must do, through the
//    demonstration's own step and view units (pendulum::stepAndDraw), nothing else;
//  - bare: the same steps without any drawing (integration, drive-phase boundaries, store).
// Beside them, pass_ns: what the command poll and the pacing of one pass cost without its
// batch (the shell's and the platform's share of a pass; the batch sizes are 4 steps in views
// 1 and 2, 10 in views 3, 4 and 6, 1 in the movie), and batch_vs_floor: the batches alone
// (PendulumDemo::stepBatch, no poll, no pacing) against the floor, the pendulum's own share
// (not for the movie, whose batch reads the clock).
// The clock-paced views (0 real space, 7 potential energy, 8 3-D) take one step per clock tick,
// so their floor is the tick rate (18.2 steps a second) and what they cost is their processor
// time; the Poincare movie (5) draws one frame every 0.2 s of its clock and integrates between.
//
// The loop and the floor take turns in ten rounds (the clock-paced views' loop runs in one).
// Counters: loop_steps/s, floor_steps/s, bare_steps/s, vs_floor (loop / floor: 1 is the aim),
// loop_cpu_% (processor time of the loop per second of real time) and floor_cpu_% (what the
// floor's steps cost at its rate), pass_ns. The seconds per view: BRAKEMOOR_BENCH_SECONDS (default
// 3).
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
#include "shell/command_bar.h"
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

// No screen, no input, the real clock (as a window or a terminal: realClock, one clock reading
// a poll point); an idle wait sleeps until its end or for 1 ms.
class RealClockHost : public pc::Host {
 public:
  double now() override { return std::chrono::duration<double>(Clock::now() - start_).count(); }
  // As the window and terminal hosts: a poll point reads the clock once, and the PC knows the
  // clock runs on by itself.
  double pollNow(pc::Pc&) override { return now(); }
  bool realClock() const override { return true; }
  void idle(pc::Pc&, double untilSeconds) override {
    const double wait = std::min(untilSeconds - now(), 0.001);
    if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
  }

 private:
  Clock::time_point start_ = Clock::now();
};

// The steps of one view with the drawing it must do: the demonstration's own step and view
// units (pendulum::stepAndDraw), on a copy of its state and views at the start of the loop,
// drawn on its screen, without the batch, the command poll and the pacing around them.
struct Floor {
  int view;
  float dt;
  pendulum::PendulumState state;
  pendulum::PendulumParameters params;
  pendulum::PhaseSectionStore store;
  pendulum::ViewPens pens;
  pendulum::PendulumViews views;
  float prevAngle;
  int lastBin = 0;
  pendulum::ViewContext context;
  // The view's drawing; none for the bare integration and the movie's steps between frames.
  pendulum::PendulumView* unit;

  Floor(pendulum::PendulumDemo& d, shell::Shell& sh, int v, bool drawing)
      : view(v),
        dt(d.dt),
        state(d.state),
        params(d.params),
        pens(d.pens),
        views(d.views),
        prevAngle(d.prevAngle),
        context{sh,    sh.pc.video(), d.frame,   d.map,     state, params,
                store, pens,          d.colours, prevAngle, {}},
        // The movie's frames are timed by the clock: measured apart (movieFrame).
        unit(drawing && v != 5 ? &views.at(v) : nullptr) {
    store.reset(pendulum::PhaseSectionStore::rowsFor(pendulum::PhaseSectionStore::kMemoryCap));
  }
  Floor(const Floor&) = delete;
  Floor& operator=(const Floor&) = delete;

  void step() {
    if (unit)
      pendulum::stepAndDraw(context, *unit, dt, lastBin);
    else
      pendulum::stepWithoutDrawing(context, views.at(view), dt, lastBin);
  }

  // One frame of the movie: the frame cleared, one phase of every stored cycle drawn.
  void movieFrame(int phase) {
    store.movieRow = 0;
    store.moviePhase = phase;
    pendulum::MovieView::clearFrame(context);
    do pendulum::MovieView::plotPoints(context);
    while (store.movieRow != 0);
  }
};

// Calls `run` (a pass or a batch of the demonstration) 64 times at a go until `minSeconds`
// of real time went by; the steps they took and the seconds. The steps are counted by
// stepCount, a single-precision float that stops counting at 2^24: counted a few hundred at
// a time (any count above 5000 behaves alike).
struct Taken {
  double steps = 0, seconds = 0;
};
template <class Run>
Taken stepsTaken(pendulum::PendulumDemo& demo, double minSeconds, Run run) {
  Taken taken;
  const auto t0 = Clock::now();
  do {
    for (int i = 0; i < 64; ++i) run();
    taken.steps += static_cast<double>(demo.state.stepCount - 5001);
    demo.state.stepCount = 5001;
    taken.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  } while (taken.seconds < minSeconds);
  return taken;
}

// Steps per second of the demonstration's batches alone (stepBatch without the poll and the
// pacing around it): the pendulum's own share of the loop. Continues the demonstration.
double batchStepsPerSecond(pendulum::PendulumDemo& demo, double minSeconds) {
  const Taken t = stepsTaken(demo, minSeconds, [&] { demo.stepBatch(); });
  return t.steps / t.seconds;
}

// The command poll and the pacing of one pass, without its batch: the shell's and the
// platform's share of the loop.
double secondsPerPass(shell::Shell& sh, double minSeconds) {
  long passes = 0;
  const auto t0 = Clock::now();
  double elapsed = 0;
  do {
    for (int i = 0; i < 1000; ++i) {
      shell::pollCommands(sh);
      sh.pc.pacer().pass(true);
    }
    passes += 1000;
    elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
  } while (elapsed < minSeconds);
  return elapsed / static_cast<double>(passes);
}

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
  pendulum::ViewContext history{sh,           sh.pc.video(),  demo.frame, demo.map,
                                demo.state,   demo.params,    demo.store, demo.pens,
                                demo.colours, demo.prevAngle, {}};
  for (int i = 0; i < 20000; ++i) {
    int bin = 0;
    pendulum::stepWithoutDrawing(history, demo.views.at(view), demo.dt, bin);
  }
  demo.state.stepCount = 5001;  // never the automatic clear
  const double seconds = benchSeconds();

  for (auto _ : st) {
    Floor bare(demo, sh, view, false), floor(demo, sh, view, true);
    const bool gated = demo.views.at(view).gated();
    // The loop and the floor take turns (ten rounds), so that both meet the machine in the
    // same state (its clock rate moves by several percent from second to second); the
    // clock-paced views run their loop in one piece, as their steps wait for the ticks.
    const int rounds = gated ? 1 : 10;
    double wall = 0, loopSteps = 0, loopCpu = 0, floorStep = 0;
    for (int round = 0; round < rounds; ++round) {
      const double cpu0 = threadCpuSeconds();
      const Taken t = stepsTaken(demo, seconds / rounds, [&] { demo.pass(); });
      loopSteps += t.steps;
      wall += t.seconds;
      loopCpu += threadCpuSeconds() - cpu0;
      floorStep += secondsPerStep(floor, 0.5 / rounds) / rounds;
    }

    const double bareStep = secondsPerStep(bare, 0.2);
    const double passSeconds = gated ? 0 : secondsPerPass(sh, 0.2);
    // The movie's batch reads the clock, a poll point, which without the pass's pacing would
    // count as waiting (and sleep): its batches are measured only inside the loop.
    const double batchRate = gated || view == 5 ? 0 : batchStepsPerSecond(demo, 0.2);
    double floorRate = 1 / floorStep;
    if (view == 5) {
      // Five frames a second take their share of the floor's time.
      const auto t1 = Clock::now();
      for (int i = 0; i < 50; ++i) floor.movieFrame(i % pendulum::PhaseSectionStore::kBins);
      const double frame = std::chrono::duration<double>(Clock::now() - t1).count() / 50;
      floorRate = std::max(0.0, 1 - 5 * frame) / floorStep;
    }
    double floorCpu = 1;
    if (demo.views.at(view).gated()) {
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
    st.counters["pass_ns"] = 1e9 * passSeconds;
    st.counters["batch_vs_floor"] = batchRate / floorRate;
  }
}

BENCHMARK(BM_PendulumAtMaxSpeed)
    ->DenseRange(0, pendulum::kLastView)
    ->ArgName("view")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
