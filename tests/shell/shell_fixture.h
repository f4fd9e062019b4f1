// SPDX-License-Identifier: MIT
#pragma once
// Fixtures of the shell's tests: a probe in place of a program's demonstration, which reads
// keys through the script hook and records them (until X or Esc), and a PC of the test's own
// on the headless host for calling shell services directly.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/pc.h"
#include "shell/script.h"
#include "shell/shell.h"
#include "tests/support/headless_run.h"

namespace shelltest {

struct Probe {
  struct Key {
    double seconds;  // host seconds since the start of the run
    std::string key;
  };
  int starts = 0;
  std::vector<double> startTimes;  // host seconds
  std::vector<Key> keys;
  std::vector<support::Screen> screensAtStart;
  // Runs at every start before the key loop (may throw to test the handlers).
  std::function<void(shell::Shell&)> onStart;

  std::string keyString() const {
    std::string s;
    for (const auto& k : keys)
      s += k.key.size() == 1 && k.key[0] == 27 ? std::string("<Esc>") : k.key;
    return s;
  }
};

// `base` with its implemented item replaced by the probe.
inline shell::ProgramTables withProbe(shell::ProgramTables base, std::shared_ptr<Probe> probe) {
  base.runImplementedItem = [probe](shell::Shell& sh) {
    ++probe->starts;
    probe->startTimes.push_back(sh.pc.hostNow());
    probe->screensAtStart.push_back(support::capture(sh.pc));
    if (probe->onStart) probe->onStart(sh);
    for (;;) {
      const std::string k = shell::scriptHook(sh, sh.pc.inkey());
      if (k.empty()) continue;
      probe->keys.push_back({sh.pc.hostNow(), k});
      if (k == "X" || k == pc::escKey()) return;
    }
  };
  return base;
}

// The program run of `tables` as a ProgramMain (tables are kept alive by the closure).
inline pc::host::ProgramMain mainOf(shell::ProgramTables tables) {
  auto kept = std::make_shared<shell::ProgramTables>(std::move(tables));
  return [kept](pc::Pc& pc) {
    const int code = shell::runShell(pc, *kept);
    if (code != 0) pc.exit(code);
  };
}

// A PC on the headless host, owned by the test.
struct DirectPc {
  explicit DirectPc(pc::PcOptions options = defaultOptions(),
                    pc::headless::HeadlessOptions hostOptions = {})
      : host(std::move(hostOptions)), pc(host, std::move(options)) {}
  static pc::PcOptions defaultOptions() {
    pc::PcOptions o;
    o.currentDirectory = std::filesystem::temp_directory_path();
    return o;
  }
  pc::headless::HeadlessHost host;
  pc::Pc pc;
};

}  // namespace shelltest
