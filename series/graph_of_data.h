// SPDX-License-Identifier: MIT
#pragma once
// mirbolt's "Graph of Data": the series of the store drawn point by point, continuously, in
// three views (X(t) against t, against X(t-1), and a perspective drawing of the delay
// embedding X(t), X(t-1), X(t-2)), inside the shell's demonstration loop. The shell owns the
// screen, the command bar and the keys E, P, R, G, C, S, V, Z, X; this file supplies the view
// initialisation (the shell's initView hook), the batches of points, and the keys T, I and F
// (the parameterKey hook) and this program's own title routine; the plot frame and the axis
// labels are the shell's, in the style of this program (kGraphFrameStyle).
//
// All plot coordinates are world units of the 640 x 480 drawing space, y growing downward.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/plot_frame.h"

namespace series {

struct TimeSeries;

// The plot area of the current view (world units): the frame of the demonstration screen.
using GraphFrame = shell::PlotFrame;
// The graph removes the old vertical-axis labels when it sets up its frame.
inline constexpr shell::PlotStyle kGraphFrameStyle{.setUpClearsLabels = true};

struct GraphState {
  int initialPoint = 1;            // I: first plotted point, counted from 1
  int finalPoint = 1;              // F: end of the plotted stretch, counted from 1
  int index = 0;                   // i: the next value, counted from 0
  float prevOne = 0, prevTwo = 0;  // X(i - 1), X(i - 2)
  int px = 0, py = 0;              // the current point
  int lastX = 0, lastY = 0;        // the last point drawn
  int zeroX = 0, zeroY = 0;        // data value 0 on the axes; view 3: the centre of the axes
  int batchSize = 10;              // 10, or 1 with sound on
  // Its recordCount counts the records since the recording file was made.
  GraphFrame frame{.style = kGraphFrameStyle};
};

inline constexpr const char* kGraphCommandKeys = "EPRGCSTVZXIF";
inline constexpr const char* kGraphTitles[3] = {"X(t) versus t", "X(t) versus X(t-1)",
                                                "X(t) vs X(t-1) vs X(t-2)"};

// ---- pure rules -----------------------------------------------------------------------------

// I after the I key: round(count * direction / 16 + I); below 1 it wraps to F - 1, at or past
// F to 1.
int stepInitialPoint(int initial, int final, int count, int direction);
// F after the F key: going up from F = count wraps to I + 1; otherwise
// round(count * direction / 16 + F), then F <= I gives count and F > count gives count.
int stepFinalPoint(int initial, int final, int count, int direction);
// The tone of a value: f = 100 + 3200 (x - lo) / (hi - lo), sounded as round(f) Hz when
// 99 < f < 3201, nothing otherwise.
std::optional<int> toneFrequency(float value, float lo, float hi);

// Where the title routine puts the title and the data file name of a view.
struct TitlePlacement {
  int row = 4;
  int blanksColumn = 2;
  int blanks = 51;
  int titleColumn = 4;
  std::optional<int> nameColumn;  // nullopt when the name does not fit beside the title
};
TitlePlacement placeTitle(std::string_view title, std::string_view fileName, int horizontalPixels,
                          double rowScale);

// The explanation page's section ("   Graph of Data"), in the explanation viewer's form.
std::string graphExplanationText();

// ---- the running program --------------------------------------------------------------------

class GraphOfData {
 public:
  GraphOfData(shell::Shell& shell, const TimeSeries& series);
  ~GraphOfData();
  GraphOfData(const GraphOfData&) = delete;
  GraphOfData& operator=(const GraphOfData&) = delete;

  // The whole visit from the menu: declarations, the demonstration screen, the loop until X.
  void run();
  // The declarations and the demonstration screen (the first view drawn); false when the
  // display has no graphics mode (the message was shown).
  bool begin();

  // The shell's initView hook: plot frame, I and F lines, title, axes, restart of the pass.
  void initGraphView();
  // Draws batchSize points (nothing when lo = hi).
  void plotBatch();
  // The shell's parameterKey hook for T, I and F; direction is +1 or -1.
  void graphKey(char key, int direction);

  // This program's own title routine: the title, neither centred nor cut, and the data file
  // name beside it when it fits.
  void printGraphTitle(std::string_view title);

  GraphState state;

 private:
  float valueAt(int index) const;
  void writeValueRecord(float value);
  void printTrackLabel();

  shell::Shell& shell_;
  const TimeSeries& series_;
  bool hooksSet_ = false;
};

// Entry from the menu (item "Graph of Data").
void runGraphOfData(shell::Shell& shell);

}  // namespace series
