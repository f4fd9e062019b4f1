// SPDX-License-Identifier: MIT
// Speed of mirbolt's graph of data on the headless host: the built-in series, the batches of
// points in each view on the 640 x 480 screen, and the whole demonstration loop (command poll
// and batch) without pacing, reported as points per second.
#include <benchmark/benchmark.h>

#include "platform/host/headless/headless_host.h"
#include "platform/pc.h"
#include "programs/tables.h"
#include "series/graph_of_data.h"
#include "series/time_series.h"
#include "shell/command_bar.h"
#include "shell/shell.h"

namespace {

// One mirbolt run on the headless host, standing in the graph of data's first view.
struct GraphBench {
  shell::ProgramTables tables = programs::mirboltTables();
  pc::headless::HeadlessHost host;
  pc::Pc pc;
  shell::Shell shell;
  series::GraphOfData graph;

  explicit GraphBench(int view) : pc(host, options()), shell(pc, tables), graph(shell, store()) {
    graph.begin();
    shell.state.currentView = view;
    graph.initGraphView();
  }
  static pc::PcOptions options() {
    pc::PcOptions o;
    o.passesPerSecond = 0;  // --speed max
    return o;
  }
  const series::TimeSeries& store() {
    shell.state.menuItems = tables.menuItems;
    shell.state.currentItem = 2;
    series::prepareSeries(shell, "");
    return series::seriesOf(shell);
  }
};

void BM_MakeLogisticSeries(benchmark::State& state) {
  for (auto _ : state) {
    series::TimeSeries s = series::makeSeriesStore(series::kMaxCapacity, "LOGMAP.DAT");
    benchmark::DoNotOptimize(s.values.data());
  }
  state.SetItemsProcessed(state.iterations() * series::kSampleLength);
}
BENCHMARK(BM_MakeLogisticSeries);

// plotBatch alone: 10 points a call, as the loop draws them with sound off.
void BM_PlotBatch(benchmark::State& state) {
  GraphBench b(static_cast<int>(state.range(0)));
  for (auto _ : state) b.graph.plotBatch();
  state.SetItemsProcessed(state.iterations() * b.graph.state.batchSize);
  state.SetLabel("view " + std::to_string(state.range(0) + 1));
}
BENCHMARK(BM_PlotBatch)->Arg(0)->Arg(1)->Arg(2);

// The demonstration loop's pass: the command poll, then a batch.
void BM_GraphLoopPass(benchmark::State& state) {
  GraphBench b(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    shell::pollCommands(b.shell);
    b.graph.plotBatch();
    b.pc.pacer().pass();
  }
  state.SetItemsProcessed(state.iterations() * b.graph.state.batchSize);
  state.SetLabel("view " + std::to_string(state.range(0) + 1));
}
BENCHMARK(BM_GraphLoopPass)->Arg(0)->Arg(2);

}  // namespace
