// SPDX-License-Identifier: MIT
#pragma once
// The main menu of a demonstration program: the framed 80x25 screen with the items in two
// columns, the function-key bar, date, live clock and prompt; the keyboard/mouse highlight;
// the choice and its action; the directory listing of F2.
#include <string>
#include <utility>

#include "shell/shell.h"

namespace shell {

// Items in the left column: floor(lastMenuIndex / 2 + 0.6).
int halfCountOf(int lastMenuIndex);

// The highlight cell after a cursor key (71 Home, 72 Up, 75 Left, 77 Right, 79 End, 80 Down;
// any other code leaves it), as (column, row).
std::pair<int, int> nextHighlight(int column, int row, int code, int halfCount, int lastMenuIndex);

// The key text of the text cell (column, row) of the menu laid out by `layout`: an item
// letter (the file line's included), NUL + 59..63 for the boxes F1..F5 of the bar, Esc for its
// Esc box, "" for anything else.
std::string menuItemAt(const ShellState& state, const MenuLayout& layout, int column, int row);

// The mouse cell of driver coordinates in the 80-column text screen: round(x / 8 + 1),
// round(y / 8 + 1).
std::pair<int, int> mouseCell(int x, int y);

// One pass of the menu: draws it (unless the script makes the choice), waits for a choice and
// acts on it, again and again; returns when the choice is Esc.
void runMenu(Shell& shell);

// The keystroke wait of the menu and the directory listing: sets chosenKey, functionKey and
// pendingKey and returns with a letter, a function key or Esc.
void waitForMenuKey(Shell& shell);

// Applies a cursor key (0: none) to the highlight and draws it; nothing unless menuActive.
void moveHighlight(Shell& shell, int code);

// F2: the entries of the current directory and the free space, until Esc or F2.
void showDirectory(Shell& shell);

// Draws the whole menu screen (steps up to the highlight), without waiting.
void drawMenu(Shell& shell);

}  // namespace shell
