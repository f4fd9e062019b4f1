// SPDX-License-Identifier: MIT
// The headless host: how fast virtual time passes while a program waits or polls, and what a
// snapshot costs.
#include <benchmark/benchmark.h>

#include "platform/host/cli.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/headless/snapshot.h"
#include "platform/pc.h"

namespace {

int runHeadless(double untilSeconds, const pc::host::ProgramMain& main) {
  pc::headless::HeadlessOptions options;
  options.untilSeconds = untilSeconds;
  pc::headless::HeadlessHost host(std::move(options));
  std::ostringstream err;
  return pc::host::runOnHost(host, pc::PcOptions{}, {"bench", "1", "", ""}, main, err);
}

// A program waiting for a key that never comes, for one virtual minute.
void BM_WaitOneVirtualMinute(benchmark::State& state) {
  for (auto _ : state) {
    int code = runHeadless(60, [](pc::Pc& p) {
      for (;;) p.inkey();
    });
    benchmark::DoNotOptimize(code);
  }
}
BENCHMARK(BM_WaitOneVirtualMinute)->Unit(benchmark::kMillisecond);

// A demonstration loop that draws every pass at --speed max, for one virtual second.
void BM_DrawingLoopOneVirtualSecond(benchmark::State& state) {
  std::int64_t passes = 0;
  for (auto _ : state) {
    runHeadless(1, [&](pc::Pc& p) {
      p.video().setScreen(12);
      for (int i = 0;; ++i) {
        p.video().line(i % 640, 0, 639 - i % 640, 479, i % 16);
        p.inkey();
        ++passes;
      }
    });
  }
  state.counters["passes"] =
      benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DrawingLoopOneVirtualSecond)->Unit(benchmark::kMillisecond);

// The four snapshot files of a 640 x 480 picture, encoded in memory.
void BM_SnapshotMode12(benchmark::State& state) {
  pc::Video video(pc::Profile{});
  video.setScreen(12);
  for (int i = 0; i < 480; i += 3) video.line(0, i, 639, 479 - i, i % 16);
  video.printAt(1, 1, "Snapshot");
  for (auto _ : state) {
    auto png = pc::headless::snapshotPng(video);
    auto text = pc::headless::snapshotText(video);
    auto attr = pc::headless::snapshotAttributes(video);
    benchmark::DoNotOptimize(png.data());
    benchmark::DoNotOptimize(text.data());
    benchmark::DoNotOptimize(attr.data());
  }
}
BENCHMARK(BM_SnapshotMode12)->Unit(benchmark::kMillisecond);

}  // namespace
