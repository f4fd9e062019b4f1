// SPDX-License-Identifier: MIT
// The JavaScript side of the web host's calls (EM_JS); the state they share lives in
// Module.brk, set up by web_page.js.
#include "platform/host/web/web_page.h"

#include <emscripten.h>

namespace pc::web::page {

namespace {

// clang-format off
EM_JS(double, js_now, (), { return performance.now() / 1000; });

// Asyncify suspends the C++ stack here until the promise settles, so to its caller js_wait is an
// ordinary blocking call while the page's own events run in between. As those handlers run in the
// middle of a C++ call, they must not call back into the suspended module.
EM_ASYNC_JS(void, js_wait, (double ms), {
  await Module.brk.wait(ms);
});

// Writes the next input event into ints (kind, a, b, c, d, e, f) and a key name into `name`.
EM_JS(int, js_next_input, (int* ints, char* name, int capacity), {
  var e = Module.brk.nextInput();
  if (!e) return 0;
  HEAP32[(ints >> 2) + 0] = e.kind;
  HEAP32[(ints >> 2) + 1] = e.a | 0;
  HEAP32[(ints >> 2) + 2] = e.b | 0;
  HEAP32[(ints >> 2) + 3] = e.c | 0;
  HEAP32[(ints >> 2) + 4] = e.d | 0;
  HEAP32[(ints >> 2) + 5] = e.e | 0;
  HEAP32[(ints >> 2) + 6] = e.f | 0;
  stringToUTF8(e.name || "", name, capacity);
  return e.kind;
});

// The subarray is a view into the module's memory, not a copy: it covers the whole picture (4
// bytes a pixel) whatever rows are asked for, and it shows the picture only for as long as the C++
// buffer holds it.
EM_JS(void, js_present, (const unsigned char* rgba, int width, int height, int first, int last,
                         int left, int right, unsigned border, int pointerShown), {
  Module.brk.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, first,
                     last, left, right, border, pointerShown);
});

// Takes the origin in milliseconds, the unit of performance.now(); cursor() converts.
EM_JS(void, js_cursor, (int x, int y, int w, int h, unsigned colour, int width, int height,
                        double originMs), {
  Module.brk.cursor(x, y, w, h, colour, width, height, originMs);
});

EM_JS(void, js_text, (const char* text, int columns, int rows, int graphics), {
  Module.brk.text(UTF8ToString(text), columns, rows, graphics !== 0);
});

EM_JS(int, js_reduced_motion, (), { return Module.brk.reducedMotion() ? 1 : 0; });

EM_JS(void, js_keep_snapshot, (const char* name), {
  Module.brk.keepSnapshot(UTF8ToString(name));
});

EM_JS(void, js_replay_finished, (), { Module.brk.replayFinished(); });

EM_JS(void, js_note, (double start, double hz, double duration, double now), {
  Module.brk.note(start, hz, duration, now);
});

EM_JS(void, js_silence, (double at, double now), { Module.brk.silence(at, now); });
// clang-format on

}  // namespace

double nowSeconds() { return js_now(); }

// Converts to milliseconds (0.016 becomes 16); zero, a negative value or NaN becomes 0, which
// still gives the browser one turn.
void wait(double seconds) { js_wait(seconds > 0 ? seconds * 1000 : 0); }

Input nextInput() {
  // One slot for each of the seven values js_next_input writes. With an empty queue it writes
  // nothing and returns 0, so the input stays Kind::none.
  int ints[7] = {};
  char name[32] = {};
  Input in;
  // The return value equals ints[0]; what the other slots mean depends on it. A name longer than
  // 31 bytes is cut to fit, with its terminator.
  switch (js_next_input(ints, name, sizeof name)) {
    case 1:
      in.kind = Input::Kind::key;
      in.keyName = name;
      break;
    case 2:
      in.kind = Input::Kind::character;
      in.character = static_cast<char32_t>(ints[1]);
      break;
    case 3:
      in.kind = Input::Kind::keypad;
      in.keypad = ints[1];
      break;
    case 4:
    case 5:
      in.kind = ints[0] == 4 ? Input::Kind::move : Input::Kind::button;
      in.x = ints[1];
      in.y = ints[2];
      // A canvas without a size yet counts as 1 by 1, so that scaling the pointer by width and
      // height cannot divide by zero.
      in.width = ints[3] > 0 ? ints[3] : 1;
      in.height = ints[4] > 0 ? ints[4] : 1;
      in.button = ints[5];
      in.down = ints[6] != 0;
      break;
    default:
      break;
  }
  return in;
}

void present(const std::uint8_t* rgba, int width, int height, int firstRow, int lastRow,
             int firstColumn, int lastColumn, std::uint32_t border, bool pointerShown) {
  js_present(rgba, width, height, firstRow, lastRow, firstColumn, lastColumn, border,
             pointerShown ? 1 : 0);
}

void cursor(int x, int y, int w, int h, std::uint32_t colour, int width, int height,
            double originSeconds) {
  js_cursor(x, y, w, h, colour, width, height, originSeconds * 1000);
}

void text(const std::string& utf8, int columns, int rows, bool graphics) {
  // The page reads up to the first zero byte, so a NUL inside the text would end it there.
  js_text(utf8.c_str(), columns, rows, graphics ? 1 : 0);
}
bool reducedMotion() { return js_reduced_motion() != 0; }

void keepSnapshot(const std::string& name) { js_keep_snapshot(name.c_str()); }
void replayFinished() { js_replay_finished(); }

// Times stay in seconds here, unlike in wait() and cursor().
void playNote(double startSeconds, double frequencyHz, double durationSeconds, double now) {
  js_note(startSeconds, frequencyHz, durationSeconds, now);
}
void silence(double atSeconds, double now) { js_silence(atSeconds, now); }

}  // namespace pc::web::page
