// SPDX-License-Identifier: MIT
#pragma once
// How the window host turns SDL keyboard events into the PC's keys. Printable characters
// come from SDL's text input (so the host's keyboard layout and Shift apply); everything
// else from key presses, mapped here. A pure table, tested without a display.
//
// Host keys, which never reach the program:
//   Alt+Enter, F11   toggle fullscreen
//   F12              screenshot: brakemoor-<program>-N.png in the user's pictures folder, the
//                    picture at 4:3 as the window shows it (at least 1280 x 960), indexed
//   Shift+F12        start or stop recording a clip: brakemoor-<program>-N.gif beside them
//   Ctrl+F12         faster machine: twice the demonstration passes per second (up to no limit)
//   Ctrl+F11         slower machine: half the passes per second
// In kiosk mode the host keys do nothing at all (hostKey tells them apart).
#include <SDL.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace pc::host {

struct KeyAction {
  enum class Kind { none, key, keypad, toggleFullscreen, screenshot, record, faster, slower };
  Kind kind = Kind::none;
  KeyCode code{};                    // Kind::key
  KeypadKey keypad = KeypadKey::k0;  // Kind::keypad
  // The press was taken here, and SDL may still report it as text (keypad digits, Alt+key):
  // the text event that follows it is to be dropped.
  bool dropText = false;
};

// Whether the action is one of the host's own keys rather than a key for the PC.
inline bool hostKey(KeyAction::Kind kind) {
  return kind == KeyAction::Kind::toggleFullscreen || kind == KeyAction::Kind::screenshot ||
         kind == KeyAction::Kind::record || kind == KeyAction::Kind::faster ||
         kind == KeyAction::Kind::slower;
}

// The meaning of a key press. Kind::none for keys that arrive as text (plain printable
// characters) and for keys the PC does not know.
KeyAction mapKeyDown(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod);

// The keys of an SDL text-input event (UTF-8): one key per character that code page 437
// has; other characters are dropped.
std::vector<KeyCode> mapTextInput(std::string_view utf8);

}  // namespace pc::host
