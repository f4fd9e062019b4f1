// SPDX-License-Identifier: MIT
#pragma once
// Key texts: "" (no key), one character, or two characters for an extended key (code 0 and
// the BIOS scan code). The same names serve the event file and the hosts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace pc {

struct KeyCode {
  std::uint8_t ascii = 0;  // 0 for an extended key
  std::uint8_t scan = 0;
  bool operator==(const KeyCode&) const = default;
};

namespace key {
inline constexpr std::uint8_t enter = 13, esc = 27, tab = 9, backspace = 8, ctrlC = 3, space = 32;
inline constexpr std::uint8_t f1 = 59, f2 = 60, f3 = 61, f4 = 62, f5 = 63, f6 = 64, f7 = 65,
                              f8 = 66, f9 = 67, f10 = 68;
inline constexpr std::uint8_t home = 71, up = 72, pgUp = 73, left = 75, right = 77, end = 79,
                              down = 80, pgDn = 81, ins = 82, del = 83, ctrlHome = 119;
}  // namespace key

// The key text the program reads for a ring entry: one character, or NUL + scan code.
std::string keyText(KeyCode k);

// The key texts the programs compare with, one vocabulary for the shell, the demonstrations
// and the launcher: Enter, Esc, an extended key (NUL + scan code).
inline std::string enterKey() { return "\r"; }
inline constexpr char kEscChar = 27;
inline std::string escKey() { return std::string(1, kEscChar); }
inline std::string extendedKey(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }
// A one-character key upper-cased (ASCII letters only); other keys unchanged.
inline std::string upperKey(std::string key) {
  if (key.size() == 1) key[0] = ascii::upper(key[0]);
  return key;
}

// Key names of the event file: a single printable character ("A", "a", "7", "+"), or Enter,
// Esc, Tab, Space, Backspace, F1..F10, Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
// Ctrl+Home, Ctrl+C, Ctrl+Break. Names are case-sensitive for single characters and
// case-insensitive otherwise. nullopt for an unknown name.
std::optional<KeyCode> keyFromName(std::string_view name);

// The BIOS key for a printable character (with its scan code, as the keyboard would give it).
KeyCode keyForChar(char c);

// Keypad keys as the host reports them; what they produce depends on Num Lock.
enum class KeypadKey { k0, k1, k2, k3, k4, k5, k6, k7, k8, k9, dot };
KeyCode keypadKey(KeypadKey k, bool numLock);

}  // namespace pc
