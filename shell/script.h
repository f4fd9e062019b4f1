// SPDX-License-Identifier: MIT
#pragma once
// The command script: the keystroke script from the command line (or built in), its hook on
// every keyboard reading, the usage log, the scripted DOS command, the data recording file
// and the screen transitions. The services named in shell/shell.h (scriptHook,
// runScriptDosCommand, openDataFile, closeDataFileAfterDemo) live here too.
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace shell {

// What the command line gives the shell (step 8 of the start-up).
struct ParsedCommandLine {
  std::string commandScript;
  bool repeatMode = false;
  bool usageLogging = false;
  std::string usageLogName = "USE.LOG";
  bool keepDataFileOpen = false;
  bool autoScriptLoaded = false;  // the built-in auto script was used (repeat, empty line)
};

// Derives the script state from a command tail (the script part of it, when the program's
// tail also names a data file): the usage-log group only with features.usageLog, a data
// recording file kept open only with features.dataFiles.
ParsedCommandLine parseCommandLine(std::string_view tail, const ScriptFeatures& features,
                                   const std::string& autoScript);

// Applies parseCommandLine to the shell: reads pc.commandTail(), and takes its script part
// when the program splits its tail (ProgramTables::splitCommandTail).
void readCommandLine(Shell& shell);

// commandScript = the built-in auto script; scriptDeadline = now.
void loadAutoScript(Shell& shell);

// Appends one line to the usage log; every error is ignored (the line is lost).
void writeUsageRecord(Shell& shell, int minutes);

// The ";" step: the text curtain, the DAC fade or the line sweep, then the demonstration
// screen is rebuilt (unless suppressFrameRebuild or the script's next step is "X").
void screenTransition(Shell& shell);

// The line of the usage log without the line end: "MM-DD-YYYY HH:MM:SS" + minutes in three
// characters + " " + letters.
std::string usageLine(const std::string& dateText, const std::string& timeText, int minutes,
                      const std::string& letters);

}  // namespace shell
