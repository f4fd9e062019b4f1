// SPDX-License-Identifier: MIT
#pragma once
// The host side of the devices: what a host (a window, a terminal, the headless runner, the
// web page) does to the emulated PC and reads from it to show it. Only platform/host/ (and the
// tests, benchmarks and fuzzers, which stand where a host stands) include this header; the
// programs see only the driver's own calls of Keyboard, Mouse and Video.
//
//   keyboard   keys typed into the BIOS ring
//   mouse      the pointer's moves and buttons; the driver's range and cursor flag, to draw
//              the pointer; the set-up Pc makes (for tests that drive a Mouse alone)
//   video      the record of changes (rows and their changed columns), rows as colour numbers,
//              what a colour looks like
#include <cstdint>

#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/mouse.h"
#include "platform/video.h"

namespace pc {

class HostPort {
 public:
  HostPort() = delete;

  // ---- keyboard ----------------------------------------------------------------------------
  // A key typed. Returns false (the key is lost) when the ring is full.
  static bool push(Keyboard& keyboard, KeyCode key) { return keyboard.push(key); }
  // A keypad key, turned into digits or cursor keys by the Num Lock flag.
  static bool pushKeypad(Keyboard& keyboard, KeypadKey key) { return keyboard.pushKeypad(key); }

  // ---- mouse -------------------------------------------------------------------------------
  // The pointer moved to driver coordinates (x, y) (clipped); motion counters follow.
  static void hostMove(Mouse& mouse, int x, int y) { mouse.hostMove(x, y); }
  static void hostButton(Mouse& mouse, int button, bool down) { mouse.hostButton(button, down); }
  static bool installed(const Mouse& mouse) { return mouse.installed(); }
  // The driver's cursor flag: the host draws the pointer while it is set.
  static bool visible(const Mouse& mouse) { return mouse.visible(); }
  // The virtual coordinate range of the current screen mode (inclusive).
  static int maxX(const Mouse& mouse) { return mouse.maxX(); }
  static int maxY(const Mouse& mouse) { return mouse.maxY(); }
  // Moves and button changes so far.
  static std::uint64_t eventCount(const Mouse& mouse) { return mouse.eventCount(); }
  // The set-up Pc makes from the profile and the screen mode.
  static void setInstalled(Mouse& mouse, bool installed) { mouse.setInstalled(installed); }
  static void setRange(Mouse& mouse, int maxX, int maxY) { mouse.setRange(maxX, maxY); }
  static void setCell(Mouse& mouse, int width, int height) { mouse.setCell(width, height); }

  // ---- video -------------------------------------------------------------------------------
  // Each drawing call bumps this counter.
  static std::uint64_t drawCount(const Video& video) { return video.drawCount(); }
  // The rows changed since the last call (see Video::Changes), which clears the record;
  // beside each row, the span of its columns that changed (Video::Changes::columns).
  static void takeChanges(Video& video, Video::Changes& out) { video.takeChanges(out); }
  static Video::Changes takeChanges(Video& video) { return video.takeChanges(); }
  // Physical row `py` of the visible picture as colour numbers (info().width entries).
  // In text modes the cell at `pointerColumn` (1-based, 0: none) shows the mouse driver's
  // text cursor (its attribute inverted).
  static void renderIndexRow(const Video& video, int py, std::uint8_t* out,
                             bool blinkPhaseOff = false, int pointerColumn = 0) {
    video.renderIndexRow(py, out, blinkPhaseOff, pointerColumn);
  }
  // In graphics modes row `py`'s colour numbers where the screen keeps them; else null.
  static const std::uint8_t* graphicsRow(const Video& video, int py) {
    return video.graphicsRow(py);
  }
  // What colour number `index` looks like now (palette registers, DAC, CGA palettes).
  static Rgb colourOf(const Video& video, int index) { return video.colourOf(index); }
  static Rgb borderColour(const Video& video) { return video.borderColour(); }
};

}  // namespace pc
