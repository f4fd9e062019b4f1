// SPDX-License-Identifier: MIT
#include "series/graph_of_data.h"

#include <algorithm>
#include <cmath>

#include "platform/numbers.h"
#include "series/time_series.h"
#include "shell/command_bar.h"
#include "shell/plot_frame.h"
#include "shell/shell.h"

namespace series {

namespace {

// Draws a stored series as a plot that restarts after its last point, until the shell asks for
// exit. begin() installs two shell hooks that capture this object, and run() then alternates
// command polling with plotBatch(). initGraphView() sets the frame, zero lines and start index
// that plotBatch() reads, so it has to run before the first batch. A key changes the shared state
// in graphKey(), which redraws through initGraphView() and so restarts the pass.
constexpr std::uint16_t kDotted = 0x4444;
// An offset of this size or more is not converted to int: the coordinate keeps its previous value,
// which also happens for NaN.
constexpr float kLimit = 32000.0f;

int rounded(double x) { return static_cast<int>(pc::roundHalfEven(x)); }
int rounded(float x) { return rounded(static_cast<double>(x)); }

}  // namespace

// ---- the running program --------------------------------------------------------------------

GraphOfData::GraphOfData(shell::Shell& shell, const TimeSeries& series)
    : shell_(shell), series_(series) {}

// An index outside the stored values reads as 0, so a point past the data plots a zero instead of
// reading beyond the vector.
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
  // Nothing in run() draws the first view directly; it comes through this hook, which therefore
  // has to be set before startDemoScreen().
  shell_.initView = [this] { initGraphView(); };
  shell_.parameterKey = [this] {
    const std::string& key = shell_.state.lastKey;
    if (key.size() == 1) graphKey(key[0], shell_.state.parameterDirection);
  };
  // Set before the screen starts, so the destructor also ends the demo screen when begin() returns
  // false.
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
    // Tested right after polling, so no further batch is drawn once exit is requested.
    if (s.exitRequested) break;
    if (!s.paused) plotBatch();
    // With sound on the tones pace the plotting; otherwise the machine's speed does.
    if (!s.soundOn || s.paused) shell_.pc.pacer().pass(!s.paused);
  }
}

void GraphOfData::printGraphTitle(std::string_view title) {
  shell::ShellState& s = shell_.state;
  if (s.zoomed) return;
  pc::Video& v = shell_.pc.video();
  const TitlePlacement p =
      placeTitle(title, series_.seriesFileName, s.horizontalPixels, s.rowScale);
  // The blanks go first to wipe the previous view's title and file name; printed last they would
  // erase the new ones.
  v.printAt(p.row, p.blanksColumn, std::string(p.blanks, ' '));
  v.printAt(p.row, p.titleColumn, title);
  if (p.nameColumn) v.printAt(p.row, *p.nameColumn, series_.seriesFileName);
}

void GraphOfData::initGraphView() {
  pc::Video& v = shell_.pc.video();
  shell::ShellState& s = shell_.state;
  if (v.info().text) return;
  GraphFrame& f = state.frame;
  shell::setupPlotFrame(shell_, f);
  const int c = s.commandColumn;
  if (!s.zoomed) {
    // The three characters of "I =" start at c - 3, so the number begins in column c, where
    // graphKey() later overwrites it.
    v.printAt(rounded(20 * s.rowScale), c - 3, "I =" + pc::formatNumber(state.initialPoint));
    v.printAt(rounded(21 * s.rowScale), c - 3, "F =" + pc::formatNumber(state.finalPoint));
  }
  const int view = std::clamp(s.currentView, 0, 2);
  printGraphTitle(kGraphTitles[view]);
  // Points count from 1 and values from 0, so I = 1 starts at index 0.
  state.index = state.initialPoint - 1;

  const float lo = series_.axisLow, hi = series_.axisHigh;
  // Equal limits would divide by zero; zeroX and zeroY then keep their earlier values.
  if (lo != hi) {
    // With left 100, W 400 and data from -1 to 3, value 0 falls at 100 + 1 * 400 / 4 = 200.
    state.zeroX = rounded(static_cast<float>(f.left) - lo * f.W / (hi - lo));
    state.zeroY = rounded(static_cast<float>(f.bottom) + lo * f.H / (hi - lo));
  }
  const int axis = s.axisColour;
  if (view == 0) {
    shell::labelAxes(shell_, f, series_.axisHighText, "X", series_.axisLowText,
                     pc::strNumber(static_cast<long long>(state.initialPoint)), " time ",
                     pc::strNumber(static_cast<long long>(state.finalPoint)));
    // Zero may lie outside the data: a range of 2 to 5 puts zeroY below the frame, and no line is
    // drawn.
    if (f.top <= state.zeroY && state.zeroY <= f.bottom)
      v.line(f.left, state.zeroY, f.right, state.zeroY, axis, pc::LineKind::line, kDotted);
  } else if (view == 1) {
    shell::labelAxes(shell_, f, series_.axisHighText, "X(t)", series_.axisLowText,
                     series_.axisLowText, "X(t-1)", series_.axisHighText);
    if (f.top <= state.zeroY && state.zeroY <= f.bottom)
      v.line(f.left, state.zeroY, f.right, state.zeroY, axis, pc::LineKind::line, kDotted);
    if (f.left <= state.zeroX && state.zeroX <= f.right)
      v.line(state.zeroX, f.top, state.zeroX, f.bottom, axis, pc::LineKind::line, kDotted);
    // X(t-1) has to come from within the stretch too, so the first plotted value is the second
    // one.
    state.index += 1;
  } else {
    shell::labelXAxis(shell_, f, f.left, "X(t-2)");
    shell::labelXAxis(shell_, f, f.right, "X(t-1)");
    shell::labelYAxis(shell_, f, f.top, "X(t)");
    // This view replaces the data zero by the centre of the frame, from which its three axes
    // start.
    state.zeroX = rounded(static_cast<float>(f.left) + f.W / 2.0f);
    state.zeroY = rounded(static_cast<float>(f.top) + f.H / 2.0f);
    v.line(state.zeroX, state.zeroY, f.right, state.zeroY, axis, pc::LineKind::line, kDotted);
    v.line(state.zeroX, state.zeroY, state.zeroX, f.top, axis, pc::LineKind::line, kDotted);
    // The third axis goes 0.707 of the way towards the left and bottom edges: with zeroX 300 and
    // left 100, endX is 158.6.
    const float endX =
        static_cast<float>(state.zeroX) - 0.707f * static_cast<float>(state.zeroX - f.left);
    const float endY =
        static_cast<float>(state.zeroY) + 0.707f * static_cast<float>(f.bottom - state.zeroY);
    v.line(state.zeroX, state.zeroY, endX, endY, axis, pc::LineKind::line, kDotted);
    state.index += 2;
  }
  // plotBatch() waits out each tone, so a batch of one lets run() poll the keys between tones. The
  // size is chosen only here; a sound change affects it at the next view initialisation.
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
    // Both earlier values are read afresh from the series, so they are right after a restart at
    // any I; near index 0 they keep their old contents.
    if (i > 0) g.prevOne = valueAt(i - 1);
    if (i > 1) g.prevTwo = valueAt(i - 2);
    const float x = valueAt(i);
    const float range = hi - lo;
    if (view == 0) {
      // Guards the division by F - I. With I = 1 and F = 101, index 0 lands on the left edge and
      // index 100 on the right edge.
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
      // 0.293 + 0.707 = 1, so three values equal to lo give offset 0, the centre. X(t-1) = hi
      // alone reaches W / 2, the right edge; X(t-2) = hi alone gives -0.707 * W / 2, the end of
      // the drawn third axis.
      const float qx = ((g.prevOne - 0.293f * lo) - 0.707f * g.prevTwo) * 0.5f * f.W / range;
      if (std::fabs(qx) < kLimit) g.px = rounded(static_cast<float>(g.zeroX) + qx);
      const float qy = ((x - 0.293f * lo) - 0.707f * g.prevTwo) * 0.5f * f.H / range;
      if (std::fabs(qy) < kLimit) g.py = rounded(static_cast<float>(g.zeroY) - qy);
    }

    // Values without enough predecessors in the stretch are skipped, and the first drawn point is
    // a dot that starts a new track. With I = 1 in the third view, indices 0 and 1 are skipped, 2
    // is a dot and lines begin at 3. Points above the frame are also skipped and leave lastX and
    // lastY alone, so the next line bridges the gap.
    if (i > I + view - 2 && g.py >= f.top) {
      if (s.tracking && i > I + view - 1) {
        v.line(g.lastX, g.lastY, g.px, g.py, s.foregroundColour);
      } else {
        v.pset(g.px, g.py, s.foregroundColour);
      }
      g.lastX = g.px;
      g.lastY = g.py;
    }
    // Outside the drawing test, so values that put no point on the screen are recorded too.
    if (s.recording) writeValueRecord(x);

    g.index = i + 1;
    if (g.index >= F) {
      // Restarts at I - 1 in all views; the drawing test above skips the extra leading values.
      g.index = I - 1;
      s.recording = false;  // a recording covers one pass
    }
    if (s.soundOn && g.index > 0) {
      if (const auto hz = toneFrequency(valueAt(g.index - 1), lo, hi)) pc.sound(*hz, 0.1);
      // Waits until the queue is empty, which holds the plotting to the length of the tone.
      while (pc.soundQueueLength() > 0) {
      }
    }
  }
}

// One record per point: the value itself in the standard number form without blanks.
void GraphOfData::writeValueRecord(float value) {
  std::string line = pc::strNumber(value);
  if (!line.empty() && line[0] == ' ') line.erase(0, 1);
  shell::writeRecord(shell_, state.frame, line);
}

void GraphOfData::printTrackLabel() {
  shell::ShellState& s = shell_.state;
  // Both labels are ten characters long, so either one fully overwrites the other.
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
      // Cleared before initGraphView(), which would otherwise have its new axes wiped out by this
      // box.
      v.line(f.left, f.top, f.right, f.bottom, 0, pc::LineKind::filledBox);
      initGraphView();
      break;
    }
    case 'I':
    case 'F': {
      // The new point, then its number after "I =" or "F =" (rows 20 and 21).
      const bool initial = key == 'I';
      int& point = initial ? state.initialPoint : state.finalPoint;
      point = initial ? stepInitialPoint(state.initialPoint, state.finalPoint, count, direction)
                      : stepFinalPoint(state.initialPoint, state.finalPoint, count, direction);
      // The two trailing blanks wipe digits left over when the number gets shorter, as from 1000
      // to 937.
      if (!s.zoomed)
        v.printAt(rounded((initial ? 20 : 21) * s.rowScale), s.commandColumn,
                  pc::formatNumber(point) + "  ");
      initGraphView();
      break;
    }
    default:
      break;
  }
}

void runGraphOfData(shell::Shell& shell) {
  // A local object: its destructor takes the hooks out of the shell before this function returns.
  GraphOfData graph(shell, seriesOf(shell));
  graph.run();
}

}  // namespace series
