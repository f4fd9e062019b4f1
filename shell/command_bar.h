// SPDX-License-Identifier: MIT
#pragma once
// The demonstration screen of the graphical demonstrations (those drawn beside a command
// bar, as the driven pendulum and the graph of data are): the screen mode with its fallback, the
// command box and the parameter box beside the plot, the highlight of the command bar, and the
// command poll that reads keys and the mouse and carries out the commands every demonstration
// shares (E, P, R, G, C, S, V, Z, X). Letters of commandKeys after "X" are handed to the
// demonstration's parameterKey hook, with the key in ShellState::lastKey and the direction in
// parameterDirection.
//
// A demonstration declares commandKeys, the labels of its parameter entries, lastView and
// (optionally) demoTitle, sets Shell::initView and Shell::parameterKey, clears lastKey, and
// calls startDemoScreen; then it calls pollCommands and its own step routine until
// exitRequested, and finally endDemoScreen.
//
// All graphics are drawn in the logical 640 x 480 space; text rows of the 25-row layout are
// placed at round(rowScale x row).
#include <string>

#include "shell/shell.h"

namespace shell {

// pi as 4 atan(1) and 2 pi, in double precision (the demonstrations' angle scale).
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2 * kPi;

// ---- pure rules -----------------------------------------------------------------------------

// The screen-mode fallback: a mode above 3 becomes mode - 1, 3 becomes 1, 1 becomes 2, 2
// becomes 0 (text); 0 stays 0.
int fallbackMode(int mode);
// The Graphics command's next mode: above 3 mode - 1, 3 to 1, 1 to 2, 2 to 12.
int graphicsCommandMode(int mode);
// The text row of row `r` of the 25-row layout: round(rowScale x r).
int scaledRow(const ShellState& state, double r);
// The row of command entry i: round(rowScale x 4 + i).
int commandEntryRow(const ShellState& state, int entry);
// Index of "X" in commandKeys (-1 without one); entries after it are parameters.
int exitIndex(const ShellState& state);
// The name of a shell command letter as its label shows it ("Explain", "Pause  ", ...; ""
// for any other letter).
std::string commandName(const ShellState& state, char letter);
// The highlight after a cursor key (scan code) that is not turned into Enter: Home, Up, End,
// Down, and PgUp/Right/PgDn/Left to the first parameter; other codes leave it.
int moveHighlightIndex(int index, int scanCode, int entryCount, int firstParameter);

// ---- the screen -----------------------------------------------------------------------------

// Sets the screen mode (with the fallback over the modes the display offers), prepares the
// colours, builds the labels, runs the leading script commands (E, V, Z), draws the frame and
// calls initView. Screen mode 0: the colour-graphics message, a wait of 2 s, and nothing else
// (the caller then returns to the menu). Sets Shell::rebuildDemoScreen.
void startDemoScreen(Shell& shell);
// Forgets the demonstration's screen hooks when the demonstration returns to the menu.
void endDemoScreen(Shell& shell);
// Sets the screen mode again (clears), applies the colours and the palette, maps the logical
// 640 x 480 space, and, unless zoomed, draws the command box, its labels, the parameter box,
// the plot frame with its shadows and the title.
void drawFrame(Shell& shell);
// Fills the labels of the entries up to "X" (the demonstration fills the others) and
// demoTitle from the current menu item when it is empty.
void buildCommandLabels(Shell& shell);
// The palette set-up (step 0) and cycling (+1, -1) of 16-colour modes.
void setPalette(Shell& shell, int step);
// The Color command: moves the colour set on; the colours are applied at once unless
// `deferToScript` and the script's next step is another "C". `restoring`: the Color step of
// startDemoScreen, which gives back the colours its preparation took.
void colourCycle(Shell& shell, bool deferToScript, bool restoring = false);
// Modes whose demonstration screen holds foregroundColour for a colour of its own: mode 1
// (the CGA background), 2 and 11 (their one colour).
bool modeHoldsForeground(int mode);
// Gives the text screens their foreground back after a demonstration (see textForeground).
void releaseTextForeground(ShellState& state);
// Sets the current colours of the screen mode (COLOR).
void applyColours(Shell& shell);
// Draws or removes the highlight mark of highlightIndex: in modes 1 and 2 the entry's
// rectangle is inverted (twice restores it); in other modes a ">" stands before the
// highlighted entry and every other entry's mark is blank.
void toggleHighlight(Shell& shell);
// The shell's part of a screen rebuild after a transition or a DOS command: drawFrame, and the
// highlight in screen modes below 3.
void rebuildDemoScreen(Shell& shell);
// E: the explanation page, then the demonstration screen drawn again (highlight on the first
// entry, colours applied) and the view started anew (initView).
void explain(Shell& shell);

// ---- keys -----------------------------------------------------------------------------------

// One keyboard reading of the demonstration screen: the key, the mouse translation (left
// button Enter, right button Esc, vertical motion Up/Down unless `withMotion` is false), then
// the script hook. Returns "" when there is no key.
std::string readDemoKey(Shell& shell, bool withMotion);
// Reads and carries out every waiting key; returns when no key is left or X was pressed.
void pollCommands(Shell& shell);
// Carries out one command letter of commandKeys (upper case), as the poll does after
// removing the highlight.
void executeCommand(Shell& shell, char letter);

}  // namespace shell
