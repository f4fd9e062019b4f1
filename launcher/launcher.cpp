// SPDX-License-Identifier: MIT
#include "launcher/launcher.h"

#include <new>
#include <stdexcept>

#include "launcher/screen.h"
#include "launcher/text.h"
#include "platform/errors.h"
#include "platform/keys.h"
#include "platform/pc.h"

namespace launcher {

// ---- pure decisions -----------------------------------------------------------------------

std::string startScreenClick(int row, int column) {
  // Rows and columns are character cells counted from 1; startScreenLoop() gets them from mouse
  // pixels by / 8 + 1, so y 168 to 175 is row 22. The ranges must follow the labels that
  // drawIntroScreen() prints: " Esc " comes after the six characters of "Press " at column 42 and
  // so fills 48 to 52.
  if (row == 22 && column >= 9 && column <= 18) return pc::enterKey();
  if (row == 22 && column >= 48 && column <= 52) return pc::escKey();
  if (row == 24 && column >= 9 && column <= 14) return pc::extendedKey(pc::key::f1);
  if (row == 24 && column >= 48 && column <= 51) return pc::extendedKey(pc::key::f2);
  return "";
}

std::string menuClick(const MenuTable& menu, int row, int column) {
  std::string key;
  const int count = menu.entryCount;
  // Left column, entries 1 to 13 on rows 7 to 19. Row 9 is entry 3 and gives character 67, "C",
  // the same key as typing the letter. The width test comes last because the entry may be looked
  // up only once the row is known to hold one.
  if (row > 6 && row < 20 && row < 7 + count && column >= 4 &&
      column <= menu.entry(row - 6).entryWidth + 3)
    key = std::string(1, static_cast<char>(row + 58));
  // Right column, from entry 14 on. Row 7 passes only with at least 14 entries and gives character
  // 78, "N".
  if (row > 6 && row < count - 6 && column >= 43 && column <= menu.entry(row + 7).entryWidth + 42)
    key = std::string(1, static_cast<char>(row + 71));
  if (row == 22 && column >= 25 && column <= 27) key = pc::extendedKey(pc::key::down);
  if (row == 22 && column >= 32 && column <= 34) key = pc::extendedKey(pc::key::up);
  if (row == 22 && column >= 68 && column <= 75) key = pc::enterKey();
  if (row == 24 && column >= 10 && column <= 14) key = pc::escKey();
  return key;
}

std::string pagerStatusClick(int x) {
  struct Range {
    int from, to, scan;
  };
  // Pixel ranges along the status line, both ends included. A click in a gap between them, such as
  // x 180, gives no key.
  static constexpr Range ranges[] = {
      {120, 160, pc::key::home}, {200, 240, pc::key::pgUp}, {280, 296, pc::key::up},
      {336, 352, pc::key::down}, {392, 432, pc::key::pgDn}, {472, 504, pc::key::end},
  };
  if (x < 80) return pc::enterKey();
  for (const auto& r : ranges)
    if (x >= r.from && x <= r.to) return pc::extendedKey(r.scan);
  if (x >= 552 && x <= 632) return pc::escKey();
  return "";
}

// Returns the entry to move to, or 0 when the key leads nowhere, which chooseEntry() answers with
// a beep. Up and Down wrap round the ends. Left and Right jump 13, the length of a column, and do
// not wrap: with 20 entries, Right from 5 gives 18, but from 8 it would need 21 and gives 0.
int moveSelection(int selected, int scan, int entryCount) {
  switch (scan) {
    case pc::key::home:
      return 1;
    case pc::key::up:
      return selected - 1 < 1 ? entryCount : selected - 1;
    case pc::key::left:
      return selected - 13 >= 1 ? selected - 13 : 0;
    case pc::key::right:
      return selected + 13 <= entryCount ? selected + 13 : 0;
    case pc::key::end:
      return entryCount;
    case pc::key::down:
      return selected + 1 > entryCount ? 1 : selected + 1;
    default:
      return 0;
  }
}

// ---- the run --------------------------------------------------------------------------------

Launcher::Launcher(pc::Pc& pc) : pc_(pc) {}

void Launcher::write(std::string_view text) { pc_.video().print(text); }

void Launcher::run() {
  startUp();
  const auto tail = pc_.commandTail();
  const auto first = tail.find_first_not_of(' ');
  // Leading spaces are skipped, but the rest must be exactly R in either case; a trailing space
  // makes it something else.
  const bool openMenu = first != std::string::npos && upperCase(tail.substr(first)) == "R";
  if (openMenu) {
    // The waiting Enter makes startScreenLoop() pass over its key wait, and the requirement check
    // inside it, and go straight to the menu.
    pendingKey_ = pc::enterKey();
  } else {
    drawIntroScreen();
  }
  startScreenLoop();
}

void Launcher::startUp() {
  location_ = Location::startUp;
  pc_.video().cls();
  // This byte holds the BIOS keyboard flags. Bit 0x20 is Num Lock, turned off for the run; the
  // saved byte goes back in exitSequence().
  savedFlags_ = pc_.peek(0x40, 0x17);
  pc_.poke(0x40, 0x17, static_cast<std::uint8_t>(savedFlags_ & ~0x20));
  loadDocument(kReadmeName, 0);
  menu_ = readMenuFile(pc_.dos());
  machine_ = detectMachine(pc_);
}

// The text mode, cleared in the normal colours, with the publisher's name over its bar; the
// colours are left at bright white.
void Launcher::clearWithHeading() {
  auto& v = pc_.video();
  setLauncherTextMode(pc_);
  normalColours(v, bg());
  v.cls();
  v.color(10);
  v.printAt(2, 45, "BRAKEMOOR");
  v.color(4);
  v.printAt(3, 43, std::string(34, '\xDB'));
  v.color(15);
}

void Launcher::drawIntroScreen() {
  location_ = Location::startScreen;
  auto& v = pc_.video();
  if (machine_.hasMouse) pc_.mouseHide();
  clearWithHeading();
  v.locate(5, 1);
  // Long lines push the following ones down; nothing scrolls the title away.
  ClippedWriter text(v, 25);
  // A README shorter than 17 lines is no special case, since line() gives blanks past its end.
  for (int n = 1; n <= 17; ++n) {
    text.write("  ");
    text.write(buffers_[0].line(n));
    text.lineEnd();
  }
  // Only the first part is placed; label and ending follow on from the cursor, so a longer first
  // part shifts the label away from the columns startScreenClick() tests.
  const auto help = [&](int row, int column, std::string_view before, std::string_view label,
                        std::string_view after) {
    normalColours(v, bg());
    v.printAt(row, column, before);
    inverseColours(v, bg());
    write(label);
    normalColours(v, bg());
    write(after);
  };
  help(22, 5, "Press ",
       " \x1B"
       "Enter ",
       " to run program.");
  help(22, 42, "Press ", " Esc ", " to exit.");
  help(24, 5, "Press ", " F1 ", " to view documentation.");
  help(24, 42, "Press ", " F2 ", " to print documentation.");
  if (machine_.hasMouse) pc_.mouseShow();
}

void Launcher::startScreenLoop() {
  for (;;) {
    // Set again on each round because the menu leaves its own value behind, and runLauncher()
    // reports this value when an exception ends the run.
    location_ = Location::startScreen;
    while (pendingKey_.empty()) {
      pendingKey_ = pc_.inkey();
      if (machine_.hasMouse) {
        pc_.mouseShow();
        // The right button counts as Esc. The left button is read after it, so a left click on a
        // label wins over both that and a typed key.
        if (buttonPressed(pc_, 1)) pendingKey_ = pc::escKey();
        if (buttonPressed(pc_, 0)) {
          const auto at = pc_.mousePosition();
          const std::string key = startScreenClick(at.y / 8 + 1, at.x / 8 + 1);
          if (!key.empty()) pendingKey_ = key;
          if (pendingKey_.empty()) pc_.errorBeep();
        }
      }
      if (pendingKey_ == pc::enterKey()) {
        location_ = Location::requirementCheck;
        // A result other than 0 drops the Enter, so the wait goes on at the start screen instead
        // of opening the menu.
        if (checkRequirements(pc_, menu_.requirementLine, machine_) != 0) pendingKey_.clear();
        location_ = Location::startScreen;
      }
    }
    // The key is copied and cleared before it is acted on; otherwise the next round would find it
    // still waiting and repeat it.
    const std::string key = pendingKey_;
    pendingKey_.clear();
    if (key == pc::enterKey()) {
      menuSequence();
    } else if (key == pc::escKey()) {
      // A kiosk's visitor cannot leave: the start screen comes back.
      if (pc_.kiosk()) {
        drawIntroScreen();
        continue;
      }
      // exitSequence() uses the selected entry as the exit code, so 0 tells the caller that
      // nothing was chosen.
      selectedEntry_ = 0;
      exitSequence();
    } else if (key == pc::extendedKey(pc::key::ctrlHome) && pc_.kiosk()) {
      // The operator's key, as in a repeat run of the programs: Ctrl+Home, then Esc within
      // half a second. Anything else is passed over without a sound.
      pc_.sleepSeconds(0.5);
      if (pc_.inkey() == pc::escKey()) {
        selectedEntry_ = 0;
        exitSequence();
      }
    } else if (key == pc::extendedKey(pc::key::f1)) {
      viewDocument(0);
      drawIntroScreen();
    } else if (key == pc::extendedKey(pc::key::f2)) {
      printReadme();
    } else {
      pc_.errorBeep();
    }
  }
}

void Launcher::menuSequence() {
  for (;;) {
    location_ = Location::menu;
    chooseEntry();
    if (selectedEntry_ == 0) {
      drawIntroScreen();
      return;
    }
    // With an empty menu chooseEntry() still selects 1, so the count is tested before the table is
    // read.
    const std::string target = upperCase(
        selectedEntry_ <= menu_.entryCount ? menu_.entry(selectedEntry_).entryTarget : "");
    // A target that is no document ends the run here with the entry's number as exit code; the
    // lines below deal with documents only.
    if (!isDocumentTarget(target)) exitSequence();
    // Opening the same document twice in a row uses buffer 1 as it is. The name is stored after
    // loading, so a load that throws does not count as done.
    if (target != lastDocumentName_) {
      pc_.video().cls();
      loadDocument(target, 1);
      lastDocumentName_ = target;
    }
    viewDocument(1);
    // A menu of one document entry opens no menu (the entry is chosen at once); coming back
    // to the start screen keeps the launcher from showing the same document forever.
    if (menu_.entryCount <= 1) {
      drawIntroScreen();
      return;
    }
  }
}

void Launcher::chooseEntry() {
  if (menu_.entryCount <= 1) {
    selectedEntry_ = 1;
    return;
  }
  drawMenuScreen();
  for (;;) {
    std::string key = pc_.inkey();
    // Only one-character keys are raised to capitals. In a two-character key the second is a scan
    // code, which a change of case could turn into another key.
    if (key.size() == 1) key = upperCase(key);
    if (machine_.hasMouse) {
      pc_.mouseShow();
      if (buttonPressed(pc_, 1)) key = pc::escKey();
      if (buttonPressed(pc_, 0)) {
        const auto at = pc_.mousePosition();
        const std::string clicked = menuClick(menu_, at.y / 8 + 1, at.x / 8 + 1);
        if (!clicked.empty()) key = clicked;
        if (key.empty()) pc_.errorBeep();
      }
    }
    if (key == pc::enterKey()) return;
    if (key == pc::escKey()) {
      selectedEntry_ = 0;
      return;
    }
    if (key.size() == 2) {
      // highlightEntry() needs the old entry to take its marking off, so it is kept before the
      // selection moves.
      previousHighlight_ = selectedEntry_;
      const int next =
          moveSelection(selectedEntry_, static_cast<unsigned char>(key[1]), menu_.entryCount);
      if (next == 0) {
        pc_.errorBeep();
      } else if (next != selectedEntry_) {
        selectedEntry_ = next;
        highlightEntry();
      }
    } else if (!key.empty()) {
      // "A" is 65 and so entry 1, "C" is entry 3. A letter within the menu chooses at once,
      // without Enter; other characters beep.
      const int n = static_cast<unsigned char>(key[0]) - 64;
      if (n >= 1 && n <= menu_.entryCount) {
        selectedEntry_ = n;
        return;
      }
      pc_.errorBeep();
    }
  }
}

void Launcher::drawMenuScreen() {
  auto& v = pc_.video();
  if (machine_.hasMouse) pc_.mouseHide();
  // Both start at 1, so each visit to the menu begins at the top and the first highlightEntry()
  // touches no other cell.
  selectedEntry_ = 1;
  previousHighlight_ = 1;
  clearWithHeading();
  for (int n = 1; n <= menu_.entryCount; ++n) {
    writeEntryCell(n, false, false);
    // The cell has to be written first, because highlightEntry() reads its text back from the
    // screen.
    if (n == 1) highlightEntry();
  }
  normalColours(v, bg());
  drawBox(v, 5, 3, 21, 76);
  v.printAt(5, 5, " Menu ");
  const auto normal = [&](std::string_view t) {
    normalColours(v, bg());
    write(t);
  };
  const auto inverse = [&](std::string_view t) {
    inverseColours(v, bg());
    write(t);
  };
  // The lengths of these pieces place the labels where menuClick() expects them: 4 + 6 + 5 + 10
  // puts the down arrow's label at column 25. Changing any wording on the row means changing those
  // ranges too.
  v.locate(22, 4);
  normal("Press ");
  // With 5 entries this reads " A-E ".
  inverse(std::string(" A-") + static_cast<char>(64 + menu_.entryCount) + " ");
  normal(" or press ");
  inverse(" \x19 ");
  normal(" or ");
  inverse(" \x18 ");
  normal(" to select an option, then press ");
  inverse(
      " \x1B"
      "Enter ");
  normalColours(v, bg());
  v.locate(24, 4);
  normal("Press ");
  inverse(" Esc ");
  normal(" to quit");
  if (machine_.hasMouse) pc_.mouseShow();
}

// Writes one entry in normal or inverse colours. The text is built from the menu the first time
// and read from the screen afterwards, so that recolouring a long name keeps whatever was drawn
// over it since, such as the box frame.
void Launcher::writeEntryCell(int n, bool inverse, bool asOnScreen) {
  auto& v = pc_.video();
  const MenuEntry& e = menu_.entry(n);
  std::string text;
  if (asOnScreen) {
    // The cell as it stands on the screen, followed across the row end like the text was.
    int row = entryRow(n), column = entryColumn(n);
    for (int i = 0; i < e.entryWidth && row <= 25; ++i) {
      text += static_cast<char>(v.charAt(row, column));
      if (++column > 80) {
        column = 1;
        ++row;
      }
    }
  } else {
    text = std::string(" ") + static_cast<char>(64 + n) + ": " + e.entryName + " ";
  }
  if (inverse) {
    inverseColours(v, bg());
  } else {
    normalColours(v, bg());
  }
  // Names longer than half the box run on into the next rows, but never scroll the screen.
  v.locate(entryRow(n), entryColumn(n));
  ClippedWriter(v, 25).write(text);
}

void Launcher::highlightEntry() {
  if (machine_.hasMouse) pc_.mouseHide();
  // The old cell goes first: when both numbers are the same, the entry must end up inverse.
  writeEntryCell(previousHighlight_, false, true);
  writeEntryCell(selectedEntry_, true, true);
  normalColours(pc_.video(), bg());
  if (machine_.hasMouse) pc_.mouseShow();
}

// The one way out for both quitting and starting a program: it puts the keyboard flags back,
// clears the screen and ends the run with the selected entry as exit code.
void Launcher::exitSequence() {
  location_ = Location::exit;
  pc_.poke(0x40, 0x17, savedFlags_);
  pc_.video().color(7);
  pc_.video().cls();
  pc_.exit(selectedEntry_);
}

void runLauncher(pc::Pc& pc) {
  // Made outside the try block so that the handlers can still ask it for its location.
  Launcher launcher(pc);
  try {
    launcher.run();
  } catch (const pc::DosError& e) {
    showInternalError(pc, e.code(), static_cast<int>(launcher.location()));
  } catch (const std::bad_alloc&) {
    // Must stand before the std::exception handler, which would otherwise take it, as bad_alloc
    // derives from that class.
    showInternalError(pc, pc::err::outOfMemory, static_cast<int>(launcher.location()));
  } catch (const std::exception&) {
    showInternalError(pc, 51, static_cast<int>(launcher.location()));
  }
}

}  // namespace launcher
