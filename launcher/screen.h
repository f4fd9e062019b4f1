// SPDX-License-Identifier: MIT
#pragma once
// Conventions of every launcher screen: 80x25 text, normal colours bright white on the
// screen background, inverse the background on light grey, the warning sounds, the mouse
// buttons, and the internal-error screen through which every unexpected failure ends.
#include <string>
#include <string_view>

#include "platform/keys.h"

namespace pc {
class Pc;
class Video;
}  // namespace pc

namespace launcher {

// BIOS mode 2 (colour, colour burst off) or 7 (monochrome): 80x25, pages 0.
void setLauncherTextMode(pc::Pc& pc);
// The standard beep (800 Hz, a quarter second, queued) and a pause of 8 clock ticks.
void standardBeep(pc::Pc& pc);

void normalColours(pc::Video& v, int background);
void inverseColours(pc::Video& v, int background);

// Writes text by the text output rule (one item at a time: a text that does not fit in the
// rest of the row but is at most 80 characters long starts on the next row; past column 80
// writing goes on in the next row) down to `lastRow` and never further: what would go below
// is dropped, so the screen never scrolls and the top of a page stays in view.
class ClippedWriter {
 public:
  ClippedWriter(pc::Video& v, int lastRow) : v_(v), lastRow_(lastRow) {}
  void write(std::string_view text);
  // A line end: column 1 of the next row.
  void lineEnd();
  bool atColumn1() const;
  bool full() const { return full_; }

 private:
  pc::Video& v_;
  int lastRow_;
  bool full_ = false;  // the cursor has passed the last row
};

// A single-line box from (top, left) to (bottom, right) in the current colours.
void drawBox(pc::Video& v, int top, int left, int bottom, int right);

// Whether the mouse button (0 left, 1 right) was pressed since the last look: function 5
// reports an odd press count. The position of the press goes to x, y when given.
bool buttonPressed(pc::Pc& pc, int button, int* x = nullptr, int* y = nullptr);

// The internal-error screen: "Internal error N at address L", "Please notify BRAKEMOOR",
// then a wait for a key (not read) and exit code 0. Never returns (throws pc::Halt).
[[noreturn]] void showInternalError(pc::Pc& pc, int code, int location);

}  // namespace launcher
