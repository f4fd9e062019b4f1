// SPDX-License-Identifier: MIT
// The launcher's documents: loading into the line buffers, the pager, and printing README.TXT.
#include "launcher/launcher.h"
#include "launcher/screen.h"
#include "platform/errors.h"
#include "platform/keys.h"
#include "platform/pc.h"

namespace launcher {

// Loads documents into the launcher's two buffers, shows one page by page, and prints the one in
// buffer 0, which must be loaded before printReadme runs. The pager alternates showPage and
// readPagerKey until Esc. The two share top_ and bottom_: showPage leaves top_ on the last line
// shown, ready for the next page, and readPagerKey moves it back before applying a movement key.
void Launcher::loadDocument(const std::string& name, int buffer) {
  auto& target = buffers_[static_cast<std::size_t>(buffer)];
  // Emptied first, so that a failed read does not leave the previous document in the buffer.
  target = DocumentBuffer{};
  try {
    target = parseDocument(pc_.dos().readFile(name));
  } catch (const pc::DosError&) {
    // Every failure gets the same words; the buffer keeps what was read (nothing).
    standardBeep(pc_);
    auto& v = pc_.video();
    v.color(12);
    v.printAt(21, 27, " " + name + " file not found ");
    pc_.sleepSeconds(2);
  }
}

namespace {

// The pager of one document: the state of Part "pager" lives for one call of viewDocument.
class Pager {
 public:
  Pager(pc::Pc& pc, const DocumentBuffer& doc, const MachineProfile& machine)
      : pc_(pc), doc_(doc), machine_(machine), count_(doc.lineCount()) {}

  void run() {
    auto& v = pc_.video();
    v.cls();
    // Line numbers start at 1, so zeros here make the first showPage differ from the last page and
    // draw.
    top_ = lastTop_ = lastBottom_ = visible_ = 0;
    std::string key;
    // An empty document leaves before the mouse is shown, so no matching hide is needed.
    if (count_ == 0) return;
    top_ = 1;
    if (machine_.hasMouse) {
      pc_.mouseSetPosition(24, 192);
      pc_.mouseShow();
    }
    while (key != pc::escKey()) {
      showPage();
      key = readPagerKey();
      // A document that fits on one page has nothing to move to, so whatever key arrives ends the
      // viewer.
      if (!isPaged(count_) && !key.empty()) key = pc::escKey();
    }
    if (machine_.hasMouse) pc_.mouseHide();
  }

 private:
  void showPage() {
    auto& v = pc_.video();
    if (top_ < 1) top_ = 1;
    bottom_ = top_ + 22;
    // A refused movement key brings back the same top line, and the page is then not drawn again.
    if (top_ != lastTop_ || bottom_ != lastBottom_) {
      const bool colour = machine_.isColourDisplay;
      int active = visible_;
      // On colour displays the new page is drawn on the hidden one of two video pages and then
      // switched into view, so the reader does not see it being built. Monochrome displays draw in
      // place.
      if (colour) {
        active = 1 - visible_;
        v.setPages(active, visible_);
        v.color(15, 1);
      }
      v.cls();
      // Rows 1 to 24 hold the text (23 rows when no line is longer than 76 characters);
      // what long lines push further down is not drawn, so the page never scrolls.
      ClippedWriter text(v, 24);
      for (int n = top_; n <= bottom_; ++n) {
        text.write("    ");
        text.write(doc_.line(n));
        // The indent of 4 and a line of 76 characters fill the row and have already wrapped;
        // another line end would leave an empty row.
        if (!text.atColumn1()) text.lineEnd();
      }
      if (colour) {
        visible_ = active;
        v.setPages(active, active);
        v.color(1, 7);
      }
      if (machine_.hasMouse) pc_.mouseHide();
      if (isPaged(count_)) {
        v.printAt(25, 1, count_ > bottom_ ? "-- More --" : "-- End -- ");
        v.printAt(25, 16, " Home ");
        v.printAt(25, 26, " PgUp ");
        v.printAt(25, 36, " \x18 ");
        v.printAt(25, 43, " \x19 ");
        v.printAt(25, 50, " PgDn ");
        v.printAt(25, 60, " End ");
        v.setCursorVisible(false);
        v.printInPlace(25, 70, " Esc: Exit ");  // into the last cell, without scrolling
      } else {
        v.locate(25, 4);
        v.setCursorVisible(false);
        v.print("Esc: Exit");
      }
      if (machine_.hasMouse) {
        pc_.mouseShow();
        const auto at = pc_.mousePosition();
        pc_.mouseSetPosition(at.x, at.y);
      }
    }
    lastTop_ = top_;
    lastBottom_ = bottom_;
    // Enter keeps this value, so consecutive pages share one line: 1 to 23, then 23 to 45.
    top_ = bottom_;
  }

  std::string readPagerKey() {
    std::string key;
    while (key.empty()) {
      key = pc_.inkey();
      if (machine_.hasMouse) {
        int x = 0, y = 0;
        if (buttonPressed(pc_, 0, &x, &y)) {
          if (!isPaged(count_)) key = pc::escKey();
          // Text rows are 8 pixels high, so y = 192 gives row 25, the status bar.
          if (y / 8 + 1 == 25) {
            const std::string clicked = pagerStatusClick(x);
            if (clicked.empty()) {
              pc_.errorBeep();
            } else {
              key = clicked;
            }
          } else {
            // A click on the text acts as Enter and turns to the next page.
            key = pc::enterKey();
          }
        }
        // Asked after the left button, so Esc wins when both were pressed.
        if (buttonPressed(pc_, 1)) key = pc::escKey();
      }
      if (key.size() == 2) {
        // Two-character keys are extended keys with the scan code second. Codes outside 71 (Home)
        // to 81 (PgDn) count as Enter.
        const int scan = static_cast<unsigned char>(key[1]);
        if (scan < 71 || scan > 81) key = pc::enterKey();
      }
    }
    if (key.size() == 2 && isPaged(count_)) {
      // Takes back the advance made by showPage: top_ is again the first line on the screen, which
      // the tests below rely on.
      top_ = bottom_ - 22;
      switch (static_cast<unsigned char>(key[1])) {
        case pc::key::home:
          if (top_ > 1)
            top_ = 1;
          else
            pc_.errorBeep();
          break;
        case pc::key::end:
          // The last full page starts 22 lines before the end: 50 lines give 28, showing 28 to 50.
          if (count_ - 22 > top_)
            top_ = count_ - 22;
          else
            pc_.errorBeep();
          break;
        case pc::key::pgUp:
          // This may fall below 1, as from 10 to -12; showPage raises it to 1 again.
          if (top_ > 1)
            top_ -= 22;
          else
            pc_.errorBeep();
          break;
        case pc::key::pgDn:
          if (top_ + 21 < count_)
            top_ += 22;
          else
            pc_.errorBeep();
          break;
        case pc::key::up:
          if (top_ > 1)
            --top_;
          else
            pc_.errorBeep();
          break;
        case pc::key::down:
          // Stops once the last line is on the page: with 50 lines and top_ at 28, 50 < 50 is
          // false and the key is refused.
          if (top_ + 22 < count_)
            ++top_;
          else
            pc_.errorBeep();
          break;
        default:
          break;  // 74 to 78: the page stays
      }
    } else if (count_ <= bottom_) {
      // Enter on the last page leaves the document. On earlier pages top_ stays advanced and the
      // next page follows.
      key = pc::escKey();
    }
    return key;
  }

  pc::Pc& pc_;
  const DocumentBuffer& doc_;
  const MachineProfile& machine_;
  const int count_;
  int top_ = 0, bottom_ = 0, lastTop_ = 0, lastBottom_ = 0, visible_ = 0;
};

}  // namespace

void Launcher::viewDocument(int buffer) {
  location_ = Location::document;
  Pager(pc_, buffers_[static_cast<std::size_t>(buffer)], machine_).run();
}

bool Launcher::printerReady() {
  auto& v = pc_.video();
  // Asked again for each print, replacing the value in the profile from start-up.
  machine_.hasPrinter = (pc_.equipmentWord() & 0xC000) != 0;
  const std::uint8_t status = pc_.printer().status();
  v.locate(21, 28);
  // Out of paper (bit 5), I/O error (bit 3) and time-out (bit 0) report the printer as not
  // operational too, not only a missing parallel port.
  if (!machine_.hasPrinter || (status & 0x29) != 0) {
    v.color(28);
    standardBeep(pc_);
    v.locate(21, 28);
    v.print(" Printer not operational ");
    return false;
  }
  v.color(31);
  v.print(" Printing  Documentation ");
  return true;
}

void Launcher::printReadme() {
  location_ = Location::printing;
  if (!printerReady()) return;
  auto& printer = pc_.printer();
  int column = 0;  // printable characters on the current printer line
  // One character, and after the 80th printable character of a printer line a line end.
  const auto send = [&](char c) {
    if (printer.printChar(c) & 0x29) return false;
    // Control characters take no column and are not counted.
    if (static_cast<unsigned char>(c) >= 32 && ++column == 80) {
      column = 0;
      if (printer.printChar('\r') & 0x29) return false;
      if (printer.printChar('\n') & 0x29) return false;
    }
    return true;
  };
  const auto sendLine = [&](const std::string& text) {
    for (char c : text)
      if (!send(c)) return false;
    column = 0;
    return send('\r') && send('\n');
  };
  // The opening empty line also tries the printer: if it fails, the loop below sends nothing.
  bool ok = sendLine("");
  const DocumentBuffer& readme = buffers_[0];
  for (int n = 1; ok && n <= readme.lineCount(); ++n) {
    // Works on a copy, so the buffer keeps its original characters for viewing.
    std::string text = readme.line(n);
    for (char& c : text) {
      const auto code = static_cast<unsigned char>(c);
      // 179 and 196 are the single vertical and horizontal box lines of the PC character set.
      // Other codes above 127 become blanks, one for one, so the columns stay aligned.
      if (code == 179)
        c = '|';
      else if (code == 196)
        c = '-';
      else if (code > 127)
        c = ' ';
    }
    ok = sendLine(text);
  }
  printer.flush();
  auto& v = pc_.video();
  // The status is read after the flush, so that trouble with the last characters is reported as
  // well.
  if (!ok || (printer.status() & 0x29) != 0) {
    standardBeep(pc_);
    v.color(28);
    v.printAt(21, 28, " Printer not operational ");
    return;
  }
  v.color(15);
  v.printAt(21, 29, " Printing is Completed ");
}

}  // namespace launcher
