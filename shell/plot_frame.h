// SPDX-License-Identifier: MIT
#pragma once
// The drawing services under the views of the graphical demonstrations: the plot frame (where
// the plot lies for the screen mode and zoom state, and the anaglyph colours), the view title,
// the axis labels, the dotted grids, the anaglyph line of the 3-D view with its colour mixing,
// and the data records handed to the recording file. Everything is in world units of the
// logical 640 x 480 space; text rows are rows of the 25-row layout (scaled by rowScale).
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace shell {

// The choices in which one program's frame differs from the usual one (the defaults).
struct PlotStyle {
  // Old vertical-axis labels are removed by the set-up (when not zoomed, columns 1 to 6 of every
  // row beside the frame that holds a label, and the line down the screen's left edge drawn
  // again at once), so a label prints no blanks before it. Usually each label blanks its four
  // cells first.
  bool setUpClearsLabels = false;
};

struct PlotFrame {
  int left = 0, top = 0, right = 0, bottom = 0;
  float W = 0, H = 0;  // right - left, bottom - top
  int cx = 0, cy = 0;  // centre, rounded halves to even
  int depthDivisor = 10;
  float depthScale = 0;  // W / 5
  int cyanEye = 11, redEye = 12, paper = 15, overlap = 8;
  std::uint32_t recordCount = 0;  // data records since the recording file was made
  PlotStyle style;                // kept by setupPlotFrame
};

// ---- pure rules -----------------------------------------------------------------------------

// The frame edges for a screen (pixel size) and zoom state, before any drawing.
PlotFrame plotFrameEdges(int horizontalPixels, int verticalPixels, bool zoomed);
// The view title in its field: cut to the width (25 below 640 pixels, else 51), centred when
// shorter than the width, padded to it.
std::string titleField(std::string_view title, int horizontalPixels);
// The label form of an axis label: unchanged when its value is 0 or when it is shorter than 7
// characters and holds no "E+00"/"E-00"; otherwise the sign and the value in "#^^^^".
std::string labelForm(const std::string& text);
// A label text with the leading blank of a non-zero number dropped.
std::string trimLabel(const std::string& text);
// Column of an x-axis label (row and column in text cells).
int xLabelColumn(const std::string& text, int x, int right, int horizontalPixels);

// ---- drawing --------------------------------------------------------------------------------

// Computes the frame (keeping its style and, unless the recording file is made anew, its
// record count), clears and frames the plot area, sets the anaglyph colours, refreshes the
// view number of the command bar when it changed and, while a recording file is named, makes
// it anew.
void setupPlotFrame(Shell& shell, PlotFrame& frame);
void printViewTitle(Shell& shell, std::string_view title);
void labelYAxis(Shell& shell, const PlotFrame& frame, int y, std::string text);
void labelXAxis(Shell& shell, const PlotFrame& frame, int x, std::string text);
void labelAxes(Shell& shell, const PlotFrame& frame, const std::string& yTop,
               const std::string& yMiddle, const std::string& yBottom, const std::string& xLeft,
               const std::string& xMiddle, const std::string& xRight);
void drawHorizontalGrid(Shell& shell, const PlotFrame& frame, int n);
void drawVerticalGrid(Shell& shell, const PlotFrame& frame, int n);
// A line drawn pixel by pixel (start point excluded) inside the plot area: a paper pixel takes
// `colour`, a pixel of another colour takes the overlap colour, a pixel of `colour` stays.
void anaglyphLine(Shell& shell, const PlotFrame& frame, int x1, int y1, int x2, int y2, int colour);
// One data record: `line` on its own line; the counter beside the command bar; a failing
// write ("Disk full" / "Disk error") stops the recording.
void writeRecord(Shell& shell, PlotFrame& frame, const std::string& line);
// The record of a view's pen point: cy - penY.
void writeDataRecord(Shell& shell, PlotFrame& frame, int penY);

}  // namespace shell
