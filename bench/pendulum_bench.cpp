// The driven pendulum's whole demonstration loop (command poll, batch, drawing) at --speed max
// on the headless host, against the same integration (steps, drive-phase boundaries, store)
// without drawing or polling, in one run: loop_steps/s, bare_steps/s and their ratio.
//
// The headless clock is set to move a whole clock tick per idle poll, so the real-time gate of
// the 3-D view opens at every pass: the view then costs one step per pass of the loop, which
// is what the ratio compares.
#include <benchmark/benchmark.h>

#include <chrono>

#include "pendulum/pendulum_demo.h"
#include "pendulum/pendulum_model.h"
#include "platform/host/headless/headless_host.h"
#include "platform/pc.h"
#include "programs/tables.h"
#include "shell/shell.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_PendulumLoop(benchmark::State& st) {
  const int view = static_cast<int>(st.range(0));
  pc::headless::HeadlessOptions hostOptions;
  hostOptions.pollStepSeconds = 0.06;
  pc::headless::HeadlessHost host(hostOptions);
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

  pendulum::PendulumState bare = demo.state;
  pendulum::PendulumParameters params = demo.params;
  pendulum::PhaseSectionStore store;
  store.reset(pendulum::PhaseSectionStore::rowsFor(pendulum::PhaseSectionStore::kMemoryCap));
  const pendulum::FrameGeometry frame{demo.frame.left,   demo.frame.top, demo.frame.right,
                                      demo.frame.bottom, demo.frame.W,   demo.frame.H,
                                      demo.frame.cx,     demo.frame.cy};
  int lastBin = 0;
  float prevAngle = 0;

  double loopSeconds = 0, bareSeconds = 0;
  double loopSteps = 0;
  for (auto _ : st) {
    demo.state.stepCount = 5001;  // never the automatic clear
    const auto t0 = Clock::now();
    for (int i = 0; i < 200; ++i) demo.pass();
    const auto t1 = Clock::now();
    const long steps = static_cast<long>(demo.state.stepCount - 5001);
    for (long i = 0; i < steps; ++i) {
      pendulum::integrationStep(bare, params, demo.dt, view, prevAngle);
      if (const auto b = pendulum::detectBoundary(bare, params, frame, lastBin); b && b->inside)
        store.store(b->bin, b->px, b->py);
    }
    benchmark::DoNotOptimize(bare);
    const auto t2 = Clock::now();
    loopSeconds += std::chrono::duration<double>(t1 - t0).count();
    bareSeconds += std::chrono::duration<double>(t2 - t1).count();
    loopSteps += static_cast<double>(steps);
  }
  const double loopRate = loopSteps / loopSeconds;
  const double bareRate = loopSteps / bareSeconds;
  st.counters["loop_steps/s"] = loopRate;
  st.counters["bare_steps/s"] = bareRate;
  st.counters["ratio"] = loopRate / bareRate;
}

BENCHMARK(BM_PendulumLoop)->Arg(3)->Arg(8)->ArgName("view")->Unit(benchmark::kMillisecond);

}  // namespace
