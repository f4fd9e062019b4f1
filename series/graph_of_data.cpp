#include "series/graph_of_data.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/numbers.h"
#include "series/time_series.h"
#include "shell/command_bar.h"
#include "shell/plot_frame.h"
#include "shell/shell.h"

namespace series {

namespace {

constexpr std::uint16_t kDotted = 0x4444;
constexpr float kLimit = 32000.0f;

int rounded(double x) { return static_cast<int>(pc::roundHalfEven(x)); }
int rounded(float x) { return rounded(static_cast<double>(x)); }

// Text on the screen without scrolling it: on the bottom row the text is cut at the row's end
// and its last cell written in place (printing into the last cell would scroll the picture).
void printInPlace(pc::Video& v, int row, int column, std::string_view text) {
  const int rows = v.info().rows, columns = v.info().columns;
  row = std::clamp(row, 1, rows);
  column = std::clamp(column, 1, columns);
  if (row < rows || column + static_cast<int>(text.size()) - 1 < columns) {
    v.printAt(row, column, text);
    return;
  }
  text = text.substr(0, static_cast<std::size_t>(columns - column + 1));
  if (text.size() > 1) v.printAt(row, column, text.substr(0, text.size() - 1));
  v.putCell(row, columns, static_cast<std::uint8_t>(text.back()));
}

// Text on a row of the 25-row layout (scaled by rowScale, as every text of the plot frame).
void printAtLayoutRow(shell::Shell& shell, int row, int column, std::string_view text) {
  printInPlace(shell.pc.video(), shell::scaledRow(shell.state, row), column, text);
}

}  // namespace

// ---- the running program --------------------------------------------------------------------

GraphOfData::GraphOfData(shell::Shell& shell, const TimeSeries& series)
    : shell_(shell), series_(series) {}

float GraphOfData::valueAt(int index) const {
  if (index < 0 || index >= static_cast<int>(series_.values.size())) return 0.0f;
  return series_.values[index];
}

GraphOfData::~GraphOfData() {
  // The shell's hooks refer to this object: they go with it, however the visit ended.
  if (hooksSet_) shell::endDemoScreen(shell_);
}

bool GraphOfData::begin() {
  shell::ShellState& s = shell_.state;
  s.tracking = true;
  s.currentView = 0;
  s.lastView = 2;
  state.initialPoint = 1;
  state.finalPoint = series_.count;
  s.commandKeys = kGraphCommandKeys;
  s.commandLabels.assign(s.commandKeys.size(), "");
  s.commandLabels[10] = "I: Initial";
  s.commandLabels[11] = "F: Final";
  s.lastKey.clear();
  shell_.initView = [this] { initGraphView(); };
  shell_.parameterKey = [this] {
    const std::string& key = shell_.state.lastKey;
    if (key.size() == 1) graphKey(key[0], shell_.state.parameterDirection);
  };
  hooksSet_ = true;
  shell::startDemoScreen(shell_);
  return s.screenMode != 0;
}

void GraphOfData::run() {
  if (!begin()) return;
  shell::ShellState& s = shell_.state;
  shell::toggleHighlight(shell_);
  for (;;) {
    shell::pollCommands(shell_);
    if (s.exitRequested) break;
    if (!s.paused) plotBatch();
    // With sound on the tones pace the plotting; otherwise the machine's speed does.
    if (!s.soundOn || s.paused) shell_.pc.paceFrame(!s.paused);
  }
}

// The plot frame of the demonstration screen with this program's differences: no anaglyph
// colours or depth values; when not zoomed, old vertical-axis labels are removed and the line
// down the screen's left edge is drawn right after the rectangle is known.
void GraphOfData::setupGraphFrame() {
  pc::Video& v = shell_.pc.video();
  shell::ShellState& s = shell_.state;
  if (s.screenMode == 0 || v.info().text) return;
  const std::uint32_t records = state.frame.recordCount;
  GraphFrame& f = state.frame;
  f = shell::plotFrameEdges(s.horizontalPixels, s.verticalPixels, s.zoomed);
  f.recordCount = records;
  if (s.zoomed) v.cls();

  const int columns = v.info().columns;
  const int rows = v.info().rows;
  if (!s.zoomed) {
    const int lastRow = std::min(rows, rounded(24 * s.rowScale));
    for (int row = rounded(5 * s.rowScale); row <= lastRow; ++row) {
      if (v.charAt(row, 2) != ' ' || v.charAt(row, 3) != ' ') v.printAt(row, 1, "      ");
    }
    v.line(0, 10, 0, 465, s.axisColour);
  }
  printAtLayoutRow(shell_, 24, 2, std::string(s.horizontalPixels > 320 ? 51 : 25, ' '));
  v.line(f.left, f.top, f.right, f.bottom, 0, pc::LineKind::filledBox);
  const int lowerEdge = s.verticalPixels < 300 ? f.bottom + 2 : f.bottom + 1;
  v.line(f.left - 1, f.top - 1, f.right + 2, lowerEdge, s.axisColour, pc::LineKind::box);

  const int c = s.commandColumn;
  if (!s.zoomed) {
    const auto viewEntry = s.commandKeys.find('V');
    if (viewEntry != std::string::npos) {
      const int row = shell::commandEntryRow(s, static_cast<int>(viewEntry));
      if (row >= 1 && row <= rows && c + 4 <= columns)
        v.printAt(row, c + 4, pc::formatNumber(s.currentView + 1));
    }
  }
  if (!s.dataFileName.empty()) {
    printAtLayoutRow(shell_, 25, c - 3, std::string(10, ' '));
    s.recording = true;
    if (s.dataFileNumber != 0) shell_.pc.dos().close(s.dataFileNumber);
    s.dataFileNumber = 0;
    f.recordCount = 0;
    try {
      s.dataFileNumber = shell_.pc.dos().create(s.dataFileName);
    } catch (const pc::DosError&) {
      // Recording stays marked active, so the first record write reports the failure again
      // and stops it.
      printAtLayoutRow(shell_, 25, c - 3, "Disk error");
    }
  }
}

void GraphOfData::printGraphTitle(std::string_view title) {
  shell::ShellState& s = shell_.state;
  if (s.zoomed) return;
  pc::Video& v = shell_.pc.video();
  const TitlePlacement p =
      placeTitle(title, series_.seriesFileName, s.horizontalPixels, s.rowScale);
  v.printAt(p.row, p.blanksColumn, std::string(p.blanks, ' '));
  v.printAt(p.row, p.titleColumn, title);
  if (p.nameColumn) v.printAt(p.row, *p.nameColumn, series_.seriesFileName);
}

// The vertical-axis label of the demonstration screen, without the four blanks it would
// print first (the frame set-up has already removed old labels).
void GraphOfData::labelYAxis(int y, std::string text) {
  pc::Video& v = shell_.pc.video();
  shell::ShellState& s = shell_.state;
  const GraphFrame& f = state.frame;
  text = shell::trimLabel(text);
  const int length = static_cast<int>(text.size());
  const int row = std::min(rounded(y / 20.0 + 1), 25);
  const int column = length == 1 ? 2 : std::max(1, 4 - length);
  const int lowerEdge = s.verticalPixels < 300 ? f.bottom + 2 : f.bottom + 1;
  v.line(f.left - 1, f.top - 1, f.left - 1, f.bottom + 1, s.axisColour);
  v.line(f.left - 1, f.top - 1, f.left + 100, f.top - 1, s.axisColour);
  v.line(f.left - 1, lowerEdge, f.right + 1, lowerEdge, s.axisColour);
  printAtLayoutRow(shell_, row, column, shell::labelForm(text));
  if (!s.zoomed) v.line(0, 10, 0, 465, s.axisColour);
}

// The horizontal-axis label of the demonstration screen; one that ends in the last cell of
// the bottom row (the right label of a zoomed view) is written without scrolling the screen.
void GraphOfData::labelXAxis(int x, std::string text) {
  const GraphFrame& f = state.frame;
  text = shell::trimLabel(text);
  const int row = rounded(f.bottom / 20.0 + 2);
  const int column = shell::xLabelColumn(text, x, f.right, shell_.state.horizontalPixels);
  printAtLayoutRow(shell_, row, column, shell::labelForm(text));
}

void GraphOfData::labelAxes(const std::string& yTop, const std::string& yMiddle,
                            const std::string& yBottom, const std::string& xLeft,
                            const std::string& xMiddle, const std::string& xRight) {
  const GraphFrame& f = state.frame;
  labelYAxis(f.top, yTop);
  labelYAxis(f.cy, yMiddle);
  labelYAxis(f.bottom, yBottom);
  labelXAxis(f.left, xLeft);
  labelXAxis(f.cx, xMiddle);
  labelXAxis(f.right, xRight);
}

void GraphOfData::initGraphView() {
  pc::Video& v = shell_.pc.video();
  shell::ShellState& s = shell_.state;
  if (v.info().text) return;
  setupGraphFrame();
  const GraphFrame& f = state.frame;
  const int c = s.commandColumn;
  if (!s.zoomed) {
    v.printAt(rounded(20 * s.rowScale), c - 3, "I =" + pc::formatNumber(state.initialPoint));
    v.printAt(rounded(21 * s.rowScale), c - 3, "F =" + pc::formatNumber(state.finalPoint));
  }
  const int view = std::clamp(s.currentView, 0, 2);
  printGraphTitle(kGraphTitles[view]);
  state.index = state.initialPoint - 1;

  const float lo = series_.axisLow, hi = series_.axisHigh;
  if (lo != hi) {
    state.zeroX = rounded(static_cast<float>(f.left) - lo * f.W / (hi - lo));
    state.zeroY = rounded(static_cast<float>(f.bottom) + lo * f.H / (hi - lo));
  }
  const int axis = s.axisColour;
  if (view == 0) {
    labelAxes(series_.axisHighText, "X", series_.axisLowText,
              pc::strNumber(static_cast<long long>(state.initialPoint)), " time ",
              pc::strNumber(static_cast<long long>(state.finalPoint)));
    if (f.top <= state.zeroY && state.zeroY <= f.bottom)
      v.line(f.left, state.zeroY, f.right, state.zeroY, axis, pc::LineKind::line, kDotted);
  } else if (view == 1) {
    labelAxes(series_.axisHighText, "X(t)", series_.axisLowText, series_.axisLowText, "X(t-1)",
              series_.axisHighText);
    if (f.top <= state.zeroY && state.zeroY <= f.bottom)
      v.line(f.left, state.zeroY, f.right, state.zeroY, axis, pc::LineKind::line, kDotted);
    if (f.left <= state.zeroX && state.zeroX <= f.right)
      v.line(state.zeroX, f.top, state.zeroX, f.bottom, axis, pc::LineKind::line, kDotted);
    state.index += 1;
  } else {
    labelXAxis(f.left, "X(t-2)");
    labelXAxis(f.right, "X(t-1)");
    labelYAxis(f.top, "X(t)");
    state.zeroX = rounded(static_cast<float>(f.left) + f.W / 2.0f);
    state.zeroY = rounded(static_cast<float>(f.top) + f.H / 2.0f);
    v.line(state.zeroX, state.zeroY, f.right, state.zeroY, axis, pc::LineKind::line, kDotted);
    v.line(state.zeroX, state.zeroY, state.zeroX, f.top, axis, pc::LineKind::line, kDotted);
    const float endX =
        static_cast<float>(state.zeroX) - 0.707f * static_cast<float>(state.zeroX - f.left);
    const float endY =
        static_cast<float>(state.zeroY) + 0.707f * static_cast<float>(f.bottom - state.zeroY);
    v.line(state.zeroX, state.zeroY, endX, endY, axis, pc::LineKind::line, kDotted);
    state.index += 2;
  }
  state.batchSize = s.soundOn ? 1 : 10;
}

void GraphOfData::plotBatch() {
  pc::Pc& pc = shell_.pc;
  pc::Video& v = pc.video();
  shell::ShellState& s = shell_.state;
  const GraphFrame& f = state.frame;
  const float lo = series_.axisLow, hi = series_.axisHigh;
  const int view = std::clamp(s.currentView, 0, 2);
  const int I = state.initialPoint, F = state.finalPoint;
  GraphState& g = state;
  for (int n = 0; n < g.batchSize; ++n) {
    if (lo == hi) return;
    const int i = g.index;
    if (i > 0) g.prevOne = valueAt(i - 1);
    if (i > 1) g.prevTwo = valueAt(i - 2);
    const float x = valueAt(i);
    const float range = hi - lo;
    if (view == 0) {
      if (I < F) {
        const float q = static_cast<float>(i - I + 1) * f.W / static_cast<float>(F - I);
        if (std::fabs(q) < kLimit) g.px = rounded(q + static_cast<float>(f.left));
      }
      const float qy = (x - lo) * f.H / range;
      if (std::fabs(qy) < kLimit) g.py = rounded(static_cast<float>(f.bottom) - qy);
    } else if (view == 1) {
      const float qx = (g.prevOne - lo) * f.W / range;
      if (std::fabs(qx) < kLimit) g.px = rounded(static_cast<float>(f.left) + qx);
      const float qy = (x - lo) * f.H / range;
      if (std::fabs(qy) < kLimit) g.py = rounded(static_cast<float>(f.bottom) - qy);
    } else {
      const float qx = ((g.prevOne - 0.293f * lo) - 0.707f * g.prevTwo) * 0.5f * f.W / range;
      if (std::fabs(qx) < kLimit) g.px = rounded(static_cast<float>(g.zeroX) + qx);
      const float qy = ((x - 0.293f * lo) - 0.707f * g.prevTwo) * 0.5f * f.H / range;
      if (std::fabs(qy) < kLimit) g.py = rounded(static_cast<float>(g.zeroY) - qy);
    }

    if (i > I + view - 2 && g.py >= f.top) {
      if (s.tracking && i > I + view - 1) {
        v.line(g.lastX, g.lastY, g.px, g.py, s.foregroundColour);
      } else {
        v.pset(g.px, g.py, s.foregroundColour);
      }
      g.lastX = g.px;
      g.lastY = g.py;
    }
    if (s.recording) writeValueRecord(x);

    g.index = i + 1;
    if (g.index >= F) {
      g.index = I - 1;
      s.recording = false;  // a recording covers one pass
    }
    if (s.soundOn && g.index > 0) {
      if (const auto hz = toneFrequency(valueAt(g.index - 1), lo, hi)) pc.sound(*hz, 0.1);
      while (pc.soundQueueLength() > 0) {
      }
    }
  }
}

// One record per point: the value itself in the standard number form without blanks.
void GraphOfData::writeValueRecord(float value) {
  shell::ShellState& s = shell_.state;
  const int c = s.commandColumn;
  try {
    if (s.dataFileNumber == 0) throw pc::DosError(pc::err::badFileNumber);
    std::string line = pc::strNumber(value);
    if (!line.empty() && line[0] == ' ') line.erase(0, 1);
    shell_.pc.dos().write(s.dataFileNumber, line + "\r\n");
  } catch (const pc::DosError& e) {
    printAtLayoutRow(shell_, 25, c - 3, e.code() == pc::err::diskFull ? "Disk full" : "Disk error");
    s.recording = false;
    return;
  }
  state.frame.recordCount += 1;
  if (!s.zoomed)
    printAtLayoutRow(shell_, 25, c - 4,
                     pc::formatNumber(static_cast<long long>(state.frame.recordCount)) + "  ");
}

void GraphOfData::printTrackLabel() {
  shell::ShellState& s = shell_.state;
  const std::string label = s.tracking ? "T: Untrack" : "T: Track  ";
  const auto entry = s.commandKeys.find('T');
  if (entry != std::string::npos && entry < s.commandLabels.size()) s.commandLabels[entry] = label;
  if (!s.zoomed) shell_.pc.video().printAt(rounded(4 * s.rowScale + 6), s.commandColumn - 3, label);
}

void GraphOfData::graphKey(char key, int direction) {
  pc::Video& v = shell_.pc.video();
  shell::ShellState& s = shell_.state;
  const int count = series_.count;
  switch (key) {
    case 'T': {
      s.tracking = !s.tracking;
      printTrackLabel();
      v.pset(state.px, state.py, 0);
      state.lastX = state.px;
      state.lastY = state.py;
      const GraphFrame& f = state.frame;
      v.line(f.left, f.top, f.right, f.bottom, 0, pc::LineKind::filledBox);
      initGraphView();
      break;
    }
    case 'I':
      state.initialPoint = stepInitialPoint(state.initialPoint, state.finalPoint, count, direction);
      if (!s.zoomed)
        v.printAt(rounded(20 * s.rowScale), s.commandColumn,
                  pc::formatNumber(state.initialPoint) + "  ");
      initGraphView();
      break;
    case 'F':
      state.finalPoint = stepFinalPoint(state.initialPoint, state.finalPoint, count, direction);
      if (!s.zoomed)
        v.printAt(rounded(21 * s.rowScale), s.commandColumn,
                  pc::formatNumber(state.finalPoint) + "  ");
      initGraphView();
      break;
    default:
      break;
  }
}

void runGraphOfData(shell::Shell& shell) {
  GraphOfData graph(shell, seriesOf(shell));
  graph.run();
}

}  // namespace series
