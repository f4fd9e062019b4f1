// SPDX-License-Identifier: MIT
// From a key pressed to the changed picture, as a person at the window meets it: zantrell runs
// in a window on a virtual X server (Xvfb, started here on a free display), keys are injected
// as X key events (XTest) at random moments, and the window's pixels are read back (XGetImage)
// until the part of the picture the key changes looks different.
//  - menu: B at the menu (its notice appears) and Space in the notice (the menu comes back);
//  - running view: A in the running real-space view (the amplitude shown beside the commands
//    changes; the pendulum itself keeps moving elsewhere).
// Counters: median_ms, p90_ms, worst_ms, mean_ms over the keys (BRAKEMOOR_BENCH_KEYS, default
// 60 a case), and read_ms, the mean time of one read-back (the resolution of the figures).
// Skips with a message without Xvfb, XTest or the window host.
#include <benchmark/benchmark.h>

#if defined(BRAKEMOOR_HAVE_WINDOW) && defined(BRAKEMOOR_HAVE_XTEST)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/x_desktop/x_desktop.h"
#include "platform/host/pixels/pixels.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

int keysPerCase() {
  const char* s = std::getenv("BRAKEMOOR_BENCH_KEYS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 60;
}

fs::path programPath(const char* name) {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "programs" / name;
}

bool onPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= p.size();) {
    const std::size_t end = std::min(p.find(':', start), p.size());
    if (fs::exists(fs::path(p.substr(start, end - start)) / tool)) return true;
    start = end + 1;
  }
  return false;
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const fs::path& dir) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
  if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
  if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    sleepSeconds(0.01);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// A virtual X server of its own on the first free display from :70.
struct XServer {
  pid_t pid = -1;
  std::string name;
  std::unique_ptr<pc::host::XDesktop> desktop;
  bool start(std::string& why) {
    if (!onPath("Xvfb")) {
      why = "Xvfb is not installed (apt-get install xvfb)";
      return false;
    }
    for (int n = 70; n < 120; ++n) {
      if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      name = ":" + std::to_string(n);
      pid = spawn({"Xvfb", name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                  {}, {});
      for (int i = 0; i < 200 && !desktop; ++i) {
        sleepSeconds(0.02);
        desktop = pc::host::XDesktop::open(name);
      }
      if (desktop) return true;
      stop(pid);
      pid = -1;
    }
    why = "Xvfb did not start";
    return false;
  }
  ~XServer() {
    desktop.reset();
    stop(pid);
  }
};

using Area = pc::host::XDesktop::Area;

// Text cells [row1, row2] x [col1, col2] (1-based) of a PC screen of `width` x `height` pixels
// with cells of 8 x `cellHeight`, in the window's coordinates.
Area cellsInWindow(int windowW, int windowH, int width, int height, int cellHeight, int row1,
                   int row2, int col1, int col2) {
  const pc::host::Rect r = pc::host::pictureRect(windowW, windowH);
  const auto wx = [&](int px) {
    return r.x + static_cast<int>(static_cast<long>(px) * r.w / width);
  };
  const auto wy = [&](int py) {
    return r.y + static_cast<int>(static_cast<long>(py) * r.h / height);
  };
  Area a;
  a.x = wx((col1 - 1) * 8);
  a.y = wy((row1 - 1) * cellHeight);
  a.w = std::max(1, wx(col2 * 8) - a.x);
  a.h = std::max(1, wy(row2 * cellHeight) - a.y);
  return a;
}

struct Reader {
  const pc::host::XDesktop& desktop;
  unsigned long win;
  Area area;
  double readSeconds = 0;
  long reads = 0;
  std::vector<char> grab() {
    const auto t0 = Clock::now();
    std::vector<char> bytes = desktop.grab(win, area);
    readSeconds += since(t0);
    ++reads;
    return bytes;
  }
  // Reads until the picture has stayed the same for `quiet` seconds (at most `limit`).
  std::vector<char> settled(double quiet, double limit) {
    std::vector<char> last = grab();
    auto stableSince = Clock::now();
    const auto start = Clock::now();
    while (since(stableSince) < quiet && since(start) < limit) {
      sleepSeconds(0.005);
      std::vector<char> now = grab();
      if (now != last) {
        last = std::move(now);
        stableSince = Clock::now();
      }
    }
    return last;
  }
};

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const auto i = static_cast<std::size_t>(at);
  const double f = at - static_cast<double>(i);
  return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

struct Key {
  const char* name;  // the X key name
  bool timed;        // false: a key that only brings the screen back for the next timed one
};

// Runs zantrell with `tail`, presses `keys` in turn, and reports the latencies of the timed
// keys.
void measure(benchmark::State& state, const char* tail, std::vector<Key> keys, int width,
             int height, int cellHeight, int row1, int row2, int col1, int col2) {
  const fs::path program = programPath("zantrell");
  if (!fs::exists(program)) {
    state.SkipWithError(("no program at " + program.string()).c_str());
    return;
  }
  XServer x;
  std::string why;
  if (!x.start(why)) {
    state.SkipWithError(why.c_str());
    return;
  }
  if (!x.desktop->hasXTest()) {
    state.SkipWithError("the X server has no XTest extension");
    return;
  }
  const fs::path dir = fs::temp_directory_path();
  std::vector<std::string> args = {program.string(), "--display", "window"};
  if (tail) args.emplace_back(tail);
  const pid_t pid = spawn(args, {"DISPLAY=" + x.name, "SDL_AUDIODRIVER=dummy"}, dir);
  unsigned long win = 0;
  for (int i = 0; i < 500 && !win; ++i) {
    sleepSeconds(0.02);
    win = x.desktop->windowOfProcess(pid);
  }
  if (!win) {
    stop(pid);
    state.SkipWithError("the program's window did not appear");
    return;
  }
  sleepSeconds(2.0);  // the title screen and the start of the view
  const Area wa = x.desktop->geometry(win);
  x.desktop->focus(win);
  Reader reader{*x.desktop, win,
                cellsInWindow(wa.w, wa.h, width, height, cellHeight, row1, row2, col1, col2)};
  std::mt19937 rng(11);
  std::vector<double> ms;
  int missed = 0;
  const int total = keysPerCase();
  for (auto _ : state) {
    for (std::size_t k = 0;
         ms.size() + static_cast<std::size_t>(missed) < static_cast<std::size_t>(total); ++k) {
      const Key& key = keys[k % keys.size()];
      const std::vector<char> before = reader.settled(0.15, 2.0);
      // Keys come at any moment of a frame or of the program's own steps.
      sleepSeconds(std::uniform_real_distribution<double>(0, 0.1)(rng));
      const auto t0 = Clock::now();
      x.desktop->pressKey(key.name);
      bool changed = false;
      while (since(t0) < 1.0 && !(changed = reader.grab() != before)) {
      }
      if (!key.timed) continue;
      if (!changed) {
        ++missed;
        continue;
      }
      ms.push_back(since(t0) * 1000);
    }
    if (ms.empty()) {
      state.SkipWithError("no key changed the picture");
      break;
    }
    state.SetIterationTime(quantile(ms, 0.5) / 1000);
  }
  stop(pid);
  if (ms.empty()) return;
  state.counters["median_ms"] = quantile(ms, 0.5);
  state.counters["p90_ms"] = quantile(ms, 0.9);
  state.counters["worst_ms"] = *std::max_element(ms.begin(), ms.end());
  double sum = 0;
  for (double m : ms) sum += m;
  state.counters["mean_ms"] = sum / static_cast<double>(ms.size());
  state.counters["keys"] = static_cast<double>(ms.size());
  state.counters["missed"] = missed;
  state.counters["read_ms"] = reader.readSeconds * 1000 / static_cast<double>(reader.reads);
}

// The menu (80 x 25 text, 16-line cells): rows 5-8 show the menu's entries or the notice. B is
// timed at the menu; Space leaves the notice.
void BM_KeyToPictureMenu(benchmark::State& state) {
  measure(state, nullptr, {{"b", true}, {"space", false}}, 640, 400, 16, 5, 8, 1, 80);
}
// The real-space view (mode 12, 30 rows): the amplitude line of row 24, columns 59-70.
void BM_KeyToPictureRunningView(benchmark::State& state) {
  measure(state, "A", {{"a", true}}, 640, 480, 16, 24, 24, 59, 70);
}

BENCHMARK(BM_KeyToPictureMenu)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyToPictureRunningView)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

#else

namespace {
void BM_KeyToPicture(benchmark::State& state) {
  state.SkipWithError(
      "built without the window host or without XTest (apt-get install libxtst-dev)");
  for (auto _ : state) {
  }
}
BENCHMARK(BM_KeyToPicture);
}  // namespace

#endif
