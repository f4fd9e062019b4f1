// SPDX-License-Identifier: MIT
// Speed of the screen's hot paths: pixel and line drawing (the pendulum's views) and the
// conversion of visible rows that every host does per frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/host_port.h"
#include "platform/video.h"

namespace {

pc::Video logicalScreen(int mode) {
  pc::Video v(pc::Profile{});
  v.setScreen(mode);
  v.setWindowScreen(0, 0, 639, 479);
  return v;
}

void BM_PsetWindowed(benchmark::State& state) {
  pc::Video v = logicalScreen(12);
  double x = 0;
  for (auto _ : state) {
    v.pset(x, 240.5, 14);
    x = x >= 639 ? 0 : x + 0.37;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PsetWindowed);

void BM_ShortLines(benchmark::State& state) {
  pc::Video v = logicalScreen(12);
  int i = 0;
  for (auto _ : state) {
    const double x = 100 + (i * 7) % 300, y = 100 + (i * 13) % 250;
    v.line(x, y, x + 9, y + 4, i & 15);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShortLines);

void BM_LineFarOffScreen(benchmark::State& state) {
  pc::Video v = logicalScreen(12);
  for (auto _ : state) v.line(-1e9, 240, 1e9, 241, 3);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineFarOffScreen);

// A whole visible picture converted row by row (the host's work after a mode switch).
void BM_RenderScreen(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  pc::Video v(pc::Profile{});
  v.setScreen(mode);
  for (int r = 1; r <= v.info().rows; ++r) {
    v.locate(r, 1);
    v.print(
        std::string(static_cast<std::size_t>(v.info().columns - 1), static_cast<char>('A' + r)));
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(v.info().width));
  for (auto _ : state) {
    for (int y = 0; y < v.info().height; ++y) pc::HostPort::renderIndexRow(v, y, row.data());
    benchmark::DoNotOptimize(row.data());
  }
}
BENCHMARK(BM_RenderScreen)->Arg(0)->Arg(12)->Unit(benchmark::kMicrosecond);

}  // namespace
