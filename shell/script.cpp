// SPDX-License-Identifier: MIT
// The command script and everything it drives: see shell/script.h.
#include "shell/script.h"

#include <algorithm>
#include <cmath>

#include "platform/errors.h"
#include "platform/numbers.h"

namespace shell {

namespace {

constexpr int kEscapesAppended = 13;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isDigitKey(const std::string& k) { return k.size() == 1 && isDigit(k[0]); }

// Seconds of clock time since `start`, across midnight.
double elapsedSince(pc::Pc& pc, double start) {
  double d = pc.timer() - start;
  if (d < -43200) d += 86400;
  return d;
}

// Waits until `offset` seconds after `start` (clock seconds since midnight).
void waitUntilOffset(pc::Pc& pc, double start, double offset) {
  const double remaining = offset - elapsedSince(pc, start);
  if (remaining > 0) pc.sleepSeconds(remaining);
}

// Blanks `count` cells of a text row from `column`, the bottom-right cell of the screen too
// (written in place: the text output would scroll the screen after it and undo the curtain).
void blankCells(pc::Video& video, int row, int column, int count) {
  const int columns = video.info().columns;
  const int rows = video.info().rows;
  if (row < 1 || row > rows) return;
  if (column < 1) {
    count += column - 1;
    column = 1;
  }
  count = std::min(count, columns - column + 1);
  if (count <= 0) return;
  video.printInPlace(row, column, std::string(static_cast<std::size_t>(count), ' '));
}

void textCurtain(Shell& shell) {
  auto& pc = shell.pc;
  auto& video = pc.video();
  const pc::VideoModeQuery query = pc.videoModeQuery();
  const int h = query.columns / 2;
  double start = pc.timer();
  if (start > 86398) start = 0;
  if (shell.state.isColourDisplay) video.color(std::nullopt, 0, 0);
  for (int i = 1; i <= h; ++i) {
    const int r = (25 * i / h) / 2 + 1;
    blankCells(video, r, i, 2 * h + 1 - i);
    blankCells(video, 26 - r, i, 2 * h + 1 - i);
    for (int row = 1; row <= 25; ++row) {
      blankCells(video, row, i, 1);
      blankCells(video, row, 2 * h + 1 - i, 1);
    }
    waitUntilOffset(pc, start, 0.4 * i / h);
  }
}

void dacFade(Shell& shell) {
  auto& pc = shell.pc;
  std::array<std::uint8_t, 768> saved{};
  pc.out(0x3C7, 0);
  for (auto& v : saved) v = pc.inp(0x3C9);
  std::array<std::uint8_t, 768> fading = saved;
  const double start = pc.timer();
  for (int s = 1; s <= 64; ++s) {
    for (auto& v : fading)
      if (v > 0) --v;
    pc.out(0x3C8, 0);
    for (auto v : fading) pc.out(0x3C9, v);
    waitUntilOffset(pc, start, s / 80.0);
  }
  pc.video().cls();
  pc.out(0x3C8, 0);
  for (auto v : saved) pc.out(0x3C9, v);
}

void lineSweep(Shell& shell) {
  auto& pc = shell.pc;
  const double start = pc.timer();
  for (int i = 0; i < 480; ++i) {
    const double y = (67 * i) % 480;
    pc.video().line(0, y, 639, y, 0);
    waitUntilOffset(pc, start, 0.0017 * i);
  }
}

bool scriptHeadIs(const ShellState& s, char a, char b = 0) {
  return !s.commandScript.empty() && (s.commandScript[0] == a || (b && s.commandScript[0] == b));
}

}  // namespace

ParsedCommandLine parseCommandLine(std::string_view tail, const ScriptFeatures& features,
                                   const std::string& autoScript) {
  ParsedCommandLine out;
  std::string script(tail);
  // 1. Leading blanks; the repeat flag.
  script.erase(0, std::min(script.find_first_not_of(' '), script.size()));
  out.repeatMode = !script.empty() && (script.back() == 'R' || script.back() == 'r');
  // 2. Leading commas.
  while (!script.empty() && script[0] == ',') script.erase(0, 1);
  // 3. A group in parentheses with at least one character inside.
  if (const auto open = script.find('('); open != std::string::npos) {
    const auto close = script.find(')', open + 2);
    if (close != std::string::npos) script.erase(open, close - open + 1);
  }
  // 4. Repeat mode: the flag, the usage-log group, the auto script, the closing escapes.
  if (out.repeatMode) {
    if (!script.empty() && (script.back() == 'R' || script.back() == 'r')) script.pop_back();
    if (features.usageLog) {
      if (const auto open = script.find('{'); open != std::string::npos) {
        const auto close = script.find('}', open + 1);
        if (close != std::string::npos) {
          out.usageLogName = script.substr(open + 1, close - open - 1);
          if (out.usageLogName.empty()) out.usageLogName = "USE.LOG";
          script.erase(open, close - open + 1);
          out.usageLogging = true;
        }
      }
    }
    if (script.empty()) {
      script = autoScript;
      out.autoScriptLoaded = true;
    }
    script.append(kEscapesAppended, pc::kEscChar);
  }
  // 5. A data recording file named at the head stays open across demonstrations.
  out.keepDataFileOpen = features.dataFiles && !script.empty() && script[0] == '{';
  out.commandScript = std::move(script);
  return out;
}

void readCommandLine(Shell& shell) {
  auto& s = shell.state;
  const ProgramTables& t = shell.tables;
  std::string tail = shell.pc.commandTail();
  if (t.splitCommandTail) tail = t.splitCommandTail(tail).script;
  ParsedCommandLine parsed = parseCommandLine(tail, t.script, t.autoScript);
  s.commandScript = std::move(parsed.commandScript);
  s.repeatMode = parsed.repeatMode;
  s.usageLogging = parsed.usageLogging;
  s.usageLogName = parsed.usageLogName;
  s.keepDataFileOpen = parsed.keepDataFileOpen;
  if (parsed.autoScriptLoaded) s.scriptDeadline = shell.pc.timer();
}

void loadAutoScript(Shell& shell) {
  shell.state.commandScript = shell.tables.autoScript;
  shell.state.scriptDeadline = shell.pc.timer();
}

std::string usageLine(const std::string& dateText, const std::string& timeText, int minutes,
                      const std::string& letters) {
  std::string m = std::to_string(minutes);
  if (m.size() < 3) m.insert(0, 3 - m.size(), ' ');
  return dateText + " " + timeText + m + " " + letters;
}

void writeUsageRecord(Shell& shell, int minutes) {
  auto& s = shell.state;
  auto& dos = shell.pc.dos();
  const std::string line =
      usageLine(shell.pc.dateText(), shell.pc.timeText(), minutes, s.usedLetters) + "\r\n";
  s.usedLetters.clear();
  int file = 0;
  try {
    file = dos.append(s.usageLogName);
    dos.write(file, line);
    dos.close(file);
  } catch (const pc::DosError&) {
    // The log is a convenience for the exhibitor: a log that cannot be written loses the
    // line and nothing else.
    if (file != 0) {
      try {
        dos.close(file);
      } catch (const pc::DosError&) {
      }
    }
  }
}

void screenTransition(Shell& shell) {
  auto& s = shell.state;
  const pc::VideoModeQuery query = shell.pc.videoModeQuery();
  const bool textCurtainMode =
      query.mode == 7 || query.mode < 4 || (!s.isColourDisplay && query.mode != 15);
  if (textCurtainMode) {
    textCurtain(shell);
  } else if (shell.pc.displayCombinationCode().has_value()) {
    dacFade(shell);
  } else {
    lineSweep(shell);
  }
  if (!s.suppressFrameRebuild && !scriptHeadIs(s, 'X', 'x') && shell.rebuildDemoScreen)
    shell.rebuildDemoScreen();
}

namespace {

// Step 3 of the hook, the usage log: a key typed opens or extends a visit (and notes the
// letter of the item it was typed in); the idle time closes the visit and writes its line.
void noteVisit(Shell& shell, bool typed, double now) {
  auto& s = shell.state;
  if (typed) {
    if (s.visitStart == 0) s.visitStart = now;
    s.visitIdleDeadline = now + s.idleSeconds;
    if (s.currentItem >= 1 && s.currentItem <= s.lastMenuIndex) {
      const char letter = static_cast<char>(64 + s.currentItem);
      if (s.usedLetters.find(letter) == std::string::npos) s.usedLetters += letter;
    }
  } else if (s.visitStart != 0 && (now > s.visitIdleDeadline || now < s.idleSeconds)) {
    long long minutes = pc::roundHalfEven((now - s.visitStart) / 60);
    if (minutes < 0) minutes += 1440;
    if (minutes > 0) writeUsageRecord(shell, static_cast<int>(minutes));
    s.visitStart = 0;
  }
}

// Step 5 of the hook, the quit key (Ctrl+Home, then Esc): ends a repeat run; otherwise (or
// with any other second key) it ends the script and backs out of the screen with "X".
void quitKey(Shell& shell, std::string& k) {
  auto& s = shell.state;
  auto& pc = shell.pc;
  pc.sleepSeconds(0.5);
  const std::string next = pc.inkey();
  if (next == pc::escKey() && s.repeatMode) {
    pc.video().cls();
    if (shell.tables.clearsNumLock) pc.poke(0x40, 0x17, s.savedKeyboardFlags);
    pc.exit(0);
  }
  s.commandScript.clear();
  k = "X";
}

// Steps 8 to 10 of the hook, keys the user typed while a script runs. 8: Tab skips the
// current waiting. 9: the script-only characters "[" and "!" count as Space. 10: Space
// releases a pause, or holds the script.
void typedScriptKeys(ShellState& s, std::string& k, double now) {
  auto& script = s.commandScript;
  if (k == "\t") {
    while (!script.empty() && isDigit(script[0])) script.erase(0, 1);
    s.scriptDeadline = 0;
    k.clear();
  }
  if (k == "[" || k == "!") k = " ";
  if (k == " ") {
    if (script.find('-') != std::string::npos)
      script.erase(0, 1);
    else
      s.scriptDeadline = now + s.idleSeconds;
    if (!script.empty()) k.clear();
  }
}

// Steps 15 to 17 of the hook. 15: a typed E opens the explanation, and the next step closes
// it again. 16: each key read by the open explanation consumes one step. 17: X skips to the
// next X or "."; Esc cancels the script.
void keysThatSkipSteps(ShellState& s, const std::string& k) {
  auto& script = s.commandScript;
  if ((k == "E" || k == "e") && !script.empty() && script[0] != 'E') script.insert(0, "X");
  if (s.explainerOpen && !k.empty() && !script.empty()) script.erase(0, 1);
  if (k == "X" || k == "x" || k == pc::escKey()) {
    while (script.size() > 2 && script[0] != 'X' && script[0] != 'x' && script[0] != '.')
      script.erase(0, 1);
    if (k == pc::escKey()) script.clear();
  }
}

}  // namespace

std::string scriptHook(Shell& shell, std::string k) {
  auto& s = shell.state;
  auto& pc = shell.pc;
  auto& script = s.commandScript;
  const ScriptFeatures& features = shell.tables.script;
  const bool midnightEndsDemo = features.midnightEndsDemonstration;
  // Nothing typed and nothing scripted, as on nearly every pass of a demonstration loop: only
  // a repeat run (step 1) and a program whose demonstrations end before midnight need the
  // clock then; without them the hook has nothing to do and spares the caller a clock reading.
  if (k.empty() && script.empty() && !s.repeatMode && !midnightEndsDemo) return k;
  double now = pc.timer();
  // Only a key the visitor typed opens or extends a visit of the usage log; the Esc that
  // step 1 makes up when a repeat run has been left alone is not one.
  const bool typed = !k.empty();

  // 1. A repeat run whose script is used up backs out once the pause has passed.
  if (s.repeatMode && script.empty() && now > s.scriptDeadline) k = pc::escKey();
  // A demonstration may end before midnight whether or not a script runs (that rule waits
  // 2 s); otherwise only a running script is cut short (step 4).
  if (midnightEndsDemo && now > 86399) {
    pc.sleepSeconds(2);
    k = "X";
    now = pc.timer();
  }
  // 2. Nothing to do.
  if (script.empty() && k.empty()) return k;
  // 3. Usage log: a key opens or extends a visit; the idle time closes it.
  if (s.usageLogging) noteVisit(shell, typed, now);
  // 4. The last second before midnight ends the running script step.
  if (!midnightEndsDemo && !script.empty() && now > 86399) {
    pc.sleepSeconds(1);
    k = "X";
    now = pc.timer();
  }
  // 5. The quit key: Ctrl+Home, then Esc.
  if (k == pc::extendedKey(pc::key::ctrlHome)) {
    quitKey(shell, k);
    now = pc.timer();
  }
  // 6. Ctrl+C backs out like Esc.
  if (k == std::string(1, '\x03')) k = pc::escKey();
  // 7. A typed digit is the caller's.
  if (isDigitKey(k)) return k;
  // 8..10. Tab, Space and the script-only characters typed by the user.
  typedScriptKeys(s, k, now);
  // 11. A DOS command: at once in a demonstration; at the menu the menu runs it. The "["
  // handed to the menu postpones the script like any key (step 18), so a "-" after the
  // command holds its output on screen until Space or the idle time has passed. The text
  // after the "[" is the command, not script steps, so the steps that act on the script's
  // head (12 to 14) are passed over.
  if (features.dosCommands && scriptHeadIs(s, '[')) {
    script.erase(0, 1);
    if (s.currentItem != 0) {
      runScriptDosCommand(shell);
      now = pc.timer();
    } else {
      s.scriptDeadline = now + s.idleSeconds;
      if (s.scriptDeadline > 86400 && s.scriptDeadline / 2 > now) s.scriptDeadline -= 86400;
      return "[";
    }
  }
  // 12. The data recording file.
  if (features.dataFiles && scriptHeadIs(s, '{')) {
    script.erase(0, 1);
    openDataFile(shell);
    now = pc.timer();
  }
  // 13. A paused script leaves the keyboard to the user.
  if (scriptHeadIs(s, '-') && k != pc::escKey()) return k;
  // 14. A screen transition, half a second ahead of the step after it.
  if (scriptHeadIs(s, ';') && now + 0.5 > s.scriptDeadline) {
    script.erase(0, 1);
    screenTransition(shell);
    now = pc.timer();
  }
  // 15..17. The explanation's keys, X and Esc.
  keysThatSkipSteps(s, k);
  // 18. A key postpones the script.
  if (!k.empty()) s.scriptDeadline = now + s.idleSeconds;
  // 19. A deadline beyond midnight.
  if (s.scriptDeadline > 86400 && s.scriptDeadline / 2 > now) s.scriptDeadline -= 86400;
  // 20. The next script step.
  if (now > s.scriptDeadline && !script.empty()) {
    char c = pc::ascii::upper(script[0]);
    script.erase(0, 1);
    if (c == '.') c = pc::kEscChar;
    s.scriptDeadline = now + (isDigit(c) ? c - '0' : 0);
    k = std::string(1, c);
  }
  // 21. Scripted digits only wait.
  if (isDigitKey(k)) k.clear();
  return k;
}

void runScriptDosCommand(Shell& shell) {
  auto& s = shell.state;
  auto& pc = shell.pc;
  auto& video = pc.video();
  // The command is the script text up to the next "]". Without one there is no command:
  // nothing runs and the screen stays as it is; the text after the "[" stays in the script
  // and its characters are keystrokes like any others (as a "(" without ")" leaves its text).
  const auto close = s.commandScript.find(']');
  if (close == std::string::npos) return;
  const std::string command = s.commandScript.substr(0, close);
  s.commandScript.erase(0, close + 1);
  video.setScreen(0);
  if (video.info().columns != 80) video.setWidth(80);
  try {
    pc.runCommand(command);
  } catch (const pc::DosError&) {
    s.commandScript.clear();
    showLocalError(shell,
                   "Unable to execute your DOS Shell command.  Check that COMMAND.COM is on disk.");
    throw BackToMenu{};
  }
  // The script may hold the command's output on screen: a pause until Space or the deadline
  // (a deadline past midnight is reached on the next day's clock), then waits of whole
  // seconds.
  const auto beforeDeadline = [&] {
    double remaining = s.scriptDeadline - pc.timer();
    if (remaining > 43200) remaining -= 86400;
    return remaining > 0;
  };
  while (scriptHeadIs(s, '-') && beforeDeadline()) scriptHook(shell, pc.inkey());
  while (!s.commandScript.empty() && s.commandScript[0] >= '1' && s.commandScript[0] <= '9') {
    pc.sleepSeconds(s.commandScript[0] - '0');
    s.commandScript.erase(0, 1);
  }
  if (s.currentItem != 0 && shell.rebuildDemoScreen) shell.rebuildDemoScreen();
}

void openDataFile(Shell& shell) {
  auto& s = shell.state;
  auto& dos = shell.pc.dos();
  const auto close = s.commandScript.find('}');
  std::string name = s.commandScript.substr(0, close);
  if (close != std::string::npos) s.commandScript.erase(0, close + 1);
  if (name.empty()) name = shell.tables.defaultDataFile;
  if (name.find('.') == std::string::npos) name += ".DAT";
  if (s.dataFileNumber != 0) {
    dos.close(s.dataFileNumber);
    s.dataFileNumber = 0;
    s.recording = false;
    s.dataFileName.clear();
  }
  try {
    s.dataFileNumber = dos.create(name);
  } catch (const pc::DosError&) {
    showLocalError(shell, "Unable to open file " + name + ".");
    s.commandScript = std::string(3, pc::kEscChar);
    // A running demonstration cannot draw on the message's text screen: give it its screen
    // back before the escapes take it out.
    if (shell.rebuildDemoScreen) shell.rebuildDemoScreen();
    return;
  }
  s.recording = true;
  s.dataFileName = name;
}

void closeDataFileAfterDemo(Shell& shell) {
  auto& s = shell.state;
  if (s.keepDataFileOpen) return;
  if (s.dataFileNumber != 0) shell.pc.dos().close(s.dataFileNumber);
  s.dataFileNumber = 0;
  s.recording = false;
  s.dataFileName.clear();
}

}  // namespace shell
