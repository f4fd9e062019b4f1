// SPDX-License-Identifier: MIT
// The launcher: reading a document of the largest size the buffers hold, and paging through
// it on the headless host (each page drawn on the hidden text page, then shown).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "launcher/document.h"
#include "launcher/launcher.h"
#include "platform/host/cli.h"
#include "platform/host/headless/headless_host.h"
#include "platform/pc.h"

namespace {

std::string largeDocument() {
  std::string s;
  for (int i = 1; i <= launcher::kMaxDocumentLines; ++i)
    s += "Line " + std::to_string(i) + std::string(66, '.') + "\r\n";
  return s;
}

void BM_ReadLargestDocument(benchmark::State& state) {
  const std::string bytes = largeDocument();
  for (auto _ : state) {
    auto doc = launcher::parseDocument(bytes);
    benchmark::DoNotOptimize(doc.lines.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadLargestDocument)->Unit(benchmark::kMillisecond);

// F1 on the start screen, then PgDn every 0.1 virtual seconds through all 228 pages.
void BM_PageThroughLargestReadme(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "brakemoor-launcher-bench";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "README.TXT", std::ios::binary) << largeDocument();
  std::ostringstream script;
  script << "0.1 key F1\n";
  const int pages = launcher::kMaxDocumentLines / 22 + 1;
  for (int i = 0; i < pages; ++i) script << 0.2 + 0.1 * i << " key PgDn\n";
  script << 0.3 + 0.1 * pages << " key Esc\n" << 0.4 + 0.1 * pages << " key Esc\n";
  for (auto _ : state) {
    pc::headless::HeadlessOptions options;
    std::istringstream in(script.str());
    options.events = pc::headless::parseEvents(in, "bench");
    pc::headless::HeadlessHost host(std::move(options));
    pc::PcOptions pcOptions;
    pcOptions.currentDirectory = dir;
    std::ostringstream err;
    const int code =
        pc::host::runOnHost(host, pcOptions, {"launcher", "1", "", ""}, launcher::runLauncher, err);
    benchmark::DoNotOptimize(code);
  }
  state.counters["pages"] = pages;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PageThroughLargestReadme)->Unit(benchmark::kMillisecond);

}  // namespace
