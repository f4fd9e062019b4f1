// SPDX-License-Identifier: MIT
#pragma once
// The one state record of the shell of a demonstration program.
// It lives for the whole run of a program (inside shell::Shell) and is shared by the start-up,
// the menu, the pager, the explanation viewer, the command bar, the command script and the
// error handlers.
//
// Truth values: the original programs kept booleans as integers (true = -1, all bits set;
// false = 0). Here they are plain bool; nothing in the system depends on the integer form.
//
// Keys are held as key text: "" (no key), one character, or two characters for an extended
// key (a NUL followed by the BIOS scan code), e.g. std::string("\0\x48", 2) for Up.
#include <array>
#include <string>
#include <vector>

#include "platform/mouse.h"

namespace shell {

struct ShellState {
  // --- Machine facts and start-up (filled by runShell) -----------------------------------
  int dosMajorVersion = 0;
  bool isColourDisplay = true;           // false when the equipment word reports 80x25 monochrome
  bool mousePresent = false;             // the mouse driver answered the reset call
  unsigned char savedKeyboardFlags = 0;  // 0040:0017 as found at start (restored at a real end)
  int lastMenuIndex = 22;                // the program's (ProgramTables::lastMenuIndex)
  int screenMode = 12;  // graphics mode used by demonstrations (classic mode numbers)
  int defaultForeground = 15;
  int defaultBackground = 1;
  int foregroundColour = 15;
  int backgroundColour = 1;
  int rememberedCgaColour = -1;        // C-command colour of modes 1 and 2 carried over; -1 = none
  int idleSeconds = 45;                // the program's (ProgramTables::idleSeconds)
  std::vector<std::string> menuItems;  // index 0..lastMenuIndex (index 0: F4 name or unused)
  std::vector<std::string> helpLines;  // the notice; helpLines[0] is line 1
  int helpLineCount = 22;              // lines of the notice (22 or 23)
  std::string explanationText;         // searched by the explanation viewer
  int currentItem = 0;                 // menu item whose demonstration/action runs; 0 = none
  std::string seriesFileName;          // the data file under analysis (the menu's file line)
  // The text screens' foreground (menu, notice, directory, explanation page), kept aside
  // while a demonstration screen in mode 1, 2 or 11 holds foregroundColour for a colour of
  // its own; it comes back when the demonstration returns to the menu. -1 = none kept.
  int textForeground = -1;

  // --- Menu --------------------------------------------------------------------------------
  int halfCount = 11;       // floor(lastMenuIndex / 2 + 0.6)
  int highlightColumn = 4;  // text cell (1-based) of the highlight / mouse cursor
  int highlightRow = 5;
  int rememberedHighlightColumn = 4;  // the highlight kept while an item runs
  int rememberedHighlightRow = 5;
  int promptRow = 18;  // where the text cursor waits at the menu
  int promptColumn = 60;
  bool menuActive = true;  // the menu (not the directory listing) is on screen
  int chosenKey = 0;       // code of the chosen letter, 27 for Esc, 0 for none
  int functionKey = 0;     // 59..63 for F1..F5, 0 for none
  std::string pendingKey;  // last key text read

  // --- What a demonstration declares before startDemoScreen --------------------------------
  std::string commandKeys;                 // e.g. "EPRGCVZXABW"; shell commands end with "X"
  std::vector<std::string> commandLabels;  // one label per letter of commandKeys
  int lastView = 0;                        // highest view number
  std::string demoTitle;                   // title over the plot; empty -> menu name

  // --- Shell state used while a demonstration runs -----------------------------------------
  int currentView = 0;
  bool zoomed = false;
  bool paused = false;
  bool soundOn = false;
  bool tracking = false;
  bool exitRequested = false;
  int parameterDirection = 1;  // +1, or -1 when reached with Left or PgDn
  int highlightIndex = 0;      // index into commandLabels of the highlighted entry
  int commandColumn = 64;      // round(4/5 x text columns)
  double rowScale = 1.0;       // 1.21 in screen modes 11 and above
  int horizontalPixels = 640;
  int verticalPixels = 480;
  int axisColour = 3;
  int shadowColour = 5;
  int highestModeUsed = 0;  // highest screen mode successfully set so far
  std::array<int, 16> paletteTable{0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  std::string lastKey;                   // the last key read by the command poll
  int shownViewNumber = -1;              // view number last printed after the View entry; -1 none
  int mouseMotionSum = 0;                // vertical mickeys summed by the command poll
  pc::MouseState mouseSeen{-1, -1, -1};  // the mouse's position and buttons at the last query

  // --- Command script, usage log, data recording -------------------------------------------
  std::string commandScript;    // pending scripted keystrokes; first char is the next step
  double scriptDeadline = 0.0;  // seconds since midnight of the next step; 0 = at once
  bool repeatMode = false;
  bool usageLogging = false;  // only with ScriptFeatures::usageLog
  std::string usageLogName = "USE.LOG";
  double visitStart = 0.0;  // 0 = no visit open
  double visitIdleDeadline = 0.0;
  std::string usedLetters;            // demonstration letters of the visit, each once
  std::string dataFileName;           // data recording file; empty = none
  bool recording = false;             // the data recording file is open
  int dataFileNumber = 0;             // DOS file number of the open recording file; 0 = none
  bool keepDataFileOpen = false;      // the script began with a brace group
  bool explainerOpen = false;         // the explanation viewer is on screen
  bool suppressFrameRebuild = false;  // title screen / pager waiting: transitions don't rebuild

  // --- Errors ------------------------------------------------------------------------------
  int lastErrorCode = 0;      // 5 illegal function call, 7 out of memory, 61 disk full...
  int lastErrorLocation = 0;  // stable number naming the place of the failure
};

}  // namespace shell
