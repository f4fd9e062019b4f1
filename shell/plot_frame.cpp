// SPDX-License-Identifier: MIT
#include "shell/plot_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/errors.h"
#include "platform/numbers.h"
#include "shell/command_bar.h"

namespace shell {

namespace {

// A tie goes to the even neighbour: the zoomed 640-pixel frame has edges 25 and 634, whose middle
// 329.5 becomes 330, and a middle of 227.5 becomes 228.
int roundInt(double x) { return static_cast<int>(pc::roundHalfEven(x)); }

// The lower edge of the frame border: one unit lower on screens of fewer than 300 lines.
int borderBottom(const ShellState& s, const PlotFrame& f) {
  // setupPlotFrame and labelYAxis both take the lower edge from here, so the edge redrawn with a
  // label falls on the line of the box.
  return s.verticalPixels < 300 ? f.bottom + 2 : f.bottom + 1;
}

// Prints at a row of the 25-row layout, within that row and without scrolling (a label at
// the right edge of the zoomed frame ends in the last cell of the screen).
void printAtLayoutRow(Shell& shell, int row, int column, std::string_view text) {
  auto& video = shell.pc.video();
  // The row is clamped after scaling, because the scaled row can fall outside the rows the screen
  // has.
  const int r = std::clamp(scaledRow(shell.state, row), 1, video.info().rows);
  video.printInPlace(r, std::clamp(column, 1, video.info().columns), text);
}

// Blanks columns 1 to 6 of the rows beside the frame whose column 2 or 3 holds a character.
void clearLabelColumns(Shell& shell) {
  auto& video = shell.pc.video();
  const auto& s = shell.state;
  const int lastRow = std::min(video.info().rows, roundInt(24 * s.rowScale));
  // Testing columns 2 and 3 is enough, since labelYAxis starts its labels in column 1 or 2. Six
  // blanks cover the longest exponent form, such as a minus sign with five characters.
  for (int row = roundInt(5 * s.rowScale); row <= lastRow; ++row)
    if (video.charAt(row, 2) != ' ' || video.charAt(row, 3) != ' ') video.printAt(row, 1, "      ");
}

bool isNonZeroNumber(const std::string& text) { return pc::val(text) != 0; }

}  // namespace

// ---- pure rules -----------------------------------------------------------------------------

PlotFrame plotFrameEdges(int horizontalPixels, int verticalPixels, bool zoomed) {
  PlotFrame f;
  if (zoomed) {
    f.left = horizontalPixels > 320 ? 1 : 2;
    f.top = verticalPixels == 350 ? 3 : 2;
    f.right = horizontalPixels > 320 ? 638 : 637;
    f.bottom = 477;
  } else {
    f.left = 2;
    f.top = 86;
    f.right = 418;
    f.bottom = 462;
  }
  if (horizontalPixels > 640) {
    f.left += 1;
    f.top += 1;
  }
  // Room for three label cells left of the plot: 24 units at 8 per cell, and 48 below 640 pixels,
  // where a cell is 16 units wide.
  f.left += 24;
  if (horizontalPixels < 640) f.left += 24;
  f.right -= 4;
  f.bottom -= 24;
  // Taken after all margins. Unzoomed at 640 pixels the edges are 26, 86, 414 and 438, giving W =
  // 388, H = 352, centre (220, 262) and depthScale 77.6.
  f.W = static_cast<float>(f.right - f.left);
  f.H = static_cast<float>(f.bottom - f.top);
  f.cx = roundInt((f.left + f.right) / 2.0);
  f.cy = roundInt((f.top + f.bottom) / 2.0);
  f.depthDivisor = 10;
  f.depthScale = f.W / 5;
  return f;
}

std::string titleField(std::string_view title, int horizontalPixels) {
  const std::size_t width = horizontalPixels < 640 ? 25 : 51;
  std::string t(title.substr(0, std::min(title.size(), width)));
  // A 5-character title in the 51-cell field gets (51 - 5) / 2 + 1 = 24 blanks before it. The lead
  // never pushes the text past the width: at 50 characters it is exactly one blank.
  if (t.size() <= width - 1) t = std::string((width - t.size()) / 2 + 1, ' ') + t;
  if (t.size() < width) t += std::string(width - t.size(), ' ');
  return t.substr(0, width);
}

std::string trimLabel(const std::string& text) {
  // " 12" becomes "12", while " 0" keeps its blank because its value is zero.
  if (!text.empty() && text[0] == ' ' && isNonZeroNumber(text)) return text.substr(1);
  return text;
}

std::string labelForm(const std::string& text) {
  const double value = pc::val(text);
  if (value == 0) return text;
  if (text.size() < 7 && text.find("E+00") == std::string::npos &&
      text.find("E-00") == std::string::npos)
    return text;
  // The sign is put in front by hand and the pattern sees only the magnitude, so a negative label
  // is one cell longer; xLabelColumn counts on these lengths of 5 and 6.
  return (value < 0 ? "-" : "") + pc::formatUsing("#^^^^", std::abs(value));
}

int xLabelColumn(const std::string& text, int x, int right, int horizontalPixels) {
  int len = static_cast<int>(text.size());
  // Measures the form labelForm will print, not the longer text passed in.
  if (len > 6 && isNonZeroNumber(text)) len = pc::val(text) > 0 ? 5 : 6;
  const int charW = horizontalPixels >= 640 ? 8 : 16;
  // Centres the label on the cell of x, then moves it left until it ends no later than the cell of
  // the right edge. With x = right = 414 and "100", column 51 would end one cell too far, so the
  // result is 50.
  int column = (x / charW + 1) - len / 2;
  while (column + len > right / charW + 2) --column;
  return std::max(column, 1);
}

// ---- drawing --------------------------------------------------------------------------------

void setupPlotFrame(Shell& shell, PlotFrame& frame) {
  auto& s = shell.state;
  auto& video = shell.pc.video();
  if (s.screenMode == 0 || video.info().text) return;
  // plotFrameEdges returns a fresh PlotFrame, so the count and style must be saved across the
  // assignment.
  const std::uint32_t records = frame.recordCount;
  const PlotStyle style = frame.style;
  frame = plotFrameEdges(s.horizontalPixels, s.verticalPixels, s.zoomed);
  frame.recordCount = records;
  frame.style = style;
  if (s.zoomed) video.cls();
  if (style.setUpClearsLabels && !s.zoomed) {
    clearLabelColumns(shell);
    // The blanks just printed start in column 1 and wipe this line.
    video.line(0, 10, 0, 465, s.axisColour);
  }
  printAtLayoutRow(shell, 24, 2, std::string(s.horizontalPixels > 320 ? 51 : 25, ' '));
  // The fill comes before the border and before the paper colour is read back below for modes 2
  // and 11.
  video.line(frame.left, frame.top, frame.right, frame.bottom, 0, pc::LineKind::filledBox);
  video.line(frame.left - 1, frame.top - 1, frame.right + 2, borderBottom(s, frame), s.axisColour,
             pc::LineKind::box);
  // Anaglyph colours of the 3-D view.
  switch (s.screenMode) {
    case 1:
      frame.cyanEye = 1, frame.redEye = 2, frame.paper = 3, frame.overlap = 0;
      break;
    case 2:
    case 11:
      frame.cyanEye = 15, frame.redEye = 15, frame.overlap = 15;
      frame.paper = video.point(frame.left, frame.top);
      break;
    case 10:
      frame.cyanEye = 0, frame.redEye = 0, frame.paper = 1, frame.overlap = 0;
      break;
    default:
      frame.cyanEye = 11, frame.redEye = 12, frame.paper = 15, frame.overlap = 8;
      break;
  }
  // The view number after the View entry of the command bar.
  const auto v = s.commandKeys.find('V');
  // The position of 'V' in commandKeys is also its entry number on the bar. currentView counts
  // from 0, the number shown from 1.
  if (!s.zoomed && v != std::string::npos && s.currentView != s.shownViewNumber) {
    video.printAt(commandEntryRow(s, static_cast<int>(v)), s.commandColumn + 4,
                  pc::formatNumber(s.currentView + 1));
    s.shownViewNumber = s.currentView;
  }
  // The recording file holds the records since the last view initialisation.
  if (!s.dataFileName.empty()) {
    printAtLayoutRow(shell, 25, s.commandColumn - 3, std::string(10, ' '));
    s.recording = true;
    auto& dos = shell.pc.dos();
    if (s.dataFileNumber != 0) dos.close(s.dataFileNumber);
    // Cleared before the create, so a failed create leaves 0, which writeRecord treats as a disk
    // error, and not the number of a closed file.
    s.dataFileNumber = 0;
    try {
      s.dataFileNumber = dos.create(s.dataFileName);
    } catch (const pc::DosError&) {
      printAtLayoutRow(shell, 25, s.commandColumn - 3, "Disk error");
    }
    frame.recordCount = 0;
  }
}

void printViewTitle(Shell& shell, std::string_view title) {
  // The zoomed frame reaches to the top of the screen, so row 4 would lie inside the plot.
  if (shell.state.zoomed) return;
  printAtLayoutRow(shell, 4, 2, titleField(title, shell.state.horizontalPixels));
}

void labelYAxis(Shell& shell, const PlotFrame& f, int y, std::string text) {
  auto& s = shell.state;
  auto& video = shell.pc.video();
  text = trimLabel(text);
  const int row = std::min(roundInt(y / 20.0 + 1), 25);
  const int len = static_cast<int>(text.size());
  // Two- and three-character labels end in column 3, longer ones start in column 1, and a single
  // character goes to column 2.
  int column = std::max(4 - len, 1);
  if (len == 1) column = 2;
  if (!f.style.setUpClearsLabels) printAtLayoutRow(shell, row, 1, "    ");
  // The blanks can cover the frame's left border (x = 25 lies in column 4 at 640 pixels), so the
  // edges are drawn again before the label is printed over them.
  video.line(f.left - 1, f.top - 1, f.left - 1, f.bottom + 1, s.axisColour);
  video.line(f.left - 1, f.top - 1, f.left + 100, f.top - 1, s.axisColour);
  const int b = borderBottom(s, f);
  video.line(f.left - 1, b, f.right + 1, b, s.axisColour);
  printAtLayoutRow(shell, row, column, labelForm(text));
  if (!s.zoomed) video.line(0, 10, 0, 465, s.axisColour);
}

void labelXAxis(Shell& shell, const PlotFrame& f, int x, std::string text) {
  text = trimLabel(text);
  const int row = roundInt(f.bottom / 20.0 + 2);
  // Takes the text before labelForm, because xLabelColumn allows for the rewritten length itself.
  const int column = xLabelColumn(text, x, f.right, shell.state.horizontalPixels);
  printAtLayoutRow(shell, row, column, labelForm(text));
}

void labelAxes(Shell& shell, const PlotFrame& f, const std::string& yTop,
               const std::string& yMiddle, const std::string& yBottom, const std::string& xLeft,
               const std::string& xMiddle, const std::string& xRight) {
  labelYAxis(shell, f, f.top, yTop);
  labelYAxis(shell, f, f.cy, yMiddle);
  labelYAxis(shell, f, f.bottom, yBottom);
  labelXAxis(shell, f, f.left, xLeft);
  labelXAxis(shell, f, f.cx, xMiddle);
  labelXAxis(shell, f, f.right, xRight);
}

void drawHorizontalGrid(Shell& shell, const PlotFrame& f, int n) {
  for (int i = 1; i < n; ++i) {
    // n intervals need n - 1 lines, and n below 2 draws none. With top 86, bottom 438 and n = 4
    // the lines lie at 174, 262 and 350.
    const int y = roundInt(static_cast<double>(f.bottom - f.top) * i / n + f.top);
    shell.pc.video().line(f.left, y, f.right, y, shell.state.axisColour, pc::LineKind::line,
                          0x4444);
  }
}

void drawVerticalGrid(Shell& shell, const PlotFrame& f, int n) {
  for (int i = 1; i < n; ++i) {
    const int x = roundInt(static_cast<double>(f.right - f.left) * i / n + f.left);
    shell.pc.video().line(x, f.top, x, f.bottom, shell.state.axisColour, pc::LineKind::line,
                          0x4444);
  }
}

void anaglyphLine(Shell& shell, const PlotFrame& f, int x1, int y1, int x2, int y2, int colour) {
  auto& video = shell.pc.video();
  const int dx = x2 - x1;
  const int dy = y2 - y1;
  const int adx = std::abs(dx);
  const int ady = std::abs(dy);
  // Pixels through the drawing space's mapping onto the screen (Video's window mapping:
  // round((x - 0) * (width - 1) / 639), likewise y), read and set directly. On a 640 x 480
  // screen the mapping is the identity.
  const double scaleX = (video.info().width - 1) / 639.0;
  const double scaleY = (video.info().height - 1) / 479.0;
  const bool identity = scaleX == 1.0 && scaleY == 1.0;
  const auto mix = [&](int px, int py) {
    // Tested in world units before mapping, so points on the frame edges are left out too.
    if (!(f.left < px && px < f.right && f.top < py && py < f.bottom)) return;
    const int qx = identity ? px : static_cast<int>(pc::nearestEven(px * scaleX));
    const int qy = identity ? py : static_cast<int>(pc::nearestEven(py * scaleY));
    // The result depends on what is already drawn. On a coarser screen neighbouring points can map
    // to one pixel; the second visit finds `colour` there and leaves it.
    const int c0 = video.pixel(qx, qy);
    if (c0 == f.paper)
      video.setPixel(qx, qy, colour);
    else if (c0 != colour)
      video.setPixel(qx, qy, f.overlap);
  };
  // Point i of the major axis lies (i * minor delta) / major delta (truncated towards zero)
  // along the minor axis, walked as a quotient and remainder. The walk stops where i times
  // the minor extent would pass 32000 (i.e. minor extent > 32000 / i).
  const bool xMajor = adx > ady;
  // Equal extents count as y-major. Identical end points give n = 0 and draw nothing.
  const int n = xMajor ? adx : ady, m = xMajor ? ady : adx;
  const int sMajor = xMajor ? (dx > 0 ? 1 : -1) : (dy > 0 ? 1 : -1);
  const int sMinor = xMajor ? (dy < 0 ? -1 : 1) : (dx < 0 ? -1 : 1);
  int q = 0, r = 0;
  for (int i = 1; i <= n; ++i) {
    // With a minor extent of 300 the last point drawn is i = 106 (31800).
    if (static_cast<long long>(m) * i > 32000) break;
    r += m;
    // One subtraction is enough because m never exceeds n. For dx = 10, dy = 4 the remainder runs
    // 4, 8, 12; at i = 3 it drops to 2 and q becomes 1, matching 3 * 4 / 10.
    if (r >= n) {
      r -= n;
      ++q;
    }
    const int major = sMajor * i, minor = sMinor * q;
    mix(x1 + (xMajor ? major : minor), y1 + (xMajor ? minor : major));
  }
}

void writeRecord(Shell& shell, PlotFrame& frame, const std::string& line) {
  auto& s = shell.state;
  try {
    // A file that is not open takes the same path as a failed write.
    if (s.dataFileNumber == 0) throw pc::DosError(pc::err::badFileNumber);
    shell.pc.dos().write(s.dataFileNumber, line + "\r\n");
  } catch (const pc::DosError& e) {
    printAtLayoutRow(shell, 25, s.commandColumn - 3,
                     std::string("Disk ") + (e.code() == pc::err::diskFull ? "full" : "error"));
    s.recording = false;
    return;
  }
  // Reached only after a successful write, and counted even when zoomed, where the number is not
  // shown.
  ++frame.recordCount;
  if (!s.zoomed)
    printAtLayoutRow(shell, 25, s.commandColumn - 4,
                     pc::formatNumber(static_cast<long long>(frame.recordCount)) + "  ");
}

void writeDataRecord(Shell& shell, PlotFrame& frame, int penY) {
  // Screen y grows downwards, so a pen above the centre gives a positive value: cy 262 and penY
  // 200 record 62.
  writeRecord(shell, frame, std::to_string(frame.cy - penY));
}

}  // namespace shell
