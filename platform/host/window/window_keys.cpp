// SPDX-License-Identifier: MIT
#include "platform/host/window/window_keys.h"

#include <optional>

#include "platform/cp437.h"

namespace pc::host {
namespace {

KeyAction keyOf(KeyCode code, bool dropText = false) {
  KeyAction a;
  a.kind = KeyAction::Kind::key;
  a.code = code;
  a.dropText = dropText;
  return a;
}
// An ascii byte of 0 marks a key without a character; keyText in keys.cpp then goes by the scan
// code alone.
KeyAction extended(int scan, bool dropText = false) {
  return keyOf(KeyCode{0, static_cast<std::uint8_t>(scan)}, dropText);
}
// A name that keyFromName does not know turns into Kind::none, so a misspelt name in this file
// would lose the key without an error.
KeyAction named(std::string_view name) {
  const std::optional<KeyCode> k = keyFromName(name);
  return k ? keyOf(*k) : KeyAction{};
}
KeyAction host(KeyAction::Kind kind) {
  KeyAction a;
  a.kind = kind;
  return a;
}

std::optional<KeypadKey> keypadOf(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_KP_0:
      return KeypadKey::k0;
    case SDL_SCANCODE_KP_1:
      return KeypadKey::k1;
    case SDL_SCANCODE_KP_2:
      return KeypadKey::k2;
    case SDL_SCANCODE_KP_3:
      return KeypadKey::k3;
    case SDL_SCANCODE_KP_4:
      return KeypadKey::k4;
    case SDL_SCANCODE_KP_5:
      return KeypadKey::k5;
    case SDL_SCANCODE_KP_6:
      return KeypadKey::k6;
    case SDL_SCANCODE_KP_7:
      return KeypadKey::k7;
    case SDL_SCANCODE_KP_8:
      return KeypadKey::k8;
    case SDL_SCANCODE_KP_9:
      return KeypadKey::k9;
    case SDL_SCANCODE_KP_PERIOD:
      return KeypadKey::dot;
    default:
      return std::nullopt;
  }
}

// A keypad key: with Ctrl the BIOS takes the keypad's cursor keys from its Ctrl table,
// whatever Num Lock says (keypad 7 is Ctrl+Home, as the grey Home key is); otherwise what it
// gives depends on Num Lock, which the keyboard applies.
KeyAction keypadAction(KeypadKey kp, bool ctrl, bool alt) {
  // With Alt held as well, the Ctrl table is passed over and the key is left to Num Lock. The
  // numbers here have to agree with those in editingKey, so that keypad 1 and the grey End key
  // both give 117 under Ctrl.
  if (ctrl && !alt) {
    switch (kp) {
      case KeypadKey::k7:
        return extended(key::ctrlHome, true);
      case KeypadKey::k1:
        return extended(117, true);
      case KeypadKey::k9:
        return extended(132, true);
      case KeypadKey::k3:
        return extended(118, true);
      case KeypadKey::k4:
        return extended(115, true);
      case KeypadKey::k6:
        return extended(116, true);
      // Keypad 0, 2, 5, 8 and the dot have no entry in this table and go on to the Num Lock path
      // even with Ctrl.
      default:
        break;
    }
  }
  KeyAction a;
  a.kind = KeyAction::Kind::keypad;
  a.keypad = kp;
  a.dropText = true;
  return a;
}

// Enter, Esc, Tab, Backspace, the cursor and editing keys, Pause; nullopt for another key.
std::optional<KeyAction> editingKey(SDL_Scancode sc, bool ctrl, bool shift) {
  switch (sc) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      // Ctrl+Enter is character 10 with Enter's own scan code, 0x1C = 28.
      return ctrl ? keyOf(KeyCode{10, 0x1C}) : named("Enter");
    case SDL_SCANCODE_ESCAPE:
      return named("Esc");
    case SDL_SCANCODE_TAB:
      // Shift+Tab has no character: it is told from Tab by ascii 0 beside the same scan code 15.
      return shift ? extended(15) : named("Tab");
    case SDL_SCANCODE_BACKSPACE:
      return named("Backspace");
    case SDL_SCANCODE_UP:
      return extended(key::up);
    case SDL_SCANCODE_DOWN:
      return extended(key::down);
    case SDL_SCANCODE_LEFT:
      return extended(ctrl ? 115 : key::left);
    case SDL_SCANCODE_RIGHT:
      return extended(ctrl ? 116 : key::right);
    case SDL_SCANCODE_HOME:
      return extended(ctrl ? key::ctrlHome : key::home);
    case SDL_SCANCODE_END:
      return extended(ctrl ? 117 : key::end);
    case SDL_SCANCODE_PAGEUP:
      return extended(ctrl ? 132 : key::pgUp);
    case SDL_SCANCODE_PAGEDOWN:
      return extended(ctrl ? 118 : key::pgDn);
    case SDL_SCANCODE_INSERT:
      return extended(key::ins);
    case SDL_SCANCODE_DELETE:
      return extended(key::del);
    case SDL_SCANCODE_PAUSE:
      // Ctrl+Pause is the Break key of the PC keyboard.
      return ctrl ? named("Ctrl+Break") : KeyAction{};
    default:
      return std::nullopt;
  }
}

}  // namespace

// The first test that matches decides, so the order matters: Alt+Enter has to be caught before
// editingKey, which would return a plain Enter. Keypad Enter is not in keypadOf and so reaches
// editingKey too.
KeyAction mapKeyDown(SDL_Scancode sc, SDL_Keycode sym, std::uint16_t mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool shift = (mod & KMOD_SHIFT) != 0;

  // Host keys first: they never reach the program.
  if (alt && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER))
    return host(KeyAction::Kind::toggleFullscreen);
  if (sc == SDL_SCANCODE_F11)
    return host(ctrl ? KeyAction::Kind::slower : KeyAction::Kind::toggleFullscreen);
  // Ctrl is tested before Shift, so Ctrl+Shift+F12 means faster and not record.
  if (sc == SDL_SCANCODE_F12)
    return host(ctrl    ? KeyAction::Kind::faster
                : shift ? KeyAction::Kind::record
                        : KeyAction::Kind::screenshot);

  if (const auto kp = keypadOf(sc)) return keypadAction(*kp, ctrl, alt);

  // SDL numbers F1 to F10 consecutively, so i runs from 0 to 9. Alt wins over Ctrl and Ctrl over
  // Shift: for F3, i is 2, which gives 106 with Alt, 96 with Ctrl and 86 with Shift.
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
    const int i = sc - SDL_SCANCODE_F1;
    if (alt) return extended(104 + i);
    if (ctrl) return extended(94 + i);
    if (shift) return extended(84 + i);
    return extended(key::f1 + i);
  }

  // The result may hold Kind::none, as for Pause without Ctrl; that still ends the search, unlike
  // nullopt.
  if (const auto k = editingKey(sc, ctrl, shift)) return *k;

  // Ctrl+letter: the control codes 1..26 with the letter's scan code; Alt+letter or digit:
  // the extended codes of the BIOS.
  if (sym >= SDLK_a && sym <= SDLK_z) {
    // The letter comes from the host's layout but its scan code from the US keyboard. Ctrl+C is
    // therefore character 3 with scan code 46, wherever C lies on the host's keyboard.
    const char letter = static_cast<char>('a' + (sym - SDLK_a));
    const std::uint8_t scan = keyForChar(letter).scan;
    if (ctrl && !alt)
      return keyOf(KeyCode{static_cast<std::uint8_t>(sym - SDLK_a + 1), scan}, true);
    if (alt && !ctrl) return extended(scan, true);
  }
  // Alt+1 to Alt+9 give 120 to 128. Zero follows nine on the keyboard's top row, so Alt+0 gives
  // 129 although SDLK_0 is the lowest digit.
  if (alt && !ctrl && sym >= SDLK_0 && sym <= SDLK_9)
    return extended(sym == SDLK_0 ? 129 : 120 + (sym - SDLK_1), true);
  return KeyAction{};
}

std::vector<KeyCode> mapTextInput(std::string_view utf8) {
  std::vector<KeyCode> keys;
  for (const char c : utf8ToCp437(utf8)) {
    const auto code = static_cast<unsigned char>(c);
    // A '?' that the user really typed must get through, so the UTF-8 text is searched for one
    // before the converted '?' is dropped.
    if (code == '?' && utf8.find('?') == std::string_view::npos) continue;  // no such code
    // Enter, Tab and other control keys come through mapKeyDown; taking them here as well would
    // type them twice.
    if (code < 32) continue;
    keys.push_back(code < 128 ? keyForChar(c) : KeyCode{code, 0});
  }
  return keys;
}

}  // namespace pc::host
