// SPDX-License-Identifier: MIT
#include "series/summary.h"

#include <cstdlib>

#include "platform/keys.h"
#include "platform/numbers.h"
#include "series/time_series.h"
#include "shell/menu.h"
#include "shell/shell.h"

namespace series {

namespace {

struct SummaryLine {
  const char* label;
  int zoneAdvances;
};
constexpr SummaryLine kLines[] = {
    {"Number of data points", 1}, {"Minimum value", 2}, {"Average value", 2}, {"Maximum value", 2}};

}  // namespace

void showSummary(shell::Shell& shell) {
  pc::Pc& pc = shell.pc;
  pc::Video& v = pc.video();
  const TimeSeries& s = seriesOf(shell);
  if (shell.state.mousePresent) pc.mouseSetPosition(32, 192);
  v.setScreen(0);
  if (v.info().columns != 80) v.setWidth(80);
  v.color(15, std::abs(shell.state.backgroundColour) % 8);
  v.cls();

  v.print("Summary of Data from " + s.seriesFileName + ":");
  v.newline();
  v.newline();
  const std::string values[] = {pc::formatNumber(s.count), pc::formatNumber(s.minValue),
                                pc::formatNumber(s.meanValue), pc::formatNumber(s.maxValue)};
  for (int i = 0; i < 4; ++i) {
    // Each item on its own row even when a long file name has pushed the cursor further down.
    v.locate(3 + i, 1);
    v.print(kLines[i].label);
    for (int z = 0; z < kLines[i].zoneAdvances; ++z) v.nextPrintZone();
    v.print(values[i]);
  }
  v.printAt(25, 5, "Esc: Exit");
  waitForSummaryExit(shell);
}

void waitForSummaryExit(shell::Shell& shell) {
  shell::ShellState& s = shell.state;
  // The menu's key wait in its quiet form: no clock, no highlight.
  s.menuActive = false;
  do {
    shell::waitForMenuKey(shell);
  } while (s.chosenKey != pc::key::esc && s.functionKey != pc::key::f4);
  s.menuActive = true;
}

}  // namespace series
