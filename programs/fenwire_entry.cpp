// SPDX-License-Identifier: MIT
// fenwire in the catalogue: its name, version, description, its own part of --help (also the
// page's Keys panel) and its entry.
#include "programs/catalogue.h"
#include "programs/tables.h"

namespace programs {

// Describes the program without running it: each call builds a new Program value, which
// catalogue() puts last but one in its list, and the run starts only when a caller invokes the
// entry stored in main.
Program fenwireProgram() {
  // The raw string keeps line breaks as typed: text begins right after the opening parenthesis, so
  // no blank line leads, and the last line still ends in a newline. A closing parenthesis directly
  // before a double quote would end the literal early.
  constexpr const char* kAbout =
      R"(A menu of 10 demonstrations of physics experiments. A measures your
reaction time: after a random wait a bank note falls beside a one-metre
scale; press A to catch it. The time, the mean and a histogram of the trials
are shown. The other letters show a notice.

Menu keys: a letter starts its item; the arrow keys, Home and End move the
highlight and Enter starts it; the mouse points and clicks. F1 help, F2 the
files of the current folder, F3 the title screen, F4 the quiz notice, F5 the
built-in tour; Esc (or the right mouse button) ends the program.
Reaction-time keys: A catch, E explanation, C background colour, R reset the
trials, D and I halve and double the range of the wait, X or Esc back to the
menu. Up, Down, Home and End move the mark of the key list; Enter (or the
left mouse button) runs the marked key.

Command tail: a keystroke script, one step at a time, for the screen on view:
  letters and others  keys              .  Esc    ? $ @ ! %  F1 to F5 (menu)
  1 to 9    wait that many seconds      ;  a screen transition
  -         pause until Space
  R         as the last character: repeat for ever (the built-in tour when
            nothing else is given)
A key pressed during a script holds it for 30 s; Tab skips a wait; Esc ends
the script. In a repeat run, Ctrl+Home then Esc ends the program.
Examples:
  fenwire A               the reaction test at once
  fenwire R               the built-in tour for ever
)";
  // The inner braces fill info by position, and all four values are strings, so swapping two would
  // still compile.
  return {{"fenwire", "1.2", "Demonstrations of physics experiments", kAbout},
          programs::fenwireMain};
}

}  // namespace programs
