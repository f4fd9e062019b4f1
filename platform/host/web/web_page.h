// SPDX-License-Identifier: MIT
#pragma once
// What the web host asks of the page (the JavaScript side in web_page.js): its clock, its
// input queue, the canvas, Web Audio, and a turn for the browser. Only platform/host/web
// calls these.
#include <cstdint>
#include <string>

namespace pc::web::page {

// The page's clock in seconds (performance.now()).
double nowSeconds();
// Gives the browser its turn for at most `seconds` (0: one turn); an input event ends the
// wait early.
void wait(double seconds);

// One input event of the page's queue.
struct Input {
  enum class Kind { none, key, character, keypad, move, button };
  Kind kind = Kind::none;
  std::string keyName;  // key: an event-file key name ("Enter", "F1", "Ctrl+Home")
  char32_t character = 0;
  int keypad = 0;             // 0..9, 10 = the decimal point
  int x = 0, y = 0;           // move, button: the pointer in canvas points
  int width = 1, height = 1;  // the canvas's size in points
  int button = 0;             // 0 left, 1 right
  bool down = false;
};
Input nextInput();

// Rows [firstRow, lastRow) of an RGBA picture of width x height to the page, of which the
// columns [firstColumn, lastColumn) go into the canvas (the rest of those rows is as the
// canvas has it); the page around it takes the border colour (0xRRGGBB).
void present(const std::uint8_t* rgba, int width, int height, int firstRow, int lastRow,
             int firstColumn, int lastColumn, std::uint32_t border, bool pointerShown);
// The text cursor over the canvas at picture pixels (x, y, w, h) of a width x height picture,
// colour 0xRRGGBB, blinking at the PC's rate (8 frames of 60 Hz on, 8 off) in phase with a
// clock that started at `originSeconds` of nowSeconds(); w = 0 hides it.
void cursor(int x, int y, int w, int h, std::uint32_t colour, int width, int height,
            double originSeconds);
// The screen's text for the page (its mirror for screen readers, its touch labels): `rows`
// lines of `columns` characters as UTF-8, joined by "\n"; in graphics modes the characters
// printed there.
void text(const std::string& utf8, int columns, int rows, bool graphics);
// Whether the reader asked for reduced motion (prefers-reduced-motion): blinking text stays
// on.
bool reducedMotion();
// Keeps the canvas read back (RGBA) under `name` for the page.
void keepSnapshot(const std::string& name);
// The replay's clock stopped at its last event.
void replayFinished();

// A square-wave note from host second `startSeconds` for `durationSeconds` (host clock now:
// `hostNow`); a rest (below 37 Hz) plays nothing.
void playNote(double startSeconds, double frequencyHz, double durationSeconds, double hostNow);
void silence(double atSeconds, double hostNow);

}  // namespace pc::web::page
