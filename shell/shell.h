// SPDX-License-Identifier: MIT
#pragma once
// One run of a demonstration program: the emulated PC it runs on, the shell state, the
// program's built-in tables, and the hooks through which the running demonstration and the
// shell call each other. Every service takes the Shell of its run; there is no global state.
#include <any>
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"
#include "shell/shell_state.h"

namespace shell {

struct Shell;

// Columns of the screen, both ends included.
struct ColumnSpan {
  int first = 0;
  int last = 0;
};

// The main menu of one program: its title on the frame, the question under the items, the
// function-key bar's F3 and F4 labels and the columns of the bar's six boxes (Esc, F1..F5)
// that a click chooses.
struct MenuLayout {
  std::string title;  // printed on the top line of the frame from titleColumn
  int titleColumn = 1;
  std::string prompt;           // the question; the line on how to choose is two rows below it
  int promptRowAfterItems = 7;  // the prompt's row less the items of the left column
  int promptColumn = 1;
  std::string f3Label;
  std::string f4Label;
  std::array<ColumnSpan, 6> barBoxes{};  // Esc, F1, F2, F3, F4, F5
  // A line under the items that names the data file under analysis (seriesFileName): the
  // text between its letter and the name; "" for none. Its letter follows the last item's,
  // and choosing it acts as choosing the last item.
  std::string fileLineLabel;
};

// What the command script of a program understands beyond keystrokes, pauses and
// transitions.
struct ScriptFeatures {
  bool usageLog = false;     // a repeat run's command tail may name the usage log: {NAME}
  bool dataFiles = false;    // "{NAME}" opens the data recording file
  bool dosCommands = false;  // "[COMMAND]" runs a DOS command
  // The last second before midnight ends the running demonstration (after 2 s) whether or
  // not a script runs; otherwise it only ends a running script's step (after 1 s).
  bool midnightEndsDemonstration = false;
};

// A command tail split into the data file it names and the command script.
struct CommandTail {
  std::string dataFileName;
  std::string script;
};

// The built-in tables of one program (programs/<name>_tables.cpp): everything in which the
// programs of the shell differ.
struct ProgramTables {
  std::string programName;
  std::vector<std::string> menuItems;   // index 0..lastMenuIndex (index 0: F4 name / unused)
  std::vector<std::string> titleBlock;  // the five 38-character lines of the title screen
  std::string menuCreditLine;           // menu row 2 (from column 19)
  std::string menuInstitutionLine;      // menu row 3 (from column 20)
  MenuLayout menu;
  std::vector<std::string> helpLines;  // the build notice (22 or 23 lines)
  int noticeForeground = 15;           // the notice's colours on a colour display
  int noticeBackground = -1;           // -1: the screen's background colour
  std::string explanationText;         // the explanation viewer's text
  std::string autoScript;              // loaded by F5 and by repeat mode with an empty line
  ScriptFeatures script;
  std::string defaultDataFile;  // the data recording file of a "{}" without a name
  int idleSeconds = 45;
  int lastMenuIndex = 22;
  // Where the start-up reads the display: the equipment call, or the equipment byte of the
  // BIOS data area (0000:0410).
  bool displayFromBiosDataArea = false;
  // The start-up clears Num Lock, and a real end (the quit key included) restores the
  // keyboard flags found at start.
  bool clearsNumLock = true;
  int implementedItem = 1;  // the menu item whose demonstration is in this build
  std::function<void(Shell&)> runImplementedItem;
  std::function<void(Shell&)> f4Action;  // empty: F4 shows the pager
  // Splits the command tail into the data file it names and the script; empty: the whole
  // tail is the script and no data file is named.
  std::function<CommandTail(std::string_view tail)> splitCommandTail;
  // The start-up step once the data file named by the command tail is known (it may keep the
  // program's state in programState).
  std::function<void(Shell&, const std::string& dataFileName)> prepareDataFile;
  // The end of a run after a failure (code: its error number, where: lastErrorLocation);
  // returns the exit code. Empty: the general handler (shell/error_screens.h), exit code 0.
  std::function<int(Shell&, int code, int where)> fatalError;
};

struct Shell {
  Shell(pc::Pc& pcRef, const ProgramTables& programTables) : pc(pcRef), tables(programTables) {}

  pc::Pc& pc;
  ShellState state;
  const ProgramTables& tables;
  std::any programState;  // the program's own long-lived state (e.g. a store of its data)

  // Set by a demonstration before startDemoScreen: restart the drawing of the current view,
  // and handle a parameter key (a letter of commandKeys after "X") with parameterDirection.
  std::function<void()> initView;
  std::function<void()> parameterKey;
  // Set by the demonstration screen while a demonstration runs (empty otherwise): rebuilds
  // the demonstration screen (frame, boxes, highlight) after a screen transition or a DOS
  // command.
  std::function<void()> rebuildDemoScreen;
};

// Thrown by a local failure handler that abandons the current action (a DOS command of the
// script that cannot run): unwinds whatever runs (a demonstration, a pager) back to the main
// menu, which catches it and draws itself again. Not an error; never swallow it.
struct BackToMenu {};

// The command-script hook: every keyboard reading of the demonstration programs passes
// through it. `key` is the key text just read ("" when none); returns the key the caller acts
// on (the key itself, a scripted key, or ""). May end the program (pc::Halt) through the quit
// key, run a screen transition, a DOS command, or open the data recording file; throws
// BackToMenu when a scripted DOS command cannot run.
std::string scriptHook(Shell& shell, std::string key);

// The title screen; waits for a key (through the script hook) or a mouse button.
void showTitleScreen(Shell& shell);

// Runs the DOS command given in brackets at the head of the script (the "[" already removed).
void runScriptDosCommand(Shell& shell);

// Opens the data recording file named at the head of the script (the "{" already removed).
void openDataFile(Shell& shell);

// Closes the data recording file when a demonstration returns to the menu, unless
// keepDataFileOpen; forgets its name.
void closeDataFileAfterDemo(Shell& shell);

// The message of a local failure handler: cleared 80-column text screen, the message on
// row 1 followed by a line end, and a pause of 2 s.
void showLocalError(Shell& shell, const std::string& message);

// The whole run of a demonstration program: start-up, the main menu until Esc (and, in
// repeat mode, again and again), the general error handler. Returns the exit code (0).
int runShell(pc::Pc& pc, const ProgramTables& tables);

}  // namespace shell
