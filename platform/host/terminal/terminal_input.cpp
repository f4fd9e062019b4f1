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

// The key of a CSI or SS3 sequence with final byte `f`, parameters `p`.
std::optional<TerminalEvent> functionKey(char f, const std::vector<int>& p, bool ss3) {
  const int mod = p.size() >= 2 && p[1] > 0 ? p[1] - 1 : 0;
  const bool ctrl = (mod & 4) != 0, shift = (mod & 1) != 0, alt = (mod & 2) != 0;
  auto fkey = [&](int i) {  // i = 0 for F1
    if (alt) return extended(104 + i);
    if (ctrl) return extended(94 + i);
    if (shift) return extended(84 + i);
    return extended(key::f1 + i);
  };
  switch (f) {
    case 'A':
      return extended(ctrl ? 141 : key::up);
    case 'B':
      return extended(ctrl ? 145 : key::down);
    case 'C':
      return extended(ctrl ? 116 : key::right);
    case 'D':
      return extended(ctrl ? 115 : key::left);
    case 'H':
      return extended(ctrl ? key::ctrlHome : key::home);
    case 'F':
      return extended(ctrl ? 117 : key::end);
    case 'Z':
      return extended(15);  // Shift+Tab
    case 'P':
      return fkey(0);
    case 'Q':
      return fkey(1);
    case 'R':
      return fkey(2);
    case 'S':
      return fkey(3);
    default:
      break;
  }
  if (ss3) {
    // The application keypad.
    if (f >= 'p' && f <= 'y') return keypadEvent(static_cast<KeypadKey>(f - 'p'));
    switch (f) {
      case 'n':
        return keypadEvent(KeypadKey::dot);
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
      default:
        return std::nullopt;
    }
  }
  if (f == '~') {
    switch (p[0]) {
      case 1:
      case 7:
        return extended(ctrl ? key::ctrlHome : key::home);
      case 4:
      case 8:
        return extended(ctrl ? 117 : key::end);
      case 2:
        return extended(key::ins);
      case 3:
        return extended(key::del);
      case 5:
        return extended(ctrl ? 132 : key::pgUp);
      case 6:
        return extended(ctrl ? 118 : key::pgDn);
      case 11:
      case 12:
      case 13:
      case 14:
      case 15:
        return fkey(p[0] - 11);
      case 17:
      case 18:
      case 19:
      case 20:
      case 21:
        return fkey(p[0] - 12);
      default:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

// Parses one event from the front of `s`; `used` gets the bytes it took (at least one when
// done). nullopt with Parse::done: bytes consumed without an event.
Parse parseOne(std::string_view s, std::size_t& used, std::optional<TerminalEvent>& ev) {
  ev.reset();
  const auto c = static_cast<unsigned char>(s[0]);
  if (c == 0x1B) {
    if (s.size() < 2) return Parse::incomplete;
    if (s[1] == 'O') {
      if (s.size() < 3) return Parse::incomplete;
      used = 3;
      ev = functionKey(s[2], {0}, true);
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
      std::size_t i = 2;
      while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 &&
             static_cast<unsigned char>(s[i]) <= 0x3F)
        ++i;
      if (i >= s.size()) return i > 64 ? (used = i, Parse::done) : Parse::incomplete;
      used = i + 1;
      const std::string_view params = s.substr(2, i - 2);
      const char f = s[i];
      if (!params.empty() && params[0] == '<' && (f == 'M' || f == 'm')) {
        const std::vector<int> p = numbers(params.substr(1));
        if (p.size() < 3) return Parse::done;
        const int b = p[0];
        if (b & 64) return Parse::done;  // the wheel
        TerminalEvent e;
        e.kind = TerminalEvent::Kind::mouse;
        e.column = p[1];
        e.row = p[2];
        const int which = b & 3;
        if (!(b & 32) && (which == 0 || which == 2)) {
          e.button = which == 0 ? 0 : 1;
          e.down = f == 'M';
        }
        ev = e;
        return Parse::done;
      }
      ev = functionKey(f, numbers(params), false);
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
