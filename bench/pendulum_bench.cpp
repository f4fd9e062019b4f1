// SPDX-License-Identifier: MIT
// The driven pendulum's demonstration loop at --speed max, every view, against its two
// references, in one run:
//  - loop: PendulumDemo::pass (command poll, batch, pacing) for a few seconds of real time on
//    a host whose clock is the real one: `screen` 0 a host without a screen (it moves with the
//    time the loop takes, and an idle wait sleeps), 1 the window host presenting to an X
//    server (Xvfb, started here on a free display from :140 unless DISPLAY is set), 2 the
//    terminal host drawing into a pseudo-terminal that a thread reads as fast as it can, as a
//    person runs the program;
//  - floor: the same steps with only the drawing that view must do into the emulated screen,
//    through the demonstration's own step and view units (pendulum::stepAndDraw), nothing
//    else;
//  - bare: the integration with the drive-phase boundary test written apart (the model's
//    equations and boundary rule in a loop of their own: no step count, no store, no views),
//    the physical limit of the views that draw only at boundaries (the section, the movie, the
//    return map);
//  - step: the demonstration's own step without drawing (pendulum::stepWithoutDrawing: the
//    count, the integration, the boundary mapped into the frame and stored).
// Beside them, pass_ns: what the command poll and the pacing of one pass cost without its
// batch (the shell's and the platform's share of a pass), and batch_vs_floor: the batches
// alone (PendulumDemo::stepBatch, no poll, no pacing) against the floor, the pendulum's own
// share (not for the movie, whose batch reads the clock); both on the host without a screen.
// The clock-paced views (0 real space, 7 potential energy, 8 3-D) take one step per clock tick,
// so their floor is the tick rate (18.2 steps a second) and what they cost is their processor
// time (bench/idle.sh); they run on the host without a screen only. The Poincare movie (5)
// draws one frame every 0.2 s of its clock and integrates between.
//
// The loop and the floors take turns in ten rounds, so that all meet the machine in the same
// state. Counters: loop_steps/s, floor_steps/s, bare_steps/s, step_steps/s, vs_floor (loop /
// floor), vs_bare (loop / bare), loop_cpu_% (processor time of the loop's thread per second of real
// time), floor_cpu_% (what the floor's steps cost at its rate), pass_ns, batch_vs_floor. The
// seconds per case: BRAKEMOOR_BENCH_SECONDS (default 3). Three runs with their lowest, median
// and highest: --benchmark_repetitions=3 --benchmark_report_aggregates_only=true.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pendulum/pendulum_demo.h"
#include "pendulum/pendulum_model.h"
#include "platform/host/hosts.h"
#include "platform/host/terminal/pseudo_terminal.h"
#include "platform/host/terminal/terminal_host.h"
#include "platform/host/window/window_host.h"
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

// ---- the screens: an X server of the benchmark's own, a pseudo-terminal read by a thread ----

bool onPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  const std::string p = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= p.size();) {
    const std::size_t end = std::min(p.find(':', start), p.size());
    if (std::filesystem::exists(std::filesystem::path(p.substr(start, end - start)) / tool))
      return true;
    start = end + 1;
  }
  return false;
}

// Xvfb on the first free display from :140, for the whole run (unless DISPLAY is set).
struct XServer {
  pid_t pid = -1;
  std::string why;  // empty: a display is there
  XServer() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (const char* d = std::getenv("DISPLAY"); d && *d) return;
    if (!onPath("Xvfb")) {
      why = "Xvfb is not installed (apt-get install xvfb)";
      return;
    }
    for (int n = 140; n < 200; ++n) {
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      if (std::filesystem::exists(lock)) continue;
      const std::string name = ":" + std::to_string(n);
      pid = fork();
      if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
        execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
      }
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (std::filesystem::exists(socket) && waitpid(pid, nullptr, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        setenv("DISPLAY", name.c_str(), 1);
        return;
      }
      stop();
    }
    why = "Xvfb did not start";
  }
  ~XServer() { stop(); }
  void stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

XServer& xServer() {
  static XServer x;
  return x;
}

// A pseudo-terminal of 32 x 100 whose output a thread reads as it comes.
struct Terminal {
  pc::host::PseudoTerminal pty{32, 100};
  std::atomic<bool> stop{false};
  std::thread reader;
  Terminal() {
    if (pty.ok())
      reader = std::thread([this] {
        while (!stop) pty.readSome();
      });
  }
  ~Terminal() {
    stop = true;
    if (reader.joinable()) reader.join();
  }
};

// The host of a case: 0 none, 1 the window, 2 the terminal; nullptr with the reason.
struct Screen {
  std::unique_ptr<Terminal> terminal;
  std::unique_ptr<pc::Host> host;
  std::string why;
  explicit Screen(int kind) {
    pc::host::InteractiveOptions o;
    o.programName = "zantrell";
    if (kind == 0) {
      host = std::make_unique<RealClockHost>();
    } else if (kind == 1) {
      why = xServer().why;
      if (why.empty()) host = pc::host::makeWindowHost(o, why);
    } else {
      setenv("TERM", "xterm-256color", 1);
      terminal = std::make_unique<Terminal>();
      if (!terminal->pty.ok())
        why = "no pseudo-terminal";
      else
        host = pc::host::openTerminalHost(o, why, terminal->pty.slave(), terminal->pty.slave());
    }
    if (!host && why.empty()) why = "the host did not open";
  }
};

// ---- floors ----------------------------------------------------------------------------------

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
  const pendulum::PendulumView& stepping;  // the view whose wrap rule the steps follow

  Floor(pendulum::PendulumDemo& d, shell::Shell& sh, int v, bool drawing)
      : view(v),
        dt(d.dt),
        state(d.state),
        params(d.params),
        store(d.store),
        pens(d.pens),
        views(d.views),
        prevAngle(d.prevAngle),
        context{sh,    sh.pc.video(), d.frame,   d.map,     state, params,
                store, pens,          d.colours, prevAngle, {}},
        // The movie's frames are timed by the clock: measured apart (movieFrame).
        unit(drawing && v != 5 ? &views.at(v) : nullptr),
        stepping(views.at(v)) {}
  Floor(const Floor&) = delete;
  Floor& operator=(const Floor&) = delete;

  // `n` steps, as the demonstration takes them: the view's own steps with their drawing
  // (PendulumView::stepsAndDraw), or the steps without drawing.
  void steps(int n) {
    for (int k = 0; k < n;)
      k += unit ? unit->stepsAndDraw(context, dt, lastBin, n - k)
                : pendulum::stepsWithoutDrawing(context, stepping, dt, lastBin, n - k);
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

// The integration of the model's step with the drive-phase boundary test, written apart from
// the demonstration: the same single-precision state and double t, the same operations in the
// same order, the boundary point back-stepped, mapped and tested against the frame; nothing
// counted, stored or drawn.
struct BareIntegration {
  float x, v, A, B, w, dt;
  double t;
  int lastBin = 0;
  pendulum::FrameMap map;
  long inside = 0;
  BareIntegration(const pendulum::PendulumDemo& d)
      : x(d.state.x),
        v(d.state.v),
        A(d.params.A),
        B(d.params.B),
        w(d.params.w),
        dt(d.dt),
        t(d.state.t),
        map(d.map) {}
  void step() {
    constexpr double kPi = pendulum::kPi, kTwoPi = pendulum::kTwoPi;
    const float driveSin = static_cast<float>(std::sin(static_cast<double>(w) * t));
    const float accel = A * driveSin - std::sin(x) - B * v;
    const float divisor = 1 + B * dt / 2;
    v = (v + dt * (accel + B * v / 2)) / divisor;
    x = x + dt * v;
    if (x > kPi) x = static_cast<float>(x - kTwoPi);
    if (x < -kPi) x = static_cast<float>(x + kTwoPi);
    t += dt;
    const double period = kTwoPi / w;
    if (t >= period) t -= period;
    const double phase = 20 * static_cast<double>(w) * t / kTwoPi;
    const double bin = std::floor(phase);
    if (bin == (lastBin + 1) % 20) {
      const double tau = (phase - bin) * kTwoPi / (20 * static_cast<double>(w));
      const int px = map.angleX(x - tau * v), py = map.velocityY(v - tau * accel);
      lastBin = static_cast<int>(bin);
      inside += map.inside(px, py) ? 1 : 0;
    }
  }
};

double secondsPerBareStep(BareIntegration& bare, double minSeconds) {
  long steps = 0;
  const auto t0 = Clock::now();
  double elapsed = 0;
  do {
    for (int i = 0; i < 1000; ++i) bare.step();
    steps += 1000;
    elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
  } while (elapsed < minSeconds);
  benchmark::DoNotOptimize(bare.x);
  benchmark::DoNotOptimize(bare.inside);
  return elapsed / static_cast<double>(steps);
}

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

// Seconds per step of floor steps (at least `minSeconds` of work).
double secondsPerStep(Floor& floor, double minSeconds) {
  long steps = 0;
  const auto t0 = Clock::now();
  double elapsed = 0;
  do {
    floor.steps(1000);
    steps += 1000;
    elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
  } while (elapsed < minSeconds);
  benchmark::DoNotOptimize(floor.state);
  return elapsed / static_cast<double>(steps);
}

void BM_PendulumAtMaxSpeed(benchmark::State& st) {
  const int view = static_cast<int>(st.range(0));
  const int screenKind = static_cast<int>(st.range(1));
  Screen screen(screenKind);
  if (!screen.host) {
    st.SkipWithError(screen.why.c_str());
    return;
  }
  pc::PcOptions options;
  options.passesPerSecond = 0;  // --speed max
  pc::Pc pc(*screen.host, options);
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
  // A stored history of some 360 drive cycles, as after a while in the view, so that the
  // section and the movie have something to show.
  {
    pendulum::ViewContext history{sh,           sh.pc.video(),  demo.frame, demo.map,
                                  demo.state,   demo.params,    demo.store, demo.pens,
                                  demo.colours, demo.prevAngle, {}};
    int bin = 0;
    for (int i = 0; i < 20000; ++i)
      pendulum::stepWithoutDrawing(history, demo.views.at(view), demo.dt, bin);
  }
  demo.state.stepCount = 5001;  // never the automatic clear
  const double seconds = benchSeconds();
  const bool gated = demo.views.at(view).gated();

  for (auto _ : st) {
    Floor stepOnly(demo, sh, view, false), floor(demo, sh, view, true);
    BareIntegration bare(demo);
    // The loop and the floors take turns (ten rounds), so that all meet the machine in the
    // same state (its clock rate moves by several percent from second to second); the
    // clock-paced views run their loop in one piece, as their steps wait for the ticks.
    const int rounds = gated ? 1 : 10;
    double wall = 0, loopSteps = 0, loopCpu = 0, floorStep = 0, bareStep = 0, stepStep = 0;
    double frames = 0;
    auto* window = dynamic_cast<pc::host::WindowHost*>(screen.host.get());
    for (int round = 0; round < rounds; ++round) {
      const double cpu0 = threadCpuSeconds();
      const double frames0 = window ? static_cast<double>(window->framesPresented()) : 0;
      const Taken t = stepsTaken(demo, seconds / rounds, [&] { demo.pass(); });
      if (window) frames += static_cast<double>(window->framesPresented()) - frames0;
      loopSteps += t.steps;
      wall += t.seconds;
      loopCpu += threadCpuSeconds() - cpu0;
      floorStep += secondsPerStep(floor, 0.5 / rounds) / rounds;
      bareStep += secondsPerBareStep(bare, 0.3 / rounds) / rounds;
      stepStep += secondsPerStep(stepOnly, 0.3 / rounds) / rounds;
    }

    const double passSeconds = gated || screenKind != 0 ? 0 : secondsPerPass(sh, 0.2);
    // The movie's batch reads the clock, a poll point, which without the pass's pacing would
    // count as waiting (and sleep): its batches are measured only inside the loop.
    const double batchRate =
        gated || view == 5 || screenKind != 0 ? 0 : batchStepsPerSecond(demo, 0.2);
    double floorRate = 1 / floorStep;
    if (view == 5) {
      // Five frames a second take their share of the floor's time.
      const auto t1 = Clock::now();
      for (int i = 0; i < 50; ++i) floor.movieFrame(i % pendulum::PhaseSectionStore::kBins);
      const double frame = std::chrono::duration<double>(Clock::now() - t1).count() / 50;
      floorRate = std::max(0.0, 1 - 5 * frame) / floorStep;
    }
    double floorCpu = 1;
    if (gated) {
      floorRate = std::min(floorRate, 1 / kTickSeconds);
      floorCpu = floorRate * floorStep;
    }
    st.SetIterationTime(wall);
    const double loopRate = loopSteps / wall;
    st.counters["loop_steps/s"] = loopRate;
    st.counters["floor_steps/s"] = floorRate;
    st.counters["bare_steps/s"] = 1 / bareStep;
    st.counters["step_steps/s"] = 1 / stepStep;
    st.counters["vs_floor"] = loopRate / floorRate;
    st.counters["vs_bare"] = gated ? 0 : loopRate * bareStep;
    st.counters["loop_cpu_%"] = 100 * loopCpu / wall;
    st.counters["floor_cpu_%"] = 100 * floorCpu;
    st.counters["pass_ns"] = 1e9 * passSeconds;
    if (window) st.counters["frames/s"] = frames / wall;
    st.counters["batch_vs_floor"] = batchRate / floorRate;
  }
}

double lowest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double highest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void cases(benchmark::internal::Benchmark* b) {
  pendulum::PendulumViews views;
  for (int view = 0; view <= pendulum::kLastView; ++view) {
    const bool gated = views.at(view).gated();  // one step a clock tick
    for (int screen = 0; screen <= (gated ? 0 : 2); ++screen) b->Args({view, screen});
  }
}

BENCHMARK(BM_PendulumAtMaxSpeed)
    ->Apply(cases)
    ->ArgNames({"view", "screen"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond)
    ->ComputeStatistics("min", lowest)
    ->ComputeStatistics("max", highest);

}  // namespace
