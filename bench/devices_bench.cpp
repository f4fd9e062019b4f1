// SPDX-License-Identifier: MIT
// The devices on the hot paths of the programs: the number form and pictures (every printed
// value), the keyboard ring, and the cost of a poll point when a host does nothing.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "platform/host_port.h"
#include "platform/keyboard.h"
#include "platform/numbers.h"
#include "platform/pc.h"

namespace {

void BM_FormatNumber(benchmark::State& state) {
  float x = 0.123456f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pc::formatNumber(x));
    x += 1.37f;
  }
}
BENCHMARK(BM_FormatNumber);

void BM_FormatUsing(benchmark::State& state) {
  double x = 0.05;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pc::formatUsing("##.##", x));
    benchmark::DoNotOptimize(pc::formatUsing("#^^^^", x * 1000));
    x += 0.05;
  }
}
BENCHMARK(BM_FormatUsing);

void BM_KeyboardPushPop(benchmark::State& state) {
  pc::Keyboard kb;
  for (auto _ : state) {
    pc::HostPort::push(kb, pc::keyForChar('a'));
    benchmark::DoNotOptimize(kb.pop());
  }
}
BENCHMARK(BM_KeyboardPushPop);

// A host that only counts time, so the poll point's own cost shows.
class NullHost : public pc::Host {
 public:
  double t = 0;
  double now() override { return t; }
  void poll(pc::Pc&) override { t += 1e-6; }
  void idle(pc::Pc&, double until) override { t = std::max(t, until); }
};

void BM_InkeyPollPoint(benchmark::State& state) {
  NullHost host;
  pc::PcOptions options;
  options.currentDirectory = ".";
  pc::Pc machine(host, options);
  for (auto _ : state) benchmark::DoNotOptimize(machine.inkey());
}
BENCHMARK(BM_InkeyPollPoint);

void BM_TimerPollPoint(benchmark::State& state) {
  NullHost host;
  pc::PcOptions options;
  options.currentDirectory = ".";
  pc::Pc machine(host, options);
  for (auto _ : state) benchmark::DoNotOptimize(machine.timer());
}
BENCHMARK(BM_TimerPollPoint);

}  // namespace
