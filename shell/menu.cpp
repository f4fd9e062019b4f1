// SPDX-License-Identifier: MIT
// The main menu: see shell/menu.h.
#include "shell/menu.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "shell/command_bar.h"
#include "shell/error_screens.h"
#include "shell/pager.h"
#include "shell/script.h"

namespace shell {

namespace {

constexpr int kFunctionKeyBase = 59;  // F1

std::string repeatChar(int code, int count) {
  return std::string(static_cast<std::size_t>(count), static_cast<char>(code));
}
std::string ch(int code) { return std::string(1, static_cast<char>(code)); }

// The highest letter the menu accepts: the last item's, or the file line's after it.
char lastLetter(const ShellState& s, const MenuLayout& layout) {
  // Letters count from 64, so item 1 is "A". With 7 items the highest letter is "G", or "H" when
  // there is a file line.
  return static_cast<char>(64 + s.lastMenuIndex + (layout.fileLineLabel.empty() ? 0 : 1));
}

// The file line under the items (MenuLayout::fileLineLabel): its row, first column and text.
struct FileLine {
  int row;
  int column;
  std::string text;
};
// The items end at row 4 + halfCount, so row 6 + halfCount leaves one blank row between them and
// this line. The start column moves left by half the name's length: a 12-character name gives 25 -
// 6 = 19. drawMenu and menuItemAt both call this, which keeps the printed text and its clickable
// area the same.
FileLine fileLine(const ShellState& s, const MenuLayout& layout) {
  const auto column =
      static_cast<int>(pc::roundHalfEven(25 - static_cast<double>(s.seriesFileName.size()) / 2));
  return {6 + s.halfCount, std::max(1, column),  // a name too long to centre starts at column 1
          std::string(1, static_cast<char>(65 + s.lastMenuIndex)) + ": " + layout.fileLineLabel +
              s.seriesFileName};
}

std::string itemLine(const ShellState& s, int index) {
  // An index past the list gives an empty name instead of a bad access. The conditional yields a
  // temporary string, which the reference keeps alive until the function returns.
  const std::string& name =
      index < static_cast<int>(s.menuItems.size()) ? s.menuItems[index] : std::string();
  return std::string(1, static_cast<char>(64 + index)) + ": " + name;
}

int itemNameLength(const ShellState& s, int index) {
  if (index < 0 || index >= static_cast<int>(s.menuItems.size())) return 0;
  return static_cast<int>(s.menuItems[index].size());
}

// Row 24 holds the tops of the boxes and row 25 their labels, so each run of line characters must
// be as wide as the label under it; 9, 8 and 7 are the lengths of the three fixed labels on the
// left. Mouse hits are tested against barBoxes in the layout, not against this text, so a change
// of label length or position here needs the same change there.
void drawBar(pc::Video& video, const MenuLayout& layout) {
  const std::string top = [](const std::vector<int>& widths, const std::string& lead) {
    std::string t = lead;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      if (i > 0) t += "   ";
      t += ch(218) + repeatChar(196, widths[i]) + ch(191);
    }
    return t + " ";
  }({9, 8, 7}, " ");
  const std::string left = ch(205) + ch(181) + "Esc: Exit" + ch(198) + repeatChar(205, 3) +
                           ch(181) + "F1: Help" + ch(198) + repeatChar(205, 3) + ch(181) +
                           "F2: Dir" + ch(198) + ch(205);
  const std::string& f3 = layout.f3Label;
  const std::string& f4 = layout.f4Label;
  const std::string f5 = "F5: Auto";
  auto box = [](const std::string& label) {
    return ch(218) + repeatChar(196, static_cast<int>(label.size())) + ch(191);
  };
  const std::string rightTop = "  " + box(f3) + "   " + box(f4) + "   " + box(f5) + " ";
  const std::string rightLabels = repeatChar(205, 2) + ch(181) + f3 + ch(198) + repeatChar(205, 3) +
                                  ch(181) + f4 + ch(198) + repeatChar(205, 3) + ch(181) + f5 +
                                  ch(198) + ch(205);
  video.printAt(24, 3, top);
  video.printAt(25, 3, left);
  video.printAt(24, 41, rightTop);
  video.printAt(25, 41, rightLabels);
}

// The screen cell's character printed again with the given colours (the highlight mark).
void reprintCell(pc::Video& video, int column, int row, int foreground, int background) {
  if (row < 1 || row > video.info().rows || column < 1 || column > video.info().columns) return;
  // The bottom-right cell cannot be printed without scrolling; nothing of the menu is there.
  if (row == video.info().rows && column == video.info().columns) return;
  // The colours and the cursor are left as this print sets them; moveHighlight puts both back when
  // it has finished.
  video.color(foreground, background);
  video.printAt(row, column, ch(video.charAt(row, column)));
}

// The text cell a click or Enter chooses: the mouse pointer's, or the highlight's.
std::pair<int, int> cellUnderPointer(Shell& shell) {
  const ShellState& s = shell.state;
  if (s.mousePresent) {
    const pc::MouseState m = shell.pc.mousePosition();
    return mouseCell(m.x, m.y);
  }
  return {s.highlightColumn, s.highlightRow};
}

// Splits a key text into the two numbers runMenu acts on. A plain key has its code in chosenKey
// and 0 in functionKey; F3, a zero byte followed by 61, gives chosenKey 0 and functionKey 61. An
// empty key clears both.
void setChoice(ShellState& s, const std::string& key) {
  s.chosenKey = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
  s.functionKey = key.size() == 2 ? static_cast<unsigned char>(key[1]) : 0;
}

}  // namespace

// An odd item goes to the left column: 7 items give floor(3.5 + 0.6) = 4 on the left and 3 on the
// right, and 8 give floor(4.6) = 4 on each side.
int halfCountOf(int lastMenuIndex) {
  return static_cast<int>(std::floor(lastMenuIndex / 2.0 + 0.6));
}

// The columns join into one ring for Up and Down. With last 7 and half 4, Down from row 8 on the
// left reaches leftEnd, 9, and goes to column 40, row 5; Down from row 7 on the right reaches 8
// and returns to column 4, row 5. Left and Right keep the row, even where the other column has no
// item. A code not tested here, such as 0, leaves the position as it was.
std::pair<int, int> nextHighlight(int column, int row, int code, int half, int last) {
  const int leftEnd = 5 + half;          // first row below the left column
  const int rightEnd = last + 5 - half;  // first row below the right column
  if (code == pc::key::home) {
    column = 4;
    row = 5;
  }
  if (code == pc::key::down) {
    // The side is fixed before anything moves, so a jump to the other column cannot set off the
    // second half of the test as well.
    const bool left = column < 39;
    if (left && row < leftEnd) ++row;
    if (!left && row < rightEnd) ++row;
    if (left && row == leftEnd) {
      column = 40;
      row = 5;
    } else if (!left && row == rightEnd) {
      column = 4;
      row = 5;
    }
  }
  if (code == pc::key::up) {
    const bool left = column < 39;
    if (row > 4) --row;
    if (!left && row == 4) {
      column = 4;
      row = 4 + half;
    } else if (left && row == 4) {
      column = 40;
      row = last + 4 - half;
    }
  }
  if (code == pc::key::right) column = 40;
  if (code == pc::key::left) column = 4;
  if (code == pc::key::end) {
    column = 40;
    row = last + 4 - half;
  }
  return {column, row};
}

// Turns mouse units, 8 to a cell, into cells counted from 1; it reverses the (column - 1) * 8 used
// to place the pointer. An x of 24 gives column 4, and 28 gives 4.5, which rounds to the even 4.
// An x of 639 would give 81, which is why moveHighlight clamps the result.
std::pair<int, int> mouseCell(int x, int y) {
  return {static_cast<int>(pc::roundHalfEven(x / 8.0 + 1)),
          static_cast<int>(pc::roundHalfEven(y / 8.0 + 1))};
}

std::string menuItemAt(const ShellState& s, const MenuLayout& layout, int column, int row) {
  const int half = s.halfCount;
  const int last = s.lastMenuIndex;
  if (column > 3 && row > 4 && row < 5 + half && row - 4 <= last &&
      column < itemNameLength(s, row - 4) + 7)
    return std::string(1, static_cast<char>(64 + row - 4));
  if (column > 39 && row > 4 && row < last - half + 5 &&
      column < itemNameLength(s, row - 4 + half) + 43)
    return std::string(1, static_cast<char>(64 + row - 4 + half));
  if (!layout.fileLineLabel.empty()) {
    const FileLine line = fileLine(s, layout);
    if (row == line.row && column >= line.column &&
        column < line.column + static_cast<int>(line.text.size()))
      return std::string(1, static_cast<char>(65 + last));
  }
  if (row == 24 || row == 25) {
    for (int i = 0; i < 6; ++i) {
      const ColumnSpan& box = layout.barBoxes[static_cast<std::size_t>(i)];
      if (column >= box.first && column <= box.last)
        return i == 0 ? pc::escKey() : pc::extendedKey(kFunctionKeyBase + i - 1);
    }
  }
  return {};
}

// With a mouse the pointer itself is the highlight, so its position is read first and then moved.
// Without one, the old cell is reprinted in the menu colours before the new cell is marked. Code 0
// moves nothing and only shows the mark, as runMenu needs after drawing. It does nothing while the
// directory listing has menuActive off.
void moveHighlight(Shell& shell, int code) {
  auto& s = shell.state;
  if (!s.menuActive) return;
  auto& pc = shell.pc;
  auto& video = pc.video();
  if (s.mousePresent) {
    const pc::MouseState m = pc.mousePosition();
    const auto [column, row] = mouseCell(m.x, m.y);
    s.highlightColumn = std::clamp(column, 1, 80);
    s.highlightRow = std::clamp(row, 1, 25);
  } else {
    reprintCell(video, s.highlightColumn, s.highlightRow, s.foregroundColour, s.backgroundColour);
  }
  const auto [column, row] =
      nextHighlight(s.highlightColumn, s.highlightRow, code, s.halfCount, s.lastMenuIndex);
  s.highlightColumn = column;
  s.highlightRow = row;
  if (s.mousePresent) {
    pc.mouseSetPosition((column - 1) * 8, (row - 1) * 8);
  } else {
    // The exclusive or with 7 flips the three basic colour bits: foreground 7 on background 1
    // becomes 0 on 6. A monochrome display gets plain reverse video.
    if (s.isColourDisplay)
      reprintCell(video, column, row, 7 ^ s.foregroundColour, 7 ^ s.backgroundColour);
    else
      reprintCell(video, column, row, 0, 7);
    video.color(s.foregroundColour, s.backgroundColour);
    video.locate(s.promptRow, s.promptColumn);
  }
}

void drawMenu(Shell& shell) {
  auto& s = shell.state;
  auto& pc = shell.pc;
  auto& video = pc.video();
  const MenuLayout& layout = shell.tables.menu;
  const int promptRow = layout.promptRowAfterItems + s.halfCount;
  const int howToChooseRow = promptRow + 2;
  // 3. The text screen and its colours.
  video.setScreen(0);
  video.setPages(0, 0);
  if (video.info().columns != 80) video.setWidth(80);
  if (!s.isColourDisplay) s.backgroundColour = 0;
  // Text backgrounds are limited to 0..7: 12 becomes 4, and a negative remainder becomes 0. The
  // result is stored, so later users of the state see the reduced colour.
  s.backgroundColour = std::max(0, s.backgroundColour % 8);
  video.color(s.foregroundColour, s.backgroundColour, 0);
  if (s.mousePresent) pc.mouseSetPosition((s.highlightColumn - 1) * 8, (s.highlightRow - 1) * 8);
  // 4. The frame.
  video.cls();
  // The frame comes before the title, date and key bar because these are printed over its rows,
  // and the clock later writes into row 1 as well.
  video.printAt(1, 2, ch(201) + repeatChar(205, 76) + ch(187));
  video.printAt(25, 2, ch(200) + repeatChar(205, 76) + ch(188));
  for (int row = 2; row <= 24; ++row) {
    video.printAt(row, 2, ch(186));
    video.printAt(row, 79, ch(186));
  }
  // 5. Title, credit and institution lines.
  video.printAt(1, layout.titleColumn, layout.title);
  video.printAt(2, 19, shell.tables.menuCreditLine);
  video.printAt(3, 20, shell.tables.menuInstitutionLine);
  // 6. The items in two columns.
  video.setCursorVisible(false);
  for (int i = 1; i <= s.halfCount && i <= s.lastMenuIndex; ++i)
    video.printAt(4 + i, 4, itemLine(s, i));
  for (int i = s.halfCount + 1; i <= s.lastMenuIndex; ++i)
    video.printAt(4 + i - s.halfCount, 40, itemLine(s, i));
  if (!layout.fileLineLabel.empty()) {
    const FileLine line = fileLine(s, layout);
    video.printAt(line.row, line.column, line.text);
  }
  // 7. The function-key bar.
  drawBar(video, layout);
  // 8. The date, month-day-year.
  const std::string date = pc.dateText();
  // Keeps the first six characters and the last two, so mm-dd-yyyy is shown as mm-dd-yy.
  video.printAt(1, 5, date.substr(0, 6) + date.substr(date.size() - 2));
  // 9. The prompt.
  video.printAt(promptRow, layout.promptColumn, layout.prompt);
  video.setCursorVisible(true);
  // The cursor's place just after the prompt is saved before more text is printed; the clock and
  // the highlight return the cursor there after each print.
  s.promptRow = promptRow;
  s.promptColumn = video.cursorColumn();
  // 10. Page 0 shown, border in the background colour on a colour display.
  if (s.isColourDisplay) {
    video.setPages(0, 0);
    video.color(s.foregroundColour, s.backgroundColour, s.backgroundColour);
    video.locate(s.promptRow, s.promptColumn);
  }
  // 11. How to choose.
  if (s.mousePresent)
    video.printAt(howToChooseRow, 24, "Press key or point and click mouse");
  else
    video.printAt(howToChooseRow, 35, "Press a key");
}

namespace {

// How long the menu sleeps before it looks at its clock again (a key or a click wakes it
// sooner): ten times a second as on the PC, and on a real clock with no script running only
// when the clock shows another second (nothing else on the menu moves by itself), so a
// waiting menu costs the host one wake a second. The virtual clock keeps the ten looks, and
// with them every replay's timeline.
double clockLook(Shell& shell) {
  const auto& s = shell.state;
  auto& pc = shell.pc;
  if (!pc.realClock() || !s.commandScript.empty() || s.repeatMode) return 0.1;
  const double wait = pc.secondsUntilTimeTextChanges();
  // A demonstration that ends at midnight looks in time for the last second of the day.
  if (shell.tables.script.midnightEndsDemonstration && pc.secondsOfDay() > 86398)
    return std::min(wait, 0.1);
  return wait;
}

}  // namespace

void waitForMenuKey(Shell& shell) {
  auto& s = shell.state;
  auto& pc = shell.pc;
  auto& video = pc.video();
  const MenuLayout& layout = shell.tables.menu;
  const char maxLetter = lastLetter(s, layout);
  auto done = [&]() {
    if (s.mousePresent) pc.mouseHide();
  };
  for (;;) {
    // 1. The live clock.
    if (s.menuActive) {
      if (video.info().columns != 80) video.setWidth(80);
      video.setCursorVisible(false);
      video.printAt(1, 69, pc.timeText());
      video.locate(s.promptRow, s.promptColumn);
      video.setCursorVisible(true);
      pc.sleepSecondsOrInput(clockLook(shell));
    }
    // 2. The mouse buttons.
    if (s.mousePresent) {
      pc.mouseShow();
      if (pc.mousePresses(0).count > 0) s.pendingKey = "\r";
      if (pc.mousePresses(1).count > 0) s.pendingKey = pc::escKey();
    }
    // 3. A click chooses what is under the pointer.
    if (s.pendingKey == "\r") {
      s.pendingKey.clear();
      const auto [column, row] = cellUnderPointer(shell);
      const std::string hit = menuItemAt(s, layout, column, row);
      if (!hit.empty()) {
        setChoice(s, hit);
        if (hit == pc::escKey()) s.functionKey = 0;
        done();
        return;
      }
    }
    // 4. A right click leaves.
    if (s.pendingKey == pc::escKey()) {
      s.chosenKey = 27;
      done();
      return;
    }
    // 5..9. The keys.
    for (;;) {
      s.pendingKey = scriptHook(shell, pc.inkey());
      if (s.pendingKey.empty()) break;
      std::string key = pc::upperKey(s.pendingKey);
      s.chosenKey = static_cast<unsigned char>(key[0]);
      s.functionKey = 0;
      if (key == "[") {
        done();
        return;
      }
      if (key == "!") {
        s.chosenKey = 0;
        s.functionKey = pc::key::f4;
        done();
        return;
      }
      if (key == "\r") {
        const auto [column, row] = cellUnderPointer(shell);
        key = menuItemAt(s, layout, column, row);
        s.chosenKey = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
      }
      if (key == pc::escKey()) {
        s.chosenKey = 27;
        done();
        return;
      }
      if (key.size() == 2) {
        const int code = static_cast<unsigned char>(key[1]);
        s.functionKey = code;
        if (code == 0) {
          s.chosenKey = 27;
          s.functionKey = 0;
          done();
          return;
        }
        if (code >= pc::key::home && code <= pc::key::pgDn) {
          moveHighlight(shell, code);
          continue;
        }
        if (code >= pc::key::f1 && code <= pc::key::f5) {
          s.chosenKey = 0;
          done();
          return;
        }
        s.functionKey = 0;
        continue;
      }
      if (key.size() == 1 && key[0] >= 'A' && key[0] <= maxLetter) {
        done();
        return;
      }
    }
  }
}

void showDirectory(Shell& shell) {
  auto& s = shell.state;
  auto& pc = shell.pc;
  auto& video = pc.video();
  // Column 5, row 25 is the start of the "Esc: Exit" label, so Enter or a click without moving
  // first leaves the listing.
  s.highlightColumn = 5;
  s.highlightRow = 25;
  if (s.mousePresent) pc.mouseSetPosition(4 * 8, 24 * 8);
  video.setScreen(0);
  if (video.info().columns != 80) video.setWidth(80);
  video.color(s.foregroundColour, std::max(0, s.backgroundColour % 8));
  video.cls();
  try {
    video.printAt(1, 1, "The following files are in the current subdirectory of your disk:");
    video.newline();
    const std::vector<pc::DirEntry> entries = pc.dos().listDirectory();
    const std::uint64_t free = pc.dos().freeBytes();
    std::size_t width = 16;
    // The room for each entry includes its gap: two blanks after a file name, or the six
    // characters of " <DIR>" and one blank. With a longest file name of 20 the width is 22, and 80
    // / 22 gives 3 entries to a row.
    for (const auto& e : entries) width = std::max(width, e.name.size() + (e.directory ? 7 : 2));
    width = std::min<std::size_t>(width, 80);
    const std::size_t perRow = std::max<std::size_t>(1, 80 / width);
    video.newline();
    std::size_t inRow = 0;
    for (const auto& e : entries) {
      std::string cell = e.name + (e.directory ? " <DIR>" : "");
      // Cutting at 79 keeps a long name out of column 80, where printing could move the cursor to
      // the next row.
      if (cell.size() > 79) cell.resize(79);
      if (inRow == perRow) {
        video.newline();
        inRow = 0;
      }
      video.locate(video.cursorRow(), static_cast<int>(inRow * width) + 1);
      video.print(cell);
      ++inRow;
    }
    if (inRow > 0) video.newline();
    video.newline();
    video.print(std::to_string(free) + " Bytes free");
  } catch (const pc::DosError&) {
    // The rest of the script is dropped, since its next steps were meant for a listing that did
    // not appear.
    s.commandScript.clear();
    s.menuActive = true;
    showLocalError(shell, "Door of floppy drive is open or no disk is available to be read.");
    return;
  }
  // Switches off the clock and the highlight moves in waitForMenuKey, which would otherwise write
  // over the listing. It must be set again before the menu returns.
  s.menuActive = false;
  video.setCursorVisible(false);
  video.printAt(25, 5, "Esc: Exit");
  for (;;) {
    waitForMenuKey(shell);
    // The shared key wait also returns for letters and other function keys; these are ignored and
    // the listing stays.
    if (s.chosenKey == 27 || s.functionKey == pc::key::f2) break;
  }
  s.menuActive = true;
}

namespace {

// Step 12 of the menu: the undrawn menu takes the script's first character as the choice (a
// choice made in the key wait takes no further character).
void takeScriptChoice(ShellState& s) {
  auto& script = s.commandScript;
  s.chosenKey = pc::upperKey(script.substr(0, 1))[0] & 0xFF;
  const char c = script[0];
  script.erase(0, 1);
  // The script's characters for F1..F5.
  constexpr std::string_view kFunctionKeyChars = "?$@!%";
  if (c == '.') {
    s.chosenKey = 27;
  } else if (const auto f = kFunctionKeyChars.find(c); f != std::string_view::npos) {
    s.chosenKey = 0;
    s.functionKey = pc::key::f1 + static_cast<int>(f);
  }
  if (s.repeatMode && script.empty()) {
    s.chosenKey = 27;
    s.functionKey = 0;
  }
}

// F1..F5 chosen at the menu.
void runFunctionKey(Shell& shell) {
  auto& s = shell.state;
  // Each case sets its location before it starts work, so that a failure inside can be named. The
  // caller admits only F1 to F5, so the default case is F5.
  switch (s.functionKey) {
    case pc::key::f1:
      s.lastErrorLocation = location::pager;
      showPager(shell);
      break;
    case pc::key::f2:
      s.lastErrorLocation = location::directoryListing;
      showDirectory(shell);
      break;
    case pc::key::f3:
      s.lastErrorLocation = location::titleScreen;
      showTitleScreen(shell);
      break;
    case pc::key::f4:
      s.lastErrorLocation = location::f4Action;
      if (shell.tables.f4Action)
        shell.tables.f4Action(shell);
      else
        showPager(shell);
      break;
    default:
      loadAutoScript(shell);
      break;
  }
}

// Step 14: the item of the chosen letter (the file line's letter acts as the last item's; a
// "[" of the script, item 27, runs its DOS command).
void runChosenItem(Shell& shell) {
  auto& s = shell.state;
  const ProgramTables& t = shell.tables;
  // "A" is 65 and gives item 1. With 7 items and a file line, "H" gives 8 and is brought back to
  // 7.
  int item = s.chosenKey - 64;
  if (!t.menu.fileLineLabel.empty() && item == s.lastMenuIndex + 1) item = s.lastMenuIndex;
  s.currentItem = item;
  if (!s.isColourDisplay) {
    s.foregroundColour = s.defaultForeground;
    s.backgroundColour = s.defaultBackground;
  }
  // runMenu copies these back on its next round, so the highlight returns to where the choice was
  // made.
  s.rememberedHighlightColumn = s.highlightColumn;
  s.rememberedHighlightRow = s.highlightRow;
  if (item == t.implementedItem && t.runImplementedItem) {
    s.lastErrorLocation = location::demonstration + item;
    t.runImplementedItem(shell);
  } else if (item >= 1 && item <= s.lastMenuIndex) {
    s.lastErrorLocation = location::pager;
    showPager(shell);
  } else if (item == 27 && t.script.dosCommands) {
    s.lastErrorLocation = location::dosCommand;
    runScriptDosCommand(shell);
  }
}

// Step 15: after an item, the recording file closes and the colours of a repeat run that
// goes on at once are reset.
void afterItem(Shell& shell) {
  auto& s = shell.state;
  if (s.dataFileNumber != 0) closeDataFileAfterDemo(shell);
  s.rememberedCgaColour = s.screenMode < 3 ? s.foregroundColour : -1;
  // The four-colour screen's colour waits in rememberedCgaColour; the menu and the other text
  // screens get their own foreground back.
  releaseTextForeground(s);
  if (s.isColourDisplay && s.repeatMode && s.scriptDeadline - shell.pc.timer() < 0.5) {
    s.screenMode = 12;
    s.foregroundColour = s.defaultForeground;
    s.backgroundColour = s.defaultBackground;
    s.rememberedCgaColour = -1;
  }
}

}  // namespace

void runMenu(Shell& shell) {
  auto& s = shell.state;
  auto& video = shell.pc.video();
  for (;;) {
    // 1..11. Draw and wait, unless the script makes the choice at once.
    s.lastErrorLocation = location::menuDrawing;
    s.functionKey = 0;
    s.highlightColumn = s.rememberedHighlightColumn;
    s.highlightRow = s.rememberedHighlightRow;
    if (!s.isColourDisplay) {
      video.setScreen(0);
      s.foregroundColour = 7;
      s.backgroundColour = 0;
      video.color(7, 0);
    }
    // 2. On every display the menu takes the script's first character at once, without
    // drawing itself, unless it is a pause ("-") or a recording file's group ("{"). The menu
    // is drawn, and its key wait reads the script through the script hook on the clock, only
    // when the script is empty or begins with one of those.
    const std::string& script = s.commandScript;
    if (!script.empty() && script[0] != '-' && script[0] != '{') {
      takeScriptChoice(s);
    } else {
      drawMenu(shell);
      moveHighlight(shell, 0);
      s.lastErrorLocation = location::menuWaiting;
      waitForMenuKey(shell);
    }
    // 13. The choice.
    video.cls();
    if (s.chosenKey == 27) {
      video.setScreen(0);
      video.color(std::nullopt, std::nullopt, 0);
      // The Esc just read is spent: the menu of the next repeat pass must not take it again
      // as a right click (its key wait looks at pendingKey before it reads the keyboard).
      s.pendingKey.clear();
      return;
    }
    const bool functionKey = s.functionKey >= pc::key::f1 && s.functionKey <= pc::key::f5;
    try {
      if (functionKey)
        runFunctionKey(shell);
      else if (s.chosenKey != 0)
        runChosenItem(shell);
      if (s.functionKey < pc::key::f1 || s.functionKey > pc::key::f5) afterItem(shell);
    } catch (const BackToMenu&) {
      if (s.dataFileNumber != 0) closeDataFileAfterDemo(shell);
      releaseTextForeground(s);
      shell.rebuildDemoScreen = nullptr;
    }
    // 16. Back to the menu.
    s.currentItem = 0;
    s.pendingKey.clear();
    s.menuActive = true;
  }
}

}  // namespace shell
