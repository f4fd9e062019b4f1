// SPDX-License-Identifier: MIT
// The window host's keys: what each SDL key press becomes for the program.
// Built with the window host only (BRAKEMOOR_WINDOW=ON, which defines BRAKEMOOR_HAVE_WINDOW).
#ifdef BRAKEMOOR_HAVE_WINDOW
#include <gtest/gtest.h>

#include "platform/host/window/window_keys.h"

namespace pc::host {
namespace {

using Kind = KeyAction::Kind;

struct PressCase {
  const char* label;
  SDL_Scancode scancode;
  SDL_Keycode sym;
  std::uint16_t mod;
  const char* keyName;  // expected key by its event-file name, or nullptr
  Kind kind;
};

TEST(WindowKeys, KeyPressesBecomeThePcsKeys) {
  const PressCase cases[] = {
      {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, "Enter", Kind::key},
      {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, "Enter", Kind::key},
      {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, "Esc", Kind::key},
      {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, 0, "Tab", Kind::key},
      {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, "Backspace", Kind::key},
      {"F1", SDL_SCANCODE_F1, SDLK_F1, 0, "F1", Kind::key},
      {"F10", SDL_SCANCODE_F10, SDLK_F10, 0, "F10", Kind::key},
      {"Up", SDL_SCANCODE_UP, SDLK_UP, 0, "Up", Kind::key},
      {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, 0, "Down", Kind::key},
      {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, 0, "Left", Kind::key},
      {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, "Right", Kind::key},
      {"Home", SDL_SCANCODE_HOME, SDLK_HOME, 0, "Home", Kind::key},
      {"End", SDL_SCANCODE_END, SDLK_END, 0, "End", Kind::key},
      {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, "PgUp", Kind::key},
      {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, "PgDn", Kind::key},
      {"Ctrl+Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_LCTRL, "Ctrl+Home", Kind::key},
      {"Ctrl+C", SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, "Ctrl+C", Kind::key},
      {"Ctrl+Z", SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, "Ctrl+Z", Kind::key},
      {"Ctrl+Break", SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL, "Ctrl+Break", Kind::key},
      // Printable characters arrive as text, not as presses.
      {"plain a", SDL_SCANCODE_A, SDLK_a, 0, nullptr, Kind::none},
      {"shifted 1", SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT, nullptr, Kind::none},
      {"Pause alone", SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, nullptr, Kind::none},
      // Host keys.
      {"Alt+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, nullptr, Kind::toggleFullscreen},
      {"F11", SDL_SCANCODE_F11, SDLK_F11, 0, nullptr, Kind::toggleFullscreen},
      {"F12", SDL_SCANCODE_F12, SDLK_F12, 0, nullptr, Kind::screenshot},
      {"Ctrl+F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_LCTRL, nullptr, Kind::faster},
      {"Shift+F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_LSHIFT, nullptr, Kind::record},
      {"Ctrl+F11", SDL_SCANCODE_F11, SDLK_F11, KMOD_RCTRL, nullptr, Kind::slower},
  };
  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.label);
    const KeyAction a = mapKeyDown(c.scancode, c.sym, c.mod);
    EXPECT_EQ(a.kind, c.kind);
    if (c.keyName) {
      EXPECT_EQ(a.code, keyFromName(c.keyName).value());
    }
  }
}

TEST(WindowKeys, ExtendedCombinationsFollowTheBios) {
  EXPECT_EQ(mapKeyDown(SDL_SCANCODE_F2, SDLK_F2, KMOD_LSHIFT).code, (KeyCode{0, 85}));
  EXPECT_EQ(mapKeyDown(SDL_SCANCODE_F2, SDLK_F2, KMOD_LCTRL).code, (KeyCode{0, 95}));
  EXPECT_EQ(mapKeyDown(SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT).code, (KeyCode{0, 15}));
  // Alt+letter: NUL and the letter's scan code, and the text SDL also reports is dropped.
  const KeyAction altX = mapKeyDown(SDL_SCANCODE_X, SDLK_x, KMOD_LALT);
  EXPECT_EQ(altX.code, (KeyCode{0, keyForChar('x').scan}));
  EXPECT_TRUE(altX.dropText);
}

TEST(WindowKeys, KeypadKeysGoThroughNumLockAndSwallowTheirText) {
  const KeyAction k7 = mapKeyDown(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_NUM);
  EXPECT_EQ(k7.kind, Kind::keypad);
  EXPECT_EQ(k7.keypad, KeypadKey::k7);
  EXPECT_TRUE(k7.dropText);
  // Whatever the host's Num Lock says, the key is the keypad key.
  EXPECT_EQ(mapKeyDown(SDL_SCANCODE_KP_7, SDLK_HOME, 0).keypad, KeypadKey::k7);
  EXPECT_EQ(mapKeyDown(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0).keypad, KeypadKey::dot);
  // With the PC's Num Lock cleared, keypad 8 is the Up key.
  EXPECT_EQ(keypadKey(KeypadKey::k8, false), keyFromName("Up").value());
}

TEST(WindowKeys, CtrlWithTheKeypadsCursorKeysIsTheBiosCtrlKey) {
  // The keypad's Home with Ctrl is Ctrl+Home whether or not the host's Num Lock is on (SDL
  // reports the key as KP_7, with Num Lock off its symbol is Home), and the text is dropped.
  for (const std::uint16_t mod :
       {std::uint16_t(KMOD_LCTRL), std::uint16_t(KMOD_RCTRL | KMOD_NUM)}) {
    const KeyAction home = mapKeyDown(SDL_SCANCODE_KP_7, SDLK_HOME, mod);
    EXPECT_EQ(home.kind, Kind::key);
    EXPECT_EQ(home.code, keyFromName("Ctrl+Home").value());
    EXPECT_TRUE(home.dropText);
  }
  const struct {
    SDL_Scancode scancode;
    std::uint8_t scan;
  } pad[] = {{SDL_SCANCODE_KP_1, 117},
             {SDL_SCANCODE_KP_9, 132},
             {SDL_SCANCODE_KP_3, 118},
             {SDL_SCANCODE_KP_4, 115},
             {SDL_SCANCODE_KP_6, 116}};
  for (const auto& p : pad) {
    SCOPED_TRACE(p.scan);
    EXPECT_EQ(mapKeyDown(p.scancode, SDLK_UNKNOWN, KMOD_LCTRL).code, (KeyCode{0, p.scan}));
  }
  // Keys without a Ctrl meaning stay keypad keys.
  EXPECT_EQ(mapKeyDown(SDL_SCANCODE_KP_8, SDLK_UP, KMOD_LCTRL).kind, Kind::keypad);
}

TEST(WindowKeys, TextInputBecomesCodePage437Keys) {
  EXPECT_EQ(mapTextInput("a"), std::vector<KeyCode>{keyForChar('a')});
  EXPECT_EQ(mapTextInput("+"), std::vector<KeyCode>{keyForChar('+')});
  EXPECT_EQ(mapTextInput(" "), std::vector<KeyCode>{keyForChar(' ')});
  EXPECT_EQ(mapTextInput("\xC3\xA9"), (std::vector<KeyCode>{KeyCode{0x82, 0}}));  // é
  EXPECT_TRUE(mapTextInput("\xE2\x82\xAC").empty());  // the euro sign has no code
}

}  // namespace
}  // namespace pc::host

#endif  // BRAKEMOOR_HAVE_WINDOW
