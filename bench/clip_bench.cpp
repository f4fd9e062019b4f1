// SPDX-License-Identifier: MIT
// What a recorded clip costs: ten seconds of zantrell's real-space view on the headless host,
// without and with --record (GifClip: the 4:3 picture of each changed screen, its changed
// rectangle, giflib's encoding). The difference of the two is the recording's processor time
// for a 10 s clip; the file's size is the counter "bytes".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

#include "platform/host/cli.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/run.h"
#include "programs/tables.h"

namespace {

void BM_RealSpaceViewTenSeconds(benchmark::State& state) {
  const bool record = state.range(0) != 0;
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("clip_bench_" + std::to_string(::getpid()) + ".gif");
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    pc::headless::HeadlessOptions options;
    options.untilSeconds = 10;
    if (record) options.recordFile = file;
    pc::headless::HeadlessHost host(std::move(options));
    pc::PcOptions pcOptions;
    pcOptions.commandTail = "A";  // the pendulum, in its real-space view
    std::ostringstream err;
    const int code = pc::host::runOnHost(host, pcOptions, {"zantrell", "2.0", "", ""},
                                         programs::zantrellMain, err);
    host.finish();
    benchmark::DoNotOptimize(code);
  }
  std::error_code ec;
  if (record) bytes = std::filesystem::file_size(file, ec);
  std::filesystem::remove(file, ec);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RealSpaceViewTenSeconds)
    ->ArgName("record")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
