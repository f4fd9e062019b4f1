// SPDX-License-Identifier: MIT
#include <algorithm>
#include <string>

#include "platform/numbers.h"
#include "series/graph_of_data.h"
#include "shell/explanation.h"

namespace series {

namespace {
int rounded(double x) { return static_cast<int>(pc::roundHalfEven(x)); }
int rounded(float x) { return rounded(static_cast<double>(x)); }
}  // namespace

// ---- pure rules -----------------------------------------------------------------------------

int stepInitialPoint(int initial, int final, int count, int direction) {
  // With count 1000 a step is 62.5: going up from 1 gives 63.5, rounded to 64; going down gives
  // -61.5, which wraps to F - 1.
  int next = rounded(static_cast<float>(count * direction) / 16.0f + static_cast<float>(initial));
  if (next < 1) next = final - 1;
  if (next >= final) next = 1;
  return next;
}

int stepFinalPoint(int initial, int final, int count, int direction) {
  // Wraps only from exactly count. With count 1000, going up from 960 first stops at 1000 through
  // the limit below; the next step up gives I + 1.
  if (direction > 0 && final == count) return initial + 1;
  int next = rounded(static_cast<float>(count * direction) / 16.0f + static_cast<float>(final));
  if (next <= initial) next = count;
  if (next > count) next = count;
  return next;
}

std::optional<int> toneFrequency(float value, float lo, float hi) {
  if (lo == hi) return std::nullopt;
  // lo gives 100 and the middle of the range 1700. From about 0.969 of the range upward the result
  // reaches 3201 or more and there is no tone.
  const float f = 100.0f + 3200.0f * (value - lo) / (hi - lo);
  if (f > 99.0f && f < 3201.0f) return rounded(f);
  return std::nullopt;
}

TitlePlacement placeTitle(std::string_view title, std::string_view fileName, int horizontalPixels,
                          double rowScale) {
  TitlePlacement p;
  const int length = static_cast<int>(title.size());
  // On a narrow screen a title of 24 characters shifts by 1: it starts in column 3 and ends in
  // column 26, the last one blanked.
  int shift = horizontalPixels < 640 && length > 23 ? length - 23 : 0;
  shift = std::min(shift, 2);
  p.row = rounded(4 * rowScale);
  p.blanks = horizontalPixels <= 320 ? 25 : 51;
  p.titleColumn = 4 - shift;
  const int limit = (horizontalPixels == 320 ? 27 : 53) + shift;
  const auto nameLength = static_cast<long long>(fileName.size());
  // The name ends in column limit - 1. The 5 keeps at least two free columns after the title: at
  // 640 pixels a 13-character title ends in column 16, and the longest name that fits, 34
  // characters, starts in column 19.
  if (nameLength + length + 5 < limit) p.nameColumn = limit - static_cast<int>(nameLength);
  return p;
}

std::string graphExplanationText() {
  return shell::explanationSection({
      "",
      "   Graph of Data",
      "",
      "        This program has three views.  In view 1, X(t) is plotted as a",
      "   function of t.  In view 2, the value of X(t) is plotted on the vertical",
      "   axis as a function of X(t-1) on the horizontal axis.  View 3 shows a",
      "   perspective drawing in which X(t) is plotted along one axis, X(t-1)",
      "   along the second and X(t-2) along the third.  These plots illustrate",
      "   how a multidimensional phase-space can be constructed from a single",
      "   time series without the necessity of taking derivatives of the data.",
      "",
      "        View 1 is mainly to confirm that the data record was read properly",
      "   by the program.  The box in the lower right-hand corner gives the",
      "   number of data points read.  Press I or F to begin or end the plot at",
      "   various times to examine in more detail a portion of the data record.",
      "",
      "        A periodic system will exhibit a closed loop, and a simple chaotic",
      "   system like the logistic equation will produce a plot with discernible",
      "   structure in views 2 and 3.  More complicated cases will fill two- and",
      "   three-dimensional regions, respectively, with no discernible structure.",
      "   A fuzzy loop means the system is nearly periodic on a long time scale.",
      "",
      "        A frequency-modulated sound feature is included mostly for",
      "   amusement, although in some cases, structure in the data may reveal",
      "   itself to the ear more easily than to the eye.",
  });
}

}  // namespace series
