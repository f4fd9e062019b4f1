// SPDX-License-Identifier: MIT
#include "platform/host/terminal/terminal_input.h"

#include <cstdlib>
#include <optional>

#include "platform/cp437.h"

namespace pc::host {
namespace {

enum class Parse { done, incomplete };

TerminalEvent keyEvent(KeyCode k) {
  TerminalEvent e;
  e.code = k;
  return e;
}
TerminalEvent extended(int scan) { return keyEvent(KeyCode{0, static_cast<std::uint8_t>(scan)}); }
TerminalEvent named(std::string_view name) {
  return keyEvent(keyFromName(name).value_or(KeyCode{}));
}
TerminalEvent keypadEvent(KeypadKey k) {
  TerminalEvent e;
  e.kind = TerminalEvent::Kind::keypad;
  e.keypad = k;
  return e;
}

// The numbers of a CSI parameter text "1;5" (missing ones are 0).
std::vector<int> numbers(std::string_view p) {
  std::vector<int> out(1, 0);
  for (char c : p) {
    if (c == ';')
      out.push_back(0);
    else if (c >= '0' && c <= '9' && out.back() < 100000)
      out.back() = out.back() * 10 + (c - '0');
  }
  return out;
}

// A control code or a printable character.
std::optional<TerminalEvent> plain(unsigned char c) {
  switch (c) {
    case '\r':
    case '\n':
      return named("Enter");
    case '\t':
      return named("Tab");
    case 0x7F:
    case 0x08:
      return named("Backspace");
    case 0x1C:
      return named("Ctrl+Break");  // Ctrl+\ stands in for the Break key
    case 0x1B:
      return named("Esc");
    default:
      break;
  }
  if (c >= 1 && c <= 26)
    return keyEvent(KeyCode{c, keyForChar(static_cast<char>('a' + c - 1)).scan});
  if (c >= 32 && c < 127) return keyEvent(keyForChar(static_cast<char>(c)));
  return std::nullopt;
}

// The keys a terminal names by a sequence, before their modifiers are applied.
enum class Base { up, down, right, left, home, end, pgUp, pgDn, ins, del, centre };

struct Modifiers {
  bool shift = false, alt = false, ctrl = false;
};

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl); 0 or 1: none.
Modifiers fromParameter(int m) {
  const int bits = m > 1 ? m - 1 : 0;
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

// A grey key with its modifiers, as the BIOS reports it: Ctrl gives the key's Ctrl code
// (Ctrl+Home 119); Shift and Alt leave the cursor keys as they are.
TerminalEvent greyKey(Base b, Modifiers m) {
  struct Codes {
    int plain, ctrl;
  };
  static constexpr Codes codes[] = {
      {key::up, 141},
      {key::down, 145},
      {key::right, 116},
      {key::left, 115},
      {key::home, key::ctrlHome},
      {key::end, 117},
      {key::pgUp, 132},
      {key::pgDn, 118},
      {key::ins, 146},
      {key::del, 147},
      {76, 143},
  };
  const Codes& c = codes[static_cast<int>(b)];
  return extended(m.ctrl ? c.ctrl : c.plain);
}

// F1..F12 (i = 0 for F1) with their modifiers.
TerminalEvent functionKey(int i, Modifiers m) {
  if (i >= 10) {  // F11, F12
    const int base = m.alt ? 139 : m.ctrl ? 137 : m.shift ? 135 : 133;
    return extended(base + i - 10);
  }
  if (m.alt) return extended(104 + i);
  if (m.ctrl) return extended(94 + i);
  if (m.shift) return extended(84 + i);
  return extended(key::f1 + i);
}

// A keypad key of the application keypad (SS3 p..y, n): with Ctrl the BIOS gives the Ctrl
// code of the grey key of the same place, whatever Num Lock says; else the PC's own Num Lock
// decides what the key gives.
TerminalEvent keypadKeyEvent(KeypadKey k, Modifiers m) {
  if (!m.ctrl) return keypadEvent(k);
  static constexpr Base places[] = {Base::ins,  Base::end,    Base::down,  Base::pgDn,
                                    Base::left, Base::centre, Base::right, Base::home,
                                    Base::up,   Base::pgUp,   Base::del};
  return greyKey(places[static_cast<int>(k)], m);
}

// The cursor-key finals shared by CSI and SS3: A B C D H F (and E, G for the keypad's
// centre).
std::optional<Base> cursorFinal(char f) {
  switch (f) {
    case 'A':
      return Base::up;
    case 'B':
      return Base::down;
    case 'C':
      return Base::right;
    case 'D':
      return Base::left;
    case 'H':
      return Base::home;
    case 'F':
      return Base::end;
    case 'E':
    case 'G':
      return Base::centre;
    default:
      return std::nullopt;
  }
}

// The modifier of a cursor or F1-F4 sequence: the second parameter (CSI 1 ; 5 H), or a
// lone first one in the older forms (CSI 5 H, SS3 5 H).
Modifiers cursorModifiers(const std::vector<int>& p) {
  if (p.size() >= 2) return fromParameter(p[1]);
  return fromParameter(p[0]);
}

// The keys of the VT220 numbered form CSI n ~ (xterm: CSI n ; m ~). rxvt gives the
// modifiers by the final: ^ Ctrl, $ Shift, @ Ctrl+Shift.
std::optional<TerminalEvent> numberedKey(int n, Modifiers m) {
  switch (n) {
    case 1:  // Find (VT220), Home (the Linux console, screen, tmux, PuTTY)
    case 7:  // Home (rxvt)
      return greyKey(Base::home, m);
    case 4:  // Select (VT220), End
    case 8:  // End (rxvt)
      return greyKey(Base::end, m);
    case 2:
      return greyKey(Base::ins, m);
    case 3:
      return greyKey(Base::del, m);
    case 5:
      return greyKey(Base::pgUp, m);
    case 6:
      return greyKey(Base::pgDn, m);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return functionKey(n - 11, m);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return functionKey(n - 12, m);
    case 23:
    case 24:
      return functionKey(n - 13, m);
    default:
      break;
  }
  // rxvt's Shift+F3..F10.
  static constexpr int shifted[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 8; ++i)
    if (n == shifted[i]) return functionKey(2 + i, Modifiers{true, m.alt, m.ctrl});
  return std::nullopt;
}

// The key of a CSI sequence: final byte `f`, parameters `p`.
std::optional<TerminalEvent> csiKey(char f, const std::vector<int>& p) {
  if (const std::optional<Base> b = cursorFinal(f)) {
    if (*b == Base::centre) return keypadEvent(KeypadKey::k5);
    return greyKey(*b, cursorModifiers(p));
  }
  switch (f) {
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return functionKey(f - 'P', cursorModifiers(p));
    case 'Z':
      return extended(15);  // Shift+Tab
    case 'a':               // rxvt: Shift with the cursor keys
      return greyKey(Base::up, Modifiers{true});
    case 'b':
      return greyKey(Base::down, Modifiers{true});
    case 'c':
      return greyKey(Base::right, Modifiers{true});
    case 'd':
      return greyKey(Base::left, Modifiers{true});
    case '~':
      return numberedKey(p[0], p.size() >= 2 ? fromParameter(p[1]) : Modifiers{});
    case '^':
      return numberedKey(p[0], Modifiers{false, false, true});
    case '$':
      return numberedKey(p[0], Modifiers{true, false, false});
    case '@':
      return numberedKey(p[0], Modifiers{true, false, true});
    default:
      return std::nullopt;
  }
}

// The key of an SS3 sequence (ESC O, with the modifier between in older forms: ESC O 5 H).
std::optional<TerminalEvent> ss3Key(char f, const std::vector<int>& p) {
  const Modifiers m = cursorModifiers(p);
  if (const std::optional<Base> b = cursorFinal(f)) {
    if (*b == Base::centre) return keypadKeyEvent(KeypadKey::k5, m);
    return greyKey(*b, m);
  }
  if (f >= 'P' && f <= 'S') return functionKey(f - 'P', m);
  if (f >= 'p' && f <= 'y') return keypadKeyEvent(static_cast<KeypadKey>(f - 'p'), m);
  switch (f) {
    case 'n':
      return keypadKeyEvent(KeypadKey::dot, m);
    case 'a':  // rxvt: Ctrl with the cursor keys
      return greyKey(Base::up, Modifiers{false, false, true});
    case 'b':
      return greyKey(Base::down, Modifiers{false, false, true});
    case 'c':
      return greyKey(Base::right, Modifiers{false, false, true});
    case 'd':
      return greyKey(Base::left, Modifiers{false, false, true});
    case 'M':
      return named("Enter");
    case 'k':
      return keyEvent(keyForChar('+'));
    case 'm':
      return keyEvent(keyForChar('-'));
    case 'j':
      return keyEvent(keyForChar('*'));
    case 'o':
      return keyEvent(keyForChar('/'));
    case 'X':
      return keyEvent(keyForChar('='));
    default:
      return std::nullopt;
  }
}

std::optional<TerminalEvent> sgrMouse(std::string_view params, char f) {
  const std::vector<int> p = numbers(params);
  if (p.size() < 3) return std::nullopt;
  const int b = p[0];
  if (b & 64) return std::nullopt;  // the wheel
  TerminalEvent e;
  e.kind = TerminalEvent::Kind::mouse;
  e.column = p[1];
  e.row = p[2];
  const int which = b & 3;
  if (!(b & 32) && (which == 0 || which == 2)) {
    e.button = which == 0 ? 0 : 1;
    e.down = f == 'M';
  }
  return e;
}

// Parses one event from the front of `s`; `used` gets the bytes it took (at least one when
// done). nullopt with Parse::done: bytes consumed without an event.
Parse parseOne(std::string_view s, std::size_t& used, std::optional<TerminalEvent>& ev) {
  ev.reset();
  const auto c = static_cast<unsigned char>(s[0]);
  if (c == 0x1B) {
    if (s.size() < 2) return Parse::incomplete;
    if (s[1] == 'O') {
      // SS3: digits and ';' may stand before the final byte.
      std::size_t i = 2;
      while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';') && i < 16) ++i;
      if (i >= s.size()) return Parse::incomplete;
      used = i + 1;
      ev = ss3Key(s[i], numbers(s.substr(2, i - 2)));
      return Parse::done;
    }
    if (s[1] == '[') {
      if (s.size() < 3) return Parse::incomplete;
      if (s[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
        if (s.size() < 4) return Parse::incomplete;
        used = 4;
        if (s[3] >= 'A' && s[3] <= 'E') ev = extended(key::f1 + (s[3] - 'A'));
        return Parse::done;
      }
      // Parameter bytes 0x30..0x3F and intermediates 0x20..0x2F, then the final byte. rxvt
      // ends its Shift forms with '$', which is a final here: terminals send no intermediates
      // in key reports.
      std::size_t i = 2;
      while (i < s.size() && s[i] != '$' && static_cast<unsigned char>(s[i]) >= 0x20 &&
             static_cast<unsigned char>(s[i]) <= 0x3F)
        ++i;
      if (i >= s.size()) return i > 64 ? (used = i, Parse::done) : Parse::incomplete;
      used = i + 1;
      const std::string_view params = s.substr(2, i - 2);
      const char f = s[i];
      if (!params.empty() && params[0] == '<' && (f == 'M' || f == 'm')) {
        ev = sgrMouse(params.substr(1), f);
        return Parse::done;
      }
      if (!params.empty() && (params[0] < '0' || params[0] > ';'))
        return Parse::done;  // a private report (CSI ? ..., CSI > ...), not a key
      ev = csiKey(f, numbers(params));
      return Parse::done;
    }
    // ESC and another byte: the Esc key; the byte is read on its own.
    used = 1;
    ev = named("Esc");
    return Parse::done;
  }
  if (c >= 0x80) {
    const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (s.size() < n) return Parse::incomplete;
    used = n;
    const std::string code = utf8ToCp437(s.substr(0, n));
    if (code.size() == 1 && code[0] != '?') {
      const auto v = static_cast<unsigned char>(code[0]);
      ev = v < 128 ? keyEvent(keyForChar(code[0])) : keyEvent(KeyCode{v, 0});
    }
    return Parse::done;
  }
  used = 1;
  ev = plain(c);
  return Parse::done;
}

}  // namespace

void TerminalInput::feed(std::string_view bytes, double nowSeconds) {
  if (bytes.empty()) return;
  buffer_.append(bytes);
  lastFeedSeconds_ = nowSeconds;
}

std::vector<TerminalEvent> TerminalInput::take(double nowSeconds) {
  std::vector<TerminalEvent> out;
  std::size_t pos = 0;
  while (pos < buffer_.size()) {
    std::size_t used = 0;
    std::optional<TerminalEvent> ev;
    if (parseOne(std::string_view(buffer_).substr(pos), used, ev) == Parse::incomplete) {
      if (nowSeconds - lastFeedSeconds_ < escapeDelaySeconds) break;
      // Nothing more came: the first byte stands alone (a lone ESC is the Esc key).
      used = 1;
      ev = plain(static_cast<unsigned char>(buffer_[pos]));
    }
    if (ev) out.push_back(*ev);
    pos += used;
  }
  buffer_.erase(0, pos);
  return out;
}

}  // namespace pc::host
