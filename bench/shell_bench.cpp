// SPDX-License-Identifier: MIT
// The kiosk: zantrell and mirbolt in repeat mode on the headless host. Each iteration runs one
// hour of virtual time; the counter virtual_per_real is how many seconds of virtual time pass
// per second of real time (a whole day at 60 demonstration passes per second must stay well
// under two minutes). Also the idle menu, which waits through the clock's poll points.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "platform/errors.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/run.h"
#include "platform/pc.h"
#include "programs/tables.h"

namespace {

double runFor(const pc::host::ProgramMain& main, const std::string& tail, double seconds) {
  pc::headless::HeadlessOptions hostOptions;
  hostOptions.untilSeconds = seconds;
  pc::headless::HeadlessHost host(hostOptions);
  pc::PcOptions options;
  options.commandTail = tail;
  options.currentDirectory = std::filesystem::temp_directory_path();
  pc::Pc machine(host, options);
  try {
    main(machine);
  } catch (const pc::Halt&) {
  }
  return host.now();
}

void kiosk(benchmark::State& state, const pc::host::ProgramMain& main, const std::string& tail) {
  double virtualSeconds = 0;
  double realSeconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    virtualSeconds += runFor(main, tail, static_cast<double>(state.range(0)));
    realSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["virtual_per_real"] = virtualSeconds / realSeconds;
  state.counters["day_real_seconds"] = 86400 / (virtualSeconds / realSeconds);
}

void BM_ZantrellKiosk(benchmark::State& state) { kiosk(state, programs::zantrellMain, "R"); }
BENCHMARK(BM_ZantrellKiosk)->Arg(3600)->Unit(benchmark::kMillisecond);

void BM_MirboltKiosk(benchmark::State& state) { kiosk(state, programs::mirboltMain, ",R"); }
BENCHMARK(BM_MirboltKiosk)->Arg(3600)->Unit(benchmark::kMillisecond);

// The menu alone, waiting for a key that never comes.
void BM_IdleMenu(benchmark::State& state) { kiosk(state, programs::zantrellMain, ""); }
BENCHMARK(BM_IdleMenu)->Arg(3600)->Unit(benchmark::kMillisecond);

}  // namespace
