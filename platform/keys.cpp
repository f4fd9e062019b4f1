// SPDX-License-Identifier: MIT
#include "platform/keys.h"

#include <array>
#include <string>

namespace pc {

// A key with a character gives a string of that one byte. With ascii 0 the text is built from the
// scan code instead, so a real character 0 cannot be told from an extended key.
std::string keyText(KeyCode k) {
  if (k.ascii != 0) return std::string(1, static_cast<char>(k.ascii));
  return extendedKey(k.scan);
}

namespace {

// The US keyboard: the scan code of the key that types each printable character.
constexpr std::uint8_t scanOfPrintable(char c) {
  // Both characters of a key, plain and shifted, share its scan code; the ascii byte tells them
  // apart.
  switch (c) {
    case '1':
    case '!':
      return 2;
    case '2':
    case '@':
      return 3;
    case '3':
    case '#':
      return 4;
    case '4':
    case '$':
      return 5;
    case '5':
    case '%':
      return 6;
    case '6':
    case '^':
      return 7;
    case '7':
    case '&':
      return 8;
    case '8':
    case '*':
      return 9;
    case '9':
    case '(':
      return 10;
    case '0':
    case ')':
      return 11;
    case '-':
    case '_':
      return 12;
    case '=':
    case '+':
      return 13;
    case '[':
    case '{':
      return 26;
    case ']':
    case '}':
      return 27;
    case ';':
    case ':':
      return 39;
    case '\'':
    case '"':
      return 40;
    case '`':
    case '~':
      return 41;
    case '\\':
    case '|':
      return 43;
    case ',':
    case '<':
      return 51;
    case '.':
    case '>':
      return 52;
    case '/':
    case '?':
      return 53;
    case ' ':
      return 57;
    default:
      break;
  }
  // Scan codes run on without a gap along each row of letters, so the first code and the position
  // suffice: 'c' is third in the row that starts at 44, which gives 46.
  constexpr const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr std::uint8_t firstScan[] = {16, 30, 44};
  const char lower = ascii::lower(c);
  for (int r = 0; r < 3; ++r)
    for (int i = 0; rows[r][i] != 0; ++i)
      if (rows[r][i] == lower) return static_cast<std::uint8_t>(firstScan[r] + i);
  // Zero means that no key of the US keyboard types this character.
  return 0;
}

struct NamedKey {
  const char* name;  // lower case
  KeyCode code;
};

// Names must be in lower case, since keyFromName lowers its input before it compares. Ctrl+Break
// is the pair 0, 0, so a caller has to test the optional and not the code to learn whether a name
// was found.
constexpr NamedKey kNamedKeys[] = {
    {"enter", {key::enter, 28}}, {"esc", {key::esc, 1}},      {"escape", {key::esc, 1}},
    {"tab", {key::tab, 15}},     {"space", {key::space, 57}}, {"backspace", {key::backspace, 14}},
    {"f1", {0, key::f1}},        {"f2", {0, key::f2}},        {"f3", {0, key::f3}},
    {"f4", {0, key::f4}},        {"f5", {0, key::f5}},        {"f6", {0, key::f6}},
    {"f7", {0, key::f7}},        {"f8", {0, key::f8}},        {"f9", {0, key::f9}},
    {"f10", {0, key::f10}},      {"up", {0, key::up}},        {"down", {0, key::down}},
    {"left", {0, key::left}},    {"right", {0, key::right}},  {"home", {0, key::home}},
    {"end", {0, key::end}},      {"pgup", {0, key::pgUp}},    {"pgdn", {0, key::pgDn}},
    {"ins", {0, key::ins}},      {"del", {0, key::del}},      {"ctrl+home", {0, key::ctrlHome}},
    {"ctrl+break", {0, 0}},
};

}  // namespace

KeyCode keyForChar(char c) {
  const auto code = static_cast<std::uint8_t>(c);
  switch (code) {
    case key::enter:
      return {key::enter, 28};
    case key::esc:
      return {key::esc, 1};
    case key::tab:
      return {key::tab, 15};
    case key::backspace:
      return {key::backspace, 14};
    default:
      break;
  }
  // Code 3 leads back to 'c' and so to scan code 46, the same key as the plain letter.
  if (code >= 1 && code <= 26)  // Ctrl+letter
    return {code, scanOfPrintable(static_cast<char>('a' + code - 1))};
  if (code >= 32 && code < 127) return {code, scanOfPrintable(c)};
  return {code, 0};  // code page 437 characters come from Alt+keypad: no scan code
}

std::optional<KeyCode> keyFromName(std::string_view name) {
  // A single character is handled before the name is lowered, so "A" stays a capital.
  if (name.size() == 1) {
    const auto code = static_cast<unsigned char>(name[0]);
    // Characters from 128 up are accepted too and get scan code 0 from keyForChar.
    if (code >= 32 && code != 127) return keyForChar(name[0]);
    return std::nullopt;
  }
  const std::string lower = ascii::lower(name);
  // The table is searched first, then the Ctrl+letter pattern, where "Ctrl+C" becomes character 3.
  // Any other name gives nullopt.
  for (const NamedKey& k : kNamedKeys)
    if (lower == k.name) return k.code;
  // Ctrl+A .. Ctrl+Z (Ctrl+C among them).
  if (lower.size() == 6 && lower.rfind("ctrl+", 0) == 0 && lower[5] >= 'a' && lower[5] <= 'z')
    return KeyCode{static_cast<std::uint8_t>(lower[5] - 'a' + 1), scanOfPrintable(lower[5])};
  return std::nullopt;
}

KeyCode keypadKey(KeypadKey k, bool numLock) {
  struct Pad {
    char digit;
    std::uint8_t scan;
  };
  // Indexed by KeypadKey: k0..k9, dot. The scan code is the key's own in both states.
  static constexpr std::array<Pad, 11> pads = {{{'0', key::ins},
                                                {'1', key::end},
                                                {'2', key::down},
                                                {'3', key::pgDn},
                                                {'4', key::left},
                                                {'5', 76},
                                                {'6', key::right},
                                                {'7', key::home},
                                                {'8', key::up},
                                                {'9', key::pgUp},
                                                {'.', key::del}}};
  // The order of pads has to follow the values of KeypadKey; at() throws for a value beyond the
  // eleven entries.
  const Pad& p = pads.at(static_cast<std::size_t>(k));
  // With Num Lock, keypad 7 is '7' with the scan code of Home; without it the character is 0 and
  // the same scan code means Home.
  if (numLock) return {static_cast<std::uint8_t>(p.digit), p.scan};
  return {0, p.scan};
}

}  // namespace pc
