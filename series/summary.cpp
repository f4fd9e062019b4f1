#include "series/summary.h"

#include <cmath>
#include <cstdlib>

#include "platform/keys.h"
#include "platform/numbers.h"
#include "series/time_series.h"
#include "shell/shell.h"

namespace series {

namespace {

struct SummaryLine {
  const char* label;
  int zoneAdvances;
};
constexpr SummaryLine kLines[] = {{"Number of data points", 1},
                                  {"Minimum value", 2},
                                  {"Average value", 2},
                                  {"Maximum value", 2}};

}  // namespace

int barKeyAt(int column, int row) {
  if (row != 24 && row != 25) return 0;
  if (column >= 4 && column <= 14) return pc::key::esc;
  if (column >= 18 && column <= 27) return pc::key::f1;
  if (column >= 31 && column <= 39) return pc::key::f2;
  if (column >= 43 && column <= 51) return pc::key::f3;
  if (column >= 55 && column <= 64) return pc::key::f4;
  if (column >= 68 && column <= 77) return pc::key::f5;
  return 0;
}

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
  pc::Pc& pc = shell.pc;
  const bool mouse = shell.state.mousePresent;
  if (mouse) pc.mouseShow();
  int code = 0;
  while (code != pc::key::esc && code != pc::key::f4) {
    code = 0;
    std::string key;
    if (mouse) {
      if (pc.mousePresses(0).count > 0) {
        const pc::MouseState m = pc.mousePosition();
        code = barKeyAt(static_cast<int>(pc::roundHalfEven(m.x / 8.0 + 1)),
                        static_cast<int>(pc::roundHalfEven(m.y / 8.0 + 1)));
        if (code != 0) continue;
      }
      if (pc.mousePresses(1).count > 0) {
        code = pc::key::esc;
        continue;
      }
    }
    key = shell::scriptHook(shell, pc.inkey());
    if (key.empty()) continue;
    if (key.size() == 2) {
      const int scan = static_cast<unsigned char>(key[1]);
      code = scan == 0 ? pc::key::esc : scan;  // Ctrl+Break (code 0) counts as Esc
    } else if (key[0] == '\r') {
      const int column = mouse ? static_cast<int>(pc::roundHalfEven(pc.mousePosition().x / 8.0 + 1))
                               : shell.state.highlightColumn;
      const int row = mouse ? static_cast<int>(pc::roundHalfEven(pc.mousePosition().y / 8.0 + 1))
                            : shell.state.highlightRow;
      code = barKeyAt(column, row);
    } else {
      code = static_cast<unsigned char>(key[0]);
    }
  }
  if (mouse) pc.mouseHide();
}

}  // namespace series
