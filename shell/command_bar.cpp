// SPDX-License-Identifier: MIT
#include "shell/command_bar.h"

#include <algorithm>
#include <cmath>

#include "platform/ascii.h"
#include "platform/errors.h"
#include "platform/keys.h"
#include "platform/numbers.h"
#include "shell/explanation.h"
#include "shell/script.h"

namespace shell {

namespace {

// Entry 7 holds 7, and setPalette relies on that: a different value there tells it that the table
// has been changed and must be loaded again.
constexpr std::array<int, 16> kStandardTable{0,  1,  2,  3,  4,  5,  20, 7,
                                             56, 57, 58, 59, 60, 61, 62, 63};

int roundInt(double x) { return static_cast<int>(pc::roundHalfEven(x)); }

bool scriptHeadIs(const ShellState& s, char upper) {
  return !s.commandScript.empty() && pc::ascii::upper(s.commandScript[0]) == upper;
}

// Counts the keys behind "X": for "EPXAB", X is at index 2 of 5 keys, which leaves 5 - 2 - 1 = 2
// parameters. Without an "X" there are none.
int parameterCount(const ShellState& s) {
  const int xi = exitIndex(s);
  return xi < 0 ? 0 : static_cast<int>(s.commandKeys.size()) - xi - 1;
}

// Only the starting row is scaled, so entries stay on adjacent rows: at a scale of 1.21 the first
// two land on rows 24 and 25.
int parameterRow(const ShellState& s, int j) { return roundInt(s.rowScale * 20 + j); }

int commandsColumn(const ShellState& s) { return roundInt(s.commandColumn * 33.0 / 32.0 - 3); }

void printLabel(Shell& shell, int entry) {
  auto& s = shell.state;
  // Callers may pass the -1 of a failed key search, and the labels may be fewer than the keys;
  // both print nothing.
  if (entry < 0 || entry >= static_cast<int>(s.commandLabels.size())) return;
  shell.pc.video().printAt(commandEntryRow(s, entry), s.commandColumn - 3,
                           s.commandLabels[static_cast<std::size_t>(entry)]);
}

// Loads the 16 palette registers from the table; adapters without palette registers refuse.
void loadPaletteTable(Shell& shell) {
  auto& video = shell.pc.video();
  try {
    // The first register that is refused ends the loop, so the remaining ones are not tried.
    for (int i = 0; i < 16; ++i)
      video.palette(i, shell.state.paletteTable[static_cast<std::size_t>(i)]);
  } catch (const pc::DosError&) {
  }
}

// The keyboard backlog rule: more than 12 keystrokes waiting in the BIOS ring are all
// discarded (head moved onto tail).
void discardKeyBacklog(pc::Pc& pc) {
  const std::uint16_t head = pc.peekWord(0x40, 0x1A);
  const std::uint16_t tail = pc.peekWord(0x40, 0x1C);
  // The ring is 32 bytes long with two bytes per keystroke, and adding 32 keeps the difference
  // positive after the tail has wrapped. Head 0x3A and tail 0x22 give (34 - 58 + 32) % 32 = 8
  // bytes, or 4 keystrokes.
  const int waiting = ((tail - head + 32) % 32) / 2;
  if (waiting > 12) {
    // Equal head and tail mean an empty ring. The word is written one byte at a time, low byte
    // first.
    pc.poke(0x40, 0x1A, static_cast<std::uint8_t>(tail & 0xFF));
    pc.poke(0x40, 0x1B, static_cast<std::uint8_t>(tail >> 8));
  }
}

}  // namespace

// ---- pure rules -----------------------------------------------------------------------------

int fallbackMode(int mode) {
  // Repeated calls always end at 0, which is what lets the loop in startDemoScreen finish: from 4
  // the chain is 3, 1, 2, 0.
  if (mode > 3) return mode - 1;
  if (mode == 3) return 1;
  if (mode == 1) return 2;
  return 0;
}

// Differs from fallbackMode only at the bottom, where it returns to 12 instead of reaching text
// mode, so repeated Graphics commands go round the graphics modes.
int graphicsCommandMode(int mode) {
  if (mode > 3) return mode - 1;
  if (mode == 3) return 1;
  if (mode == 1) return 2;
  return 12;
}

int scaledRow(const ShellState& state, double r) { return roundInt(state.rowScale * r); }

int commandEntryRow(const ShellState& state, int entry) {
  return roundInt(state.rowScale * 4 + entry);
}

int exitIndex(const ShellState& state) {
  const auto p = state.commandKeys.find('X');
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

std::string commandName(const ShellState& state, char letter) {
  switch (letter) {
    case 'E':
      return "Explain";
    case 'P':
      // Both names are seven characters long because printLabel writes over the old label without
      // clearing it; an unpadded "Pause" would leave the end of "Proceed" standing. The same holds
      // for the Track and Sound pairs.
      return state.paused ? "Proceed" : "Pause  ";
    case 'R':
      return "Restart";
    case 'G':
      return "Graphics";
    case 'C':
      return "Color";
    case 'M':
      return "Magnify";
    case 'T':
      return state.tracking ? "Untrack" : "Track  ";
    case 'S':
      return state.soundOn ? "Silence" : "Sound  ";
    case 'V':
      return "View";
    case 'Z':
      return "Zoom";
    case 'X':
      return "Exit";
    default:
      return "";
  }
}

// Up and Down wrap around at the ends. A firstParameter of -1, meaning no parameters, leaves the
// highlight where it is for the sideways and page keys.
int moveHighlightIndex(int index, int scanCode, int entryCount, int firstParameter) {
  const int n = entryCount - 1;
  switch (scanCode) {
    case pc::key::home:
      return 0;
    case pc::key::up:
      return index <= 0 ? n : index - 1;
    case pc::key::end:
      return n;
    case pc::key::down:
      return index >= n ? 0 : index + 1;
    case pc::key::pgUp:
    case pc::key::right:
    case pc::key::pgDn:
    case pc::key::left:
      return firstParameter >= 0 && firstParameter <= n ? firstParameter : index;
    default:
      return index;
  }
}

// ---- the screen -----------------------------------------------------------------------------

void buildCommandLabels(Shell& shell) {
  auto& s = shell.state;
  // The list only grows, so labels that the demonstration has already stored for its parameters
  // survive a rebuild. Without an "X" the loop below fills nothing.
  if (s.commandLabels.size() < s.commandKeys.size()) s.commandLabels.resize(s.commandKeys.size());
  const int xi = exitIndex(s);
  for (int i = 0; i <= xi; ++i) {
    const char letter = s.commandKeys[static_cast<std::size_t>(i)];
    s.commandLabels[static_cast<std::size_t>(i)] =
        std::string(1, letter) + ": " + commandName(s, letter);
  }
  if (s.demoTitle.empty() && s.currentItem >= 0 &&
      s.currentItem < static_cast<int>(s.menuItems.size()))
    s.demoTitle = s.menuItems[static_cast<std::size_t>(s.currentItem)];
}

void applyColours(Shell& shell) {
  auto& s = shell.state;
  auto& video = shell.pc.video();
  const int mode = video.mode();
  try {
    if (mode == 1) {
      video.color(std::clamp(s.foregroundColour, 0, 15), 1);
    } else if (mode == 2 || video.info().text) {
      // Two-colour CGA graphics keep their colours.
    } else if (video.info().colours == 16) {
      video.color(std::clamp(s.foregroundColour, 0, 15), std::clamp(s.backgroundColour, 0, 15));
    } else {
      video.color(std::clamp(s.foregroundColour, 0, 15));
    }
  } catch (const pc::DosError&) {
  }
}

void setPalette(Shell& shell, int step) {
  auto& s = shell.state;
  auto& video = shell.pc.video();
  // No palette work is done until the run has used mode 7 or higher, so highestModeUsed must be up
  // to date before this is called.
  if (s.highestModeUsed < 7) return;
  if (step != 0) {
    if (!s.isColourDisplay) return;
    // The second modulo handles a step below zero: entry 0 with step -1 gives -1, then 63, and 63
    // with step +1 goes back to 0.
    for (int& entry : s.paletteTable) entry = ((entry + step) % 64 + 64) % 64;
    loadPaletteTable(shell);
    return;
  }
  if (s.screenMode <= 2) return;
  // Entry 7 away from 7 shows that the table was altered, so every register is loaded again;
  // otherwise the single call further down is enough.
  if (s.isColourDisplay && s.paletteTable[7] != 7) {
    s.paletteTable = kStandardTable;
    if (s.backgroundColour != 0) s.paletteTable[static_cast<std::size_t>(s.shadowColour & 15)] = 0;
    loadPaletteTable(shell);
    return;
  }
  try {
    if (s.backgroundColour == 0)
      video.paletteReset();
    else
      video.palette(s.shadowColour & 15, 0);
  } catch (const pc::DosError&) {
  }
}

bool modeHoldsForeground(int mode) { return mode == 1 || mode == 2 || mode == 11; }

void releaseTextForeground(ShellState& s) {
  // A value of -1 means that nothing was kept aside, so a second call changes nothing.
  if (s.textForeground < 0) return;
  s.foregroundColour = s.textForeground;
  s.textForeground = -1;
}

void colourCycle(Shell& shell, bool deferToScript, bool restoring) {
  auto& s = shell.state;
  const int mode = s.screenMode;
  if (mode == 2) return;
  if (mode == 1) {
    // Mode 1 steps through 0 to 15 but passes over 7, going from 6 straight to 8. The extra + 16
    // also accepts the -1 that startDemoScreen can leave here, which becomes 0.
    s.foregroundColour = ((s.foregroundColour + 1) % 16 + 16) % 16;
    if (s.foregroundColour == 7) s.foregroundColour = 8;
  }
  if (mode == 11) {
    s.foregroundColour = 7;
    s.axisColour = 7;
    s.shadowColour = 7;
    // On a colour display the step below moves the background on by one, which is what gives
    // startDemoScreen's lowered background back: raising 0 to 1 there as well would leave the
    // background one above where it was (1, the default, would become 2).
    if (s.backgroundColour == 0 && !(restoring && s.isColourDisplay)) s.backgroundColour = 1;
  }
  while (s.backgroundColour < 0) s.backgroundColour += 16;
  if (!s.isColourDisplay) {
    s.foregroundColour %= 8;
    s.backgroundColour %= 8;
  }
  if (mode > 2 && s.isColourDisplay) {
    // Undoes the lowering in startDemoScreen: a background of 0 arrives as -1, is raised to 15
    // above and becomes 0 again here. The palette call follows because its result depends on the
    // new background.
    s.backgroundColour = (s.backgroundColour + 1) % 16;
    setPalette(shell, 0);
  }
  // In a run of scripted "C" steps only the last one applies its colours, which avoids showing the
  // sets in between.
  if (!(deferToScript && scriptHeadIs(s, 'C'))) applyColours(shell);
}

void drawFrame(Shell& shell) {
  auto& s = shell.state;
  auto& video = shell.pc.video();
  // The mode must be set first: the size and the column count read below are those of the new
  // mode, and the colours are applied to the new screen.
  video.setScreen(s.screenMode);
  setPalette(shell, 0);
  applyColours(shell);
  video.setWindowScreen(0, 0, 639, 479);
  s.horizontalPixels = video.info().width;
  s.verticalPixels = video.info().height;
  // An 80-column mode puts the command column at 64, a 40-column mode at 32; the labels and marks
  // are placed relative to it.
  s.commandColumn = roundInt(0.8 * video.info().columns);
  s.rowScale = s.screenMode >= 11 ? 1.21 : 1.0;
  // -1 records that no view number is on the screen; the label loop below replaces it once it has
  // printed one. A zoomed screen returns early and keeps -1.
  s.shownViewNumber = -1;
  if (s.zoomed) return;

  const int c = s.commandColumn;
  const int axis = s.axisColour;
  const int shadow = s.shadowColour;
  // Command box.
  const int n = static_cast<int>(s.commandKeys.size()) - 1;
  video.line(444, 10, 626, 20 * n + 77, axis, pc::LineKind::box);
  video.line(454, 20 * n + 79, 638, 20 * n + 89, shadow, pc::LineKind::filledBox);
  video.line(628, 20, 638, 20 * n + 89, shadow, pc::LineKind::filledBox);
  // toggleHighlight looks for the "C" of this caption to tell whether the command bar is on the
  // screen, so its text and its position must agree with the test there.
  if (n > 0) video.printAt(scaledRow(s, 2), commandsColumn(s), "Commands");
  video.line(444, 46, 626, 46, axis);
  for (int i = 0; i <= n; ++i) {
    printLabel(shell, i);
    if (s.commandKeys[static_cast<std::size_t>(i)] == 'V') {
      video.printAt(commandEntryRow(s, i), c + 4, pc::formatNumber(s.currentView + 1));
      s.shownViewNumber = s.currentView;
    }
  }
  // Parameter box.
  const int p = parameterCount(s);
  if (p > 0) {
    // Each parameter adds 20 logical units. With two of them the box ends at 411 and the shadow
    // below it runs from 413 to 423.
    video.line(444, 322, 626, 20 * p + 371, axis, pc::LineKind::box);
    video.line(454, 20 * p + 373, 638, 20 * p + 383, shadow, pc::LineKind::filledBox);
    video.line(628, 332, 638, 20 * p + 383, shadow, pc::LineKind::filledBox);
    video.printAt(scaledRow(s, 18), commandsColumn(s) - (p > 1 ? 1 : 0),
                  p > 1 ? "Parameters" : "Parameter");
    video.line(444, 358, 626, 358, axis);
  }
  // Plot frame and title.
  video.line(0, 10, 420, 465, axis, pc::LineKind::box);
  video.line(10, 467, 430, 477, shadow, pc::LineKind::filledBox);
  video.line(422, 20, 430, 477, shadow, pc::LineKind::filledBox);
  // Centres the title over the plot: with c = 64 the centre is column 28, so a title of ten
  // characters starts at column 23. The lower bound keeps a very long title from starting left of
  // column 1.
  const int titleColumn =
      std::max(1, roundInt(c * 14.0 / 32.0 - static_cast<double>(s.demoTitle.size()) / 2.0));
  video.printAt(scaledRow(s, 2), titleColumn, s.demoTitle);
  video.line(0, 46, 420, 46, axis);
}

// In modes 1 and 2 nothing records whether the mark is showing, so callers must pair their calls:
// once with the old highlightIndex to remove it, then again after changing the index.
void toggleHighlight(Shell& shell) {
  auto& s = shell.state;
  auto& video = shell.pc.video();
  if (s.zoomed || video.info().text) return;
  // Reads the screen for the first letter of the "Commands" caption. If another page covers the
  // bar, inverting or marking here would damage that page.
  if (video.charAt(scaledRow(s, 2), commandsColumn(s)) != 'C') return;
  const int xi = exitIndex(s);
  const bool onParameter = xi >= 0 && s.highlightIndex > xi;
  const int j = s.highlightIndex - xi - 1;
  if (s.screenMode == 1 || s.screenMode == 2) {
    // 19.2 is 480 / 25, the height of one text row in logical units, so the rectangle follows the
    // printed rows as the index grows.
    const double y1 = onParameter ? 366 + 19.2 * j : 58 + 19.2 * s.highlightIndex;
    const double y2 = y1 + 17;
    const pc::Image image = video.getImage(450, y1, 624, y2);
    video.putImage(450, y1, image, pc::PutAction::preset);
    return;
  }
  const int c = s.commandColumn;
  const int n = static_cast<int>(s.commandKeys.size()) - 1;
  // Blanking every mark first means these modes need no paired call: a repeated call simply leaves
  // the mark at the current highlightIndex.
  for (int i = 0; i <= n; ++i) video.printAt(commandEntryRow(s, i), c - 4, " ");
  for (int k = 0; k < parameterCount(s); ++k) video.printAt(parameterRow(s, k), c - 4, " ");
  const int row = onParameter ? parameterRow(s, j) : commandEntryRow(s, s.highlightIndex);
  // Column c - 3 is where a label begins, so a blank there means no entry to mark. Screens wider
  // than 640 pixels skip that condition.
  if (video.charAt(row, c - 3) != ' ' || s.horizontalPixels > 640) video.printAt(row, c - 4, ">");
}

void explain(Shell& shell) {
  showExplanation(shell);
  auto& s = shell.state;
  s.highlightIndex = 0;
  drawFrame(shell);
  if (s.screenMode != 2) applyColours(shell);
  // pollCommands has already stored the key, but a leading script "E" comes here directly from
  // startDemoScreen and needs it set.
  s.lastKey = "E";
  if (shell.initView) shell.initView();
}

void rebuildDemoScreen(Shell& shell) {
  drawFrame(shell);
  // Only the inverted entry of modes 1 and 2 comes back here; the ">" of the other modes
  // returns with the next command.
  if (shell.state.screenMode < 3) toggleHighlight(shell);
}

void startDemoScreen(Shell& shell) {
  auto& s = shell.state;
  auto& pc = shell.pc;
  auto& video = pc.video();
  // 1. The best mode the display accepts.
  int mode = s.screenMode;
  // A mode is passed over both when the display does not offer it and when setting it raises a
  // DosError. Reaching 0 ends the search with no graphics mode found.
  while (mode != 0) {
    if (video.offersMode(mode)) {
      try {
        video.setScreen(mode);
        break;
      } catch (const pc::DosError&) {
      }
    }
    mode = fallbackMode(mode);
  }
  // Stores the mode really obtained, which may be lower than the one requested; drawFrame and the
  // colour rules read it from here.
  s.screenMode = mode;
  // The text screens' foreground, kept aside while this screen holds foregroundColour (it is
  // a text screen's here: the menu's, or the defaults the Graphics command has just set).
  s.textForeground = modeHoldsForeground(mode) ? s.foregroundColour : -1;
  // 2. No graphics at all.
  if (mode == 0) {
    // This path returns before the rebuild hook is set and before initView is called, so the
    // caller has to check screenMode for 0.
    video.setScreen(0);
    if (video.info().columns != 80) video.setWidth(80);
    video.printAt(1, 1, "This program requires at least a color graphics adapter and monitor");
    video.newline();
    pc.sleepSeconds(2);
    return;
  }
  // Must come before the Color step below, because setPalette tests this value.
  s.highestModeUsed = std::max(s.highestModeUsed, mode);
  // 4. Colours, prepared so that the Color step below restores them. The Color step does
  // nothing in mode 2, so nothing is prepared there: a colour moved down for it would stay
  // moved, and the menu after the demonstration would be handed a foreground of -1 (with a
  // remembered colour 0) or a background lower at every start.
  if (mode == 1)
    s.foregroundColour = 0;
  else if (mode != 2)
    s.backgroundColour -= 1;
  // Mode 1 starts one lower because the Color step adds one: a remembered 4 becomes 3 and then 4
  // again. Mode 2 skips that step and takes the colour unchanged.
  if (mode < 3 && s.rememberedCgaColour >= 0)
    s.foregroundColour = s.rememberedCgaColour - (mode == 2 ? 0 : 1);
  s.axisColour = mode > 1 ? 3 : 1;
  s.shadowColour = mode > 1 ? 5 : 2;
  // 5. Highlight and mouse.
  if (s.lastKey != "G") s.highlightIndex = 0;
  // The motion gathered so far is read and dropped, so that earlier movement does not count as a
  // cursor key on the new screen.
  if (s.mousePresent) pc.mouseMotion();
  s.mouseMotionSum = 0;
  // 6. Labels and title.
  buildCommandLabels(shell);
  // 7. Colours.
  colourCycle(shell, false, true);
  // The hook holds a reference to shell, so shell must outlive it; endDemoScreen clears it.
  shell.rebuildDemoScreen = [&shell] { rebuildDemoScreen(shell); };
  // 8. Leading script commands.
  while (!s.commandScript.empty()) {
    // V and Z only change state here, since the frame and the view are drawn once after the loop.
    // The first other letter stops the loop and stays in the script.
    if (scriptHeadIs(s, 'E')) {
      s.commandScript.erase(0, 1);
      explain(shell);
    } else if (scriptHeadIs(s, 'V')) {
      s.commandScript.erase(0, 1);
      s.currentView = s.currentView >= s.lastView ? 0 : s.currentView + 1;
    } else if (scriptHeadIs(s, 'Z')) {
      s.commandScript.erase(0, 1);
      s.zoomed = !s.zoomed;
    } else {
      break;
    }
  }
  // 9. The frame and the view.
  drawFrame(shell);
  if (shell.initView) shell.initView();
}

// Only the hooks are cleared. The text foreground kept by startDemoScreen is given back
// separately, by releaseTextForeground.
void endDemoScreen(Shell& shell) {
  shell.rebuildDemoScreen = nullptr;
  shell.initView = nullptr;
  shell.parameterKey = nullptr;
}

// ---- keys -----------------------------------------------------------------------------------

namespace {

// Whether the mouse may have something to read: its position or buttons differ from `seen`
// (function 3 at the last query), or a press waits.
bool mouseNews(const pc::Mouse& mouse, const pc::MouseState& seen) {
  const pc::MouseState now = mouse.position();
  return now.buttons != seen.buttons || now.x != seen.x || now.y != seen.y ||
         mouse.pressesWaiting(0) > 0 || mouse.pressesWaiting(1) > 0;
}

std::string readKey(Shell& shell, bool withMotion, bool backlogRule) {
  auto& s = shell.state;
  auto& pc = shell.pc;
  // A keystroke takes precedence: the mouse presses below are still read, but they turn into a key
  // only when k is empty.
  std::string k = pc.inkey();
  if (backlogRule && !k.empty()) discardKeyBacklog(pc);
  // The driver's counters change only when the pointer moves or a button goes down or up
  // (its position and buttons, as function 3 answers them, or a press waiting): otherwise
  // there is no press and no motion to read.
  if (s.mousePresent && mouseNews(pc.mouse(), s.mouseSeen)) {
    s.mouseSeen = pc.mouse().position();
    const pc::MousePresses leftPress = pc.mousePresses(0);
    const pc::MousePresses rightPress = pc.mousePresses(1);
    if (k.empty()) {
      if (leftPress.count > 0) {
        k = "\r";
      } else if (rightPress.count > 0) {
        k = pc::escKey();
      } else if (withMotion) {
        // Movement adds up over several calls until it passes 16 in either direction: a dy of 10
        // gives no key, and a further 7 makes 17 and yields Down. The sum then starts again from
        // 0.
        s.mouseMotionSum += pc.mouseMotion().dy;
        if (s.mouseMotionSum > 16)
          k = pc::extendedKey(pc::key::down);
        else if (s.mouseMotionSum < -16)
          k = pc::extendedKey(pc::key::up);
      }
    }
    if (!k.empty()) s.mouseMotionSum = 0;
  }
  // The hook is called even when k is empty, and its answer is what the caller receives.
  return scriptHook(shell, k);
}

}  // namespace

std::string readDemoKey(Shell& shell, bool withMotion) { return readKey(shell, withMotion, false); }

void executeCommand(Shell& shell, char letter) {
  auto& s = shell.state;
  const auto entryOf = [&s](char l) {
    const auto p = s.commandKeys.find(l);
    return p == std::string::npos ? -1 : static_cast<int>(p);
  };
  switch (letter) {
    case 'E':
      explain(shell);
      break;
    case 'P':
      s.paused = !s.paused;
      // The label text depends on the flag just flipped, so it must be rebuilt before it is
      // printed.
      buildCommandLabels(shell);
      if (!s.zoomed) printLabel(shell, entryOf('P'));
      break;
    case 'R':
      if (shell.initView) shell.initView();
      break;
    case 'G':
      if (!s.isColourDisplay) break;
      s.screenMode = graphicsCommandMode(s.screenMode);
      // The defaults are set before the restart because startDemoScreen may keep this foreground
      // aside for the text screens and then prepares its own colours from both values.
      s.foregroundColour = s.defaultForeground;
      s.backgroundColour = s.defaultBackground;
      startDemoScreen(shell);
      break;
    case 'C':
      colourCycle(shell, true);
      break;
    case 'S':
      // The sound is stopped while the flag still says on; the flip comes afterwards.
      if (s.soundOn) shell.pc.silence();
      s.soundOn = !s.soundOn;
      buildCommandLabels(shell);
      if (!s.zoomed) printLabel(shell, entryOf('S'));
      break;
    case 'V': {
      int steps = 1;
      // Takes the directly following "V" steps of the script in one go, so the view is started
      // once rather than for every step. Two more of them make steps 3, and from view 0 with
      // lastView 3 that leads to view 3.
      while (scriptHeadIs(s, 'V')) {
        s.commandScript.erase(0, 1);
        ++steps;
      }
      s.currentView = (s.currentView + steps) % (s.lastView + 1);
      if (shell.initView) shell.initView();
      break;
    }
    case 'Z':
      s.zoomed = !s.zoomed;
      // Entering the zoom ends a pause. The label is rebuilt although the zoomed frame does not
      // print it, so that it is right when the command box returns.
      if (s.zoomed && s.paused) {
        s.paused = false;
        buildCommandLabels(shell);
      }
      // Setting the mode again clears the screen, so the view has to be started anew in both
      // directions.
      drawFrame(shell);
      if (shell.initView) shell.initView();
      break;
    case 'X':
      s.exitRequested = true;
      break;
    default:
      // Parameter letters arrive here, and so do "T" and "M" if commandKeys contains them: they
      // have names for their labels but no case of their own.
      if (shell.parameterKey) shell.parameterKey();
      break;
  }
}

void pollCommands(Shell& shell) {
  auto& s = shell.state;
  s.exitRequested = false;
  for (;;) {
    // Reset for every key, so that a Left or PgDn on a parameter reverses the direction for that
    // one step only.
    s.parameterDirection = 1;
    // In the zoom, mouse movement is not turned into cursor keys, since any such key would end the
    // zoom.
    std::string k = readKey(shell, !s.zoomed, true);
    if (k.empty()) return;
    k = pc::upperKey(k);
    // 4. Palette cycling.
    if (k == "+" || k == "-") {
      // Handled before the zoom test, so the palette can be cycled without leaving the zoom.
      setPalette(shell, k == "+" ? 1 : -1);
      continue;
    }
    const bool scriptRunning = !s.commandScript.empty();
    const bool isCommandLetter =
        k.size() == 1 && k[0] != 0 && s.commandKeys.find(k[0]) != std::string::npos;
    if (s.zoomed) {
      // 5. Any foreign key leaves the zoom.
      if (k == " " && !scriptRunning) continue;
      // Command letters still work in the zoom, while Esc becomes "Z" here and so leaves only the
      // zoom, not the demonstration.
      if (!isCommandLetter && k != "\x14") k = "Z";
    } else if (k.size() == 2 && k[0] == '\0') {
      // 6. Cursor keys move the highlight, or step a highlighted parameter.
      const int code = static_cast<unsigned char>(k[1]);
      const int xi = exitIndex(s);
      const bool onParameter = xi >= 0 && s.highlightIndex > xi;
      // Changing a parameter is expressed as Enter: the code below turns Enter into the letter of
      // the highlighted entry, and parameterKey then finds the direction in parameterDirection.
      if (onParameter && (code == pc::key::pgUp || code == pc::key::right)) {
        k = "\r";
      } else if (onParameter && (code == pc::key::pgDn || code == pc::key::left)) {
        k = "\r";
        s.parameterDirection = -1;
      } else {
        const int firstParameter =
            xi >= 0 && xi + 1 < static_cast<int>(s.commandKeys.size()) ? xi + 1 : -1;
        // The first call removes the mark at the old index and the second sets it at the new one;
        // the index must change between them.
        toggleHighlight(shell);
        s.highlightIndex = moveHighlightIndex(
            s.highlightIndex, code, static_cast<int>(s.commandKeys.size()), firstParameter);
        toggleHighlight(shell);
        continue;
      }
    }
    if (k == "\r" && !s.zoomed && s.highlightIndex >= 0 &&
        s.highlightIndex < static_cast<int>(s.commandKeys.size()))
      k = std::string(1, s.commandKeys[static_cast<std::size_t>(s.highlightIndex)]);
    // 7. Esc leaves.
    if (k == pc::escKey()) k = "X";
    // 8. Keys that are no command.
    if (k.size() != 1 || k[0] == 0 || s.commandKeys.find(k[0]) == std::string::npos) {
      // Unknown keys beep only when no script steps remain, and a space is ignored silently.
      if (!scriptRunning && k != " ") shell.pc.errorBeep();
      continue;
    }
    // 9. The command.
    const char letter = k[0];
    // The mark is taken off before the command runs, because many commands redraw the screen. The
    // call after the command then sets it on the entry just used, on a fresh or an unchanged
    // screen alike.
    toggleHighlight(shell);
    // Must precede executeCommand: startDemoScreen tests lastKey for "G", and the parameterKey
    // hook reads its letter from it.
    s.lastKey = k;
    executeCommand(shell, letter);
    s.highlightIndex = static_cast<int>(s.commandKeys.find(letter));
    toggleHighlight(shell);
    // Keys still waiting after an exit are left unread for whatever runs next.
    if (s.exitRequested) return;
  }
}

}  // namespace shell
