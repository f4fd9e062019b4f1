#pragma once
// One run of a demonstration program (zantrell, mirbolt or fenwire): the emulated PC it runs
// on, the shell state, the program's built-in tables, and the hooks through which the
// running demonstration and the shell call each other. Every service takes the Shell of its
// run; there is no global state.
#include <any>
#include <functional>
#include <string>
#include <vector>

#include "platform/pc.h"
#include "shell/shell_state.h"

namespace shell {

struct Shell;

enum class Variant { zantrell, mirbolt, fenwire };

// The built-in tables of one program (programs/<name>_tables.cpp).
struct ProgramTables {
  std::string programName;  // "zantrell", "mirbolt", "fenwire"
  Variant variant = Variant::zantrell;
  std::vector<std::string> menuItems;   // index 0..lastMenuIndex (index 0: F4 name / unused)
  std::vector<std::string> titleBlock;  // the five 38-character lines of the title screen
  std::string menuCreditLine;           // menu row 2 (from column 19)
  std::string menuInstitutionLine;      // menu row 3 (from column 20)
  std::vector<std::string> helpLines;   // the build notice (22 or 23 lines)
  std::string explanationText;          // the explanation viewer's text
  std::string autoScript;               // loaded by F5 and by repeat mode with an empty line
  int idleSeconds = 45;
  int lastMenuIndex = 22;
  int implementedItem = 1;  // the menu item whose demonstration is in this build
  std::function<void(Shell&)> runImplementedItem;
  std::function<void(Shell&)> f4Action;  // empty: F4 shows the pager
  // mirbolt: the start-up step that fixes the series store and generates the series once the
  // data file name (from the command line) is known.
  std::function<void(Shell&, const std::string&)> prepareSeries;
};

struct Shell {
  Shell(pc::Pc& pcRef, const ProgramTables& programTables) : pc(pcRef), tables(programTables) {}

  pc::Pc& pc;
  ShellState state;
  const ProgramTables& tables;
  std::any programState;  // the program's own long-lived state (mirbolt: its series store)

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

// Two tones: 1000 Hz then 750 Hz, 0.3 clock ticks each.
void errorBeep(Shell& shell);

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
