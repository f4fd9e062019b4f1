// Processor time of zantrell while it waits at its menu and while it runs the real-space
// view of the pendulum (the command tail "A" opens it), on the window host and on the
// terminal host, against one busy core measured in the same run. The program runs as a
// child process for a few seconds; its time comes from /proc/PID/stat.
//
// The window host uses the display when DISPLAY is set, else SDL's dummy video driver; the
// terminal host runs on a pseudo-terminal whose output is read and thrown away.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kSettleSeconds = 2.0;
constexpr double kMeasureSeconds = 4.0;

std::filesystem::path zantrellPath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return self.parent_path().parent_path() / "programs" / "zantrell";
}

// User plus system time of a process, in seconds (all its threads).
double processorSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double threadSeconds() {
  rusage ru{};
  getrusage(RUSAGE_THREAD, &ru);
  return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
         static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double busyFraction(double seconds) {
  const double cpu0 = threadSeconds();
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  volatile unsigned long long spin = 0;
  while (std::chrono::steady_clock::now() < end) spin = spin + 1;
  return (threadSeconds() - cpu0) / seconds;
}

[[noreturn]] void execZantrell(const std::filesystem::path& program, const char* display,
                               const char* tail) {
  std::vector<std::string> args = {program.string(), "--display", display};
  if (tail) args.emplace_back(tail);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  if (chdir(dir.c_str()) != 0) _exit(127);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// Runs zantrell on a host, measures its processor time after it settled, then ends it.
void measureZantrell(benchmark::State& state, bool terminal, const char* tail) {
  const std::filesystem::path program = zantrellPath();
  if (!std::filesystem::exists(program)) {
    state.SkipWithError(("no program at " + program.string()).c_str());
    return;
  }
  const double busy = busyFraction(1.0);
  for (auto _ : state) {
    int master = -1;
    pid_t pid = -1;
    if (terminal) {
      winsize ws{};
      ws.ws_row = 30;
      ws.ws_col = 100;
      pid = forkpty(&master, nullptr, nullptr, &ws);
      if (pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        execZantrell(program, "terminal", tail);
      }
    } else {
      pid = fork();
      if (pid == 0) {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
          setenv("SDL_VIDEODRIVER", "dummy", 1);
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        execZantrell(program, "window", tail);
      }
    }
    if (pid < 0) {
      state.SkipWithError("cannot start the program");
      return;
    }
    std::atomic<bool> reading{true};
    std::thread drain;
    if (master >= 0) {
      drain = std::thread([master, &reading] {
        char buf[4096];
        while (reading && read(master, buf, sizeof buf) > 0) {
        }
      });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
    const double cpu0 = processorSeconds(pid);
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(kMeasureSeconds));
    const double cpu1 = processorSeconds(pid);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    int status = 0;
    const bool alive = waitpid(pid, &status, WNOHANG) == 0;
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    reading = false;
    if (master >= 0) close(master);
    if (drain.joinable()) drain.join();
    if (!alive || cpu0 < 0 || cpu1 < 0) {
      state.SkipWithError("the program ended early");
      return;
    }
    state.SetIterationTime(wall);
    const double used = (cpu1 - cpu0) / wall;
    state.counters["cpu_percent"] = used * 100;
    state.counters["of_busy_core_percent"] = busy > 0 ? used / busy * 100 : 0;
    state.counters["busy_core_percent"] = busy * 100;
  }
}

void BM_ZantrellMenuWindow(benchmark::State& state) { measureZantrell(state, false, nullptr); }
void BM_ZantrellRealSpaceWindow(benchmark::State& state) { measureZantrell(state, false, "A"); }
void BM_ZantrellMenuTerminal(benchmark::State& state) { measureZantrell(state, true, nullptr); }
void BM_ZantrellRealSpaceTerminal(benchmark::State& state) { measureZantrell(state, true, "A"); }

// The reference: one core kept busy for the same time.
void BM_BusyCore(benchmark::State& state) {
  for (auto _ : state) {
    const double f = busyFraction(kMeasureSeconds);
    state.SetIterationTime(kMeasureSeconds);
    state.counters["cpu_percent"] = f * 100;
  }
}

BENCHMARK(BM_BusyCore)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ZantrellMenuWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ZantrellRealSpaceWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ZantrellMenuTerminal)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ZantrellRealSpaceTerminal)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
