// SPDX-License-Identifier: MIT
#pragma once
// What a terminal sends, turned into the PC's keys and mouse events: plain characters
// (UTF-8 to code page 437), control codes (Ctrl+letter, Ctrl+C, Ctrl+\ as Ctrl+Break), and
// the escape sequences of xterm (and the terminals that follow it: VTE, Konsole, kitty,
// tmux, screen, PuTTY), VT220, rxvt and the Linux console for the cursor keys, Home, End,
// PgUp, PgDn, Ins, Del and F1-F12, with their Ctrl and Shift forms where the terminal
// reports them: xterm's modifier parameter (Ctrl+Home is ESC [ 1 ; 5 H, older forms
// ESC [ 5 H and ESC O 5 H), rxvt's finals ^ $ @ (Ctrl+Home is ESC [ 7 ^) and ESC O a..d; the
// application keypad (ESC O p..y, with Ctrl the Ctrl codes of the grey keys, as the BIOS
// gives them), and SGR mouse reports (mode 1006). Reports that are no keys (CSI ? ...) are
// dropped. A lone ESC is the Esc key once no sequence follows it within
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
