// SPDX-License-Identifier: MIT
#pragma once
// One run of the launcher: start-up, the start screen, the menu of the menu file's entries,
// the document pager and printing, and the exit code (1..26 for a program entry, 0 to quit).
// Everything lives in the Launcher object of the run; there is no global state.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "launcher/document.h"
#include "launcher/machine.h"
#include "launcher/menu_file.h"

namespace pc {
class Pc;
}

namespace launcher {

inline constexpr const char* kReadmeName = "README.TXT";

// ---- pure decisions (tables of the screens) ------------------------------------------------

// The start screen's click map at a text cell: Enter, Esc, F1, F2 or "" for none.
std::string startScreenClick(int row, int column);
// The menu's click map at a text cell: an entry letter, Down, Up, Enter, Esc or "".
std::string menuClick(const MenuTable& menu, int row, int column);
// The pager's row-25 click ranges by x pixel; "" outside every range.
std::string pagerStatusClick(int x);
// A movement key (scan code) in the menu: the new selection, or 0 when refused (Pc::errorBeep).
int moveSelection(int selected, int scan, int entryCount);
// Whether a document of `count` lines is paged (status bar with the moving keys). A document
// of 24 lines is paged too, so that its last line can be reached.
inline bool isPaged(int count) { return count > 23; }

// Where the run is, shown as the location on the internal-error screen.
enum class Location {
  startUp = 1,
  startScreen = 2,
  requirementCheck = 3,
  menu = 4,
  document = 5,
  printing = 6,
  exit = 7
};

// The text cell of a menu entry's cell.
inline int entryRow(int n) { return n <= 13 ? n + 6 : n - 7; }
inline int entryColumn(int n) { return n <= 13 ? 4 : 43; }

class Launcher {
 public:
  explicit Launcher(pc::Pc& pc);
  // The whole run; ends through pc.exit (pc::Halt). Unexpected failures end on the
  // internal-error screen.
  [[noreturn]] void run();

  const MenuTable& menu() const { return menu_; }
  const MachineProfile& machine() const { return machine_; }
  Location location() const { return location_; }

 private:
  void startUp();
  [[noreturn]] void startScreenLoop();
  void clearWithHeading();
  void drawIntroScreen();
  void menuSequence();
  void chooseEntry();
  void drawMenuScreen();
  void highlightEntry();
  void writeEntryCell(int n, bool inverse, bool asOnScreen);
  [[noreturn]] void exitSequence();

  // Documents (pager.cpp).
  void loadDocument(const std::string& name, int buffer);
  void viewDocument(int buffer);
  void printReadme();
  bool printerReady();

  void write(std::string_view text);  // the text output rule, one item
  int bg() const { return screenBackground(machine_); }

  pc::Pc& pc_;
  MenuTable menu_;
  MachineProfile machine_;
  std::array<DocumentBuffer, 2> buffers_;
  std::string lastDocumentName_;
  int selectedEntry_ = 0;
  int previousHighlight_ = 1;
  std::string pendingKey_;
  std::uint8_t savedFlags_ = 0;
  Location location_ = Location::startUp;
};

// The program's run: the Launcher of this PC, with the internal-error screen around it.
void runLauncher(pc::Pc& pc);

}  // namespace launcher
