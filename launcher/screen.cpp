// SPDX-License-Identifier: MIT
#include "launcher/screen.h"

#include "platform/clock.h"
#include "platform/numbers.h"
#include "platform/pc.h"

namespace launcher {

// Sets up the launcher's text screen and draws on it through the video object of the machine
// passed in. ClippedWriter is the one piece that keeps state: once its flag is set, later writes
// and line ends do nothing. The error page sets the text mode itself before printing, so callers
// need not.
void setLauncherTextMode(pc::Pc& pc) {
  auto& v = pc.video();
  v.setScreen(0, false);
  if (v.info().columns != 80) v.setWidth(80);
  v.setPages(0, 0);
}

void standardBeep(pc::Pc& pc) {
  pc.beep();
  pc.waitTicks(8);
}

void normalColours(pc::Video& v, int background) { v.color(15, background); }
void inverseColours(pc::Video& v, int background) { v.color(background, 7); }

void ClippedWriter::write(std::string_view text) {
  if (full_ || text.empty()) return;
  const int columns = v_.info().columns;
  // Cells left in the row, the cursor's own included: column 75 of 80 leaves 6, so a 10-character
  // text moves down first, while one longer than a row starts right here.
  const auto room = static_cast<std::size_t>(columns - v_.cursorColumn() + 1);
  if (text.size() > room && text.size() <= static_cast<std::size_t>(columns)) lineEnd();
  for (char c : text) {
    if (full_) return;
    if (v_.cursorRow() == v_.info().rows && v_.cursorColumn() == columns) {
      v_.putCell(v_.cursorRow(), columns, static_cast<std::uint8_t>(c));  // no scroll
      full_ = true;
      return;
    }
    const int row = v_.cursorRow();
    v_.print(std::string_view(&c, 1));
    // A row number that stays put while the column returns to 1 also counts as the end, not just a
    // row past the last.
    if (v_.cursorRow() > lastRow_ || (v_.cursorRow() == row && v_.cursorColumn() == 1))
      full_ = true;
  }
}

void ClippedWriter::lineEnd() {
  if (full_) return;
  if (v_.cursorRow() >= lastRow_ || v_.cursorRow() >= v_.info().rows) {
    full_ = true;
    return;
  }
  v_.newline();
}

bool ClippedWriter::atColumn1() const { return v_.cursorColumn() == 1; }

void drawBox(pc::Video& v, int top, int left, int bottom, int right) {
  // Columns 1 to 80 give 78 dashes between the corners. right must exceed left, or the negative
  // count turns into a huge size.
  const auto horizontal = std::string(static_cast<std::size_t>(right - left - 1), '\xC4');
  v.printAt(top, left, "\xDA" + horizontal + "\xBF");
  for (int row = top + 1; row < bottom; ++row) {
    v.printAt(row, left, "\xB3");
    v.printAt(row, right, "\xB3");
  }
  v.printAt(bottom, left, "\xC0" + horizontal + "\xD9");
}

bool buttonPressed(pc::Pc& pc, int button, int* x, int* y) {
  const pc::MousePresses p = pc.mousePresses(button);
  if (x) *x = p.x;
  if (y) *y = p.y;
  // Only the low bit counts: 1 or 3 presses give true, 2 give false. The position is stored either
  // way.
  return (p.count & 1) != 0;
}

void showInternalError(pc::Pc& pc, int code, int location) {
  setLauncherTextMode(pc);
  auto& v = pc.video();
  v.cls();
  v.print("Internal error");
  v.print(pc::formatNumber(code));
  v.print("at address");
  v.print(pc::formatNumber(location));
  v.newline();
  v.print("Please notify BRAKEMOOR");
  v.newline();
  while (pc.keysWaiting() == 0) {
  }
  pc.exit(0);
}

}  // namespace launcher
