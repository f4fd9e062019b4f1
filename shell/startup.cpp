// SPDX-License-Identifier: MIT
// The start-up of a demonstration program, its main loop and the title screen.
#include <cstdint>
#include <exception>

#include "platform/errors.h"
#include "shell/error_screens.h"
#include "shell/menu.h"
#include "shell/script.h"
#include "shell/shell.h"

namespace shell {

namespace {

constexpr std::uint8_t kNumLock = 0x20;
constexpr std::uint8_t kIret = 0xCF;

// Bits 4-5 of the equipment byte both set: the initial video mode is 80x25 monochrome.
bool colourFromEquipment(unsigned value) { return (value & 0x30) != 0x30; }

void detectDosVersion(Shell& shell) { shell.state.dosMajorVersion = shell.pc.dosVersion().major; }

// The mouse driver: a vector of interrupt 33h that is not zero and does not point at an IRET
// (the first byte is only read where DOS 2 would have a meaningful segment), then the reset.
void detectMouse(Shell& shell) {
  auto& s = shell.state;
  auto& pc = shell.pc;
  s.mousePresent = false;
  const pc::FarPointer vector = pc.interruptVector(0x33);
  if (vector.segment == 0 && vector.offset == 0) return;
  if (static_cast<std::int16_t>(vector.segment) > 0 || s.dosMajorVersion > 2) {
    if (pc.peek(vector.segment, vector.offset) == kIret) return;
    s.mousePresent = pc.mouseReset() != 0;
  }
}

void setDefaults(Shell& shell) {
  auto& s = shell.state;
  const ProgramTables& t = shell.tables;
  s.lastMenuIndex = t.lastMenuIndex;
  s.screenMode = 12;
  s.defaultForeground = s.foregroundColour = 15;
  s.defaultBackground = s.backgroundColour = 1;
  s.idleSeconds = t.idleSeconds;
  s.rememberedCgaColour = -1;
  s.halfCount = halfCountOf(s.lastMenuIndex);
  s.menuItems = t.menuItems;
  s.menuItems.resize(static_cast<std::size_t>(s.lastMenuIndex + 1));
  s.helpLines = t.helpLines;
  s.helpLineCount = static_cast<int>(t.helpLines.size());
  s.explanationText = t.explanationText;
}

// Between two passes of a repeat run. A pass that the menu used up at once (the menu takes
// the script's characters without drawing or waiting) took no clock time: without a wait here
// the run would restart for ever with the clock standing still. Such a pass waits for the
// next clock tick; a pass that waited anywhere goes on at once, so scripted timing is kept.
// A pass need not read the keyboard either (the same undrawn menu, or a demonstration that
// refuses the display), so a key waiting now goes through the script hook: the quit key
// (Ctrl+Home, then Esc) ends the run here, and any other key counts as the visitor's (it
// holds the next pass's script back, as a key does); the screen it was typed at is gone.
void restartRepeatPass(Shell& shell, std::uint32_t passStart) {
  auto& pc = shell.pc;
  if (pc.ticks() == passStart) pc.waitTicks(1);
  if (pc.keysWaiting() > 0) scriptHook(shell, pc.inkey());
}

// Start-up, main loop and real end; failures escape to the caller's handler.
int runStartUpAndMenu(Shell& shell) {
  auto& s = shell.state;
  auto& pc = shell.pc;
  const ProgramTables& t = shell.tables;
  s.lastErrorLocation = location::startUp;
  detectDosVersion(shell);
  s.isColourDisplay =
      colourFromEquipment(t.displayFromBiosDataArea ? pc.peek(0, 0x410) : pc.equipmentWord());
  if (t.splitCommandTail) {
    const CommandTail tail = t.splitCommandTail(pc.commandTail());
    s.seriesFileName = tail.dataFileName;
    if (t.prepareDataFile) t.prepareDataFile(shell, tail.dataFileName);
  }
  detectMouse(shell);
  if (t.clearsNumLock) {
    s.savedKeyboardFlags = pc.peek(0x40, 0x17);
    pc.poke(0x40, 0x17, static_cast<std::uint8_t>(s.savedKeyboardFlags & ~kNumLock));
  }
  setDefaults(shell);
  for (;;) {
    readCommandLine(shell);
    const std::uint32_t passStart = pc.ticks();
    runMenu(shell);
    if (!s.repeatMode) break;
    restartRepeatPass(shell, passStart);
  }
  if (t.clearsNumLock) pc.poke(0x40, 0x17, s.savedKeyboardFlags);
  return 0;
}

}  // namespace

void showTitleScreen(Shell& shell) {
  auto& s = shell.state;
  auto& pc = shell.pc;
  auto& video = pc.video();
  const std::vector<std::string>& lines = shell.tables.titleBlock;
  auto line = [&](std::size_t i) { return i < lines.size() ? lines[i] : std::string(38, ' '); };
  const std::string block(1, static_cast<char>(219));
  video.cls();
  if (s.isColourDisplay) {
    video.setScreen(0, true);
    video.setWidth(40);
    video.setCursorVisible(false);
    video.color(4, 0);
    video.printAt(7, 1, std::string(40, static_cast<char>(219)));
    int row = 8;
    for (std::size_t i = 0; i < 5; ++i) {
      video.color(4, 0);
      video.printAt(row, 1, block);
      video.color(15, 1);
      video.print(line(i));
      video.color(4, 0);
      video.print(block);
      ++row;
      if (i == 0) continue;  // the empty first line is the top margin of the block
      video.printAt(row, 1, block);
      video.color(7, 1);
      video.print(std::string(38, ' '));
      video.color(4, 0);
      video.print(block);
      ++row;
    }
    video.color(4, 0);
    video.printAt(17, 1, std::string(40, static_cast<char>(219)));
  } else {
    video.setScreen(0);
    if (video.info().columns != 80) video.setWidth(80);
    video.color(7, 0);
    video.cls();
    for (std::size_t i = 0; i < 5; ++i) video.printAt(7 + 2 * static_cast<int>(i), 21, line(i));
  }
  const bool suppressed = s.suppressFrameRebuild;
  s.suppressFrameRebuild = true;
  for (;;) {
    std::string key = scriptHook(shell, pc.inkey());
    if (s.mousePresent) {
      if (pc.mousePresses(0).count > 0) key.assign(1, '\r');
      if (pc.mousePresses(1).count > 0) key = pc::escKey();
    }
    if (!key.empty()) break;
  }
  s.suppressFrameRebuild = suppressed;
  video.color(7, 0, 0);
  video.cls();
}

int runShell(pc::Pc& pc, const ProgramTables& tables) {
  Shell shell(pc, tables);
  try {
    return runStartUpAndMenu(shell);
  } catch (const pc::Halt&) {
    throw;
  } catch (...) {
    const int code = errorCodeOf(std::current_exception());
    const int where = shell.state.lastErrorLocation;
    shell.state.lastErrorCode = code;
    if (tables.fatalError) return tables.fatalError(shell, code, where);
    generalErrorHandler(shell, code, where);
    return 0;
  }
}

}  // namespace shell
