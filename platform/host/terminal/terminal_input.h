#pragma once
// What a terminal sends, turned into the PC's keys and mouse events: plain characters
// (UTF-8 to code page 437), control codes (Ctrl+letter, Ctrl+C, Ctrl+\ as Ctrl+Break), the
// escape sequences of xterm, VT220, rxvt and the Linux console for the cursor keys, Home,
// End, PgUp, PgDn, Ins, Del, F1-F10 and their Ctrl / Shift forms where the terminal reports
// them (Ctrl+Home is ESC [ 1 ; 5 H), the application keypad (ESC O p..y), and SGR mouse
// reports (mode 1006). A lone ESC is the Esc key once no sequence follows it within
// `escapeDelaySeconds`.
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace pc::host {

struct TerminalEvent {
  enum class Kind { key, keypad, mouse };
  Kind kind = Kind::key;
  KeyCode code{};                    // Kind::key
  KeypadKey keypad = KeypadKey::k0;  // Kind::keypad
  // Kind::mouse: the terminal cell (1-based), the button (0 left, 1 right, -1 none: a move)
  // and whether it went down.
  int column = 0, row = 0;
  int button = -1;
  bool down = false;
};

class TerminalInput {
 public:
  static constexpr double escapeDelaySeconds = 0.03;
  // Bytes read from the terminal at host time `nowSeconds`.
  void feed(std::string_view bytes, double nowSeconds);
  // The events complete at `nowSeconds` (a lone ESC counts once the delay has passed).
  std::vector<TerminalEvent> take(double nowSeconds);
  // Whether bytes wait for the rest of a sequence (the host then wakes up to time them out).
  bool pending() const { return !buffer_.empty(); }

 private:
  std::string buffer_;
  double lastFeedSeconds_ = 0;
};

}  // namespace pc::host
