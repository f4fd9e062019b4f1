// SPDX-License-Identifier: MIT
// The window host's conversion of the PC's screen into its pixels (Picture::update), for the
// screens a program shows most: a whole 640 x 480 screen after a palette change, nothing
// drawn since the last frame, and a screen drawn again with what it already showed (a menu
// that rewrites its text and its clock each pass, a graphics screen that prints its labels
// again). rows/update counts the rows converted per update. The screen's own record alone
// (Video::takeChanges) is measured as a new record and, where Video has it, filled in place.
// Built with the window host only (BRAKEMOOR_WINDOW=ON, which defines BRAKEMOOR_HAVE_WINDOW).
#ifdef BRAKEMOOR_HAVE_WINDOW
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "platform/host/pixels/pixels.h"
#include "platform/host_port.h"
#include "platform/video.h"

namespace {

using pc::host::BlinkPhase;
using pc::host::Picture;
using pc::host::RowSpan;

void randomPixels(pc::Video& video) {
  std::mt19937 rng(7);
  for (int y = 0; y < video.info().height; ++y)
    for (int x = 0; x < video.info().width; ++x) video.setPixel(x, y, static_cast<int>(rng() % 16));
}

// A full 80 x 25 text screen in the manner of a menu: a frame, lines of text, a clock in the
// top row, the cursor on.
void drawMenu(pc::Video& video, const std::string& clock) {
  video.color(15, 1);
  video.printAt(1, 1, std::string(1, '\xC9') + std::string(65, '\xCD'));
  for (int r = 2; r <= 24; ++r)
    video.printAt(r, 1,
                  std::string(1, '\xBA') + std::string(78, static_cast<char>('A' + r % 26)) +
                      std::string(1, '\xBA'));
  video.printAt(25, 1, std::string(79, '\xCD'));
  video.putCell(25, 80, 0xBC);
  video.color(14, 1);
  video.printAt(1, 67, clock);
  video.locate(18, 60);
  video.setCursorVisible(false);
  video.setCursorVisible(true);
}

// Graphics labels as a demonstration screen prints them: a title, a command column, values.
void drawLabels(pc::Video& video) {
  video.color(15);
  video.printAt(5, 21, "Real-space View");
  for (int r = 6; r <= 16; ++r) video.printAt(r, 61, "X: Command");
  video.printAt(24, 61, "A = 0.4");
  video.printAt(25, 61, "B = 0.05");
  video.printAt(26, 61, "w = 0.7");
}

// The benchmark's loop: `draw` (what is drawn between two updates), then the picture's
// update; counts the rows each update converted.
template <class Draw>
void updatesAfter(benchmark::State& state, pc::Video& video, Draw draw) {
  Picture picture;
  picture.update(video, BlinkPhase{});
  double rows = 0;
  for (auto _ : state) {
    draw();
    const RowSpan span = picture.update(video, BlinkPhase{});
    rows += span.last - span.first;
    benchmark::DoNotOptimize(span);
  }
  const auto updates = static_cast<double>(state.iterations());
  state.counters["rows/update"] = updates > 0 ? rows / updates : 0;
}

// A whole 640 x 480 screen in 16 colours converted, as after a mode switch or palette change.
void BM_WholeScreen640x480(benchmark::State& state) {
  pc::Video video{pc::Profile{}};
  video.setScreen(12);
  randomPixels(video);
  int value = 2;  // register 1 holds 1 at start: 2 and 1 in turn are always a change
  updatesAfter(state, video, [&] {
    video.palette(1, value);  // every row looks different now
    value ^= 3;
  });
}
BENCHMARK(BM_WholeScreen640x480)->Unit(benchmark::kMicrosecond);

// Nothing drawn since the last update, on a graphics screen and on a text menu.
void BM_NothingDrawn(benchmark::State& state) {
  pc::Video video{pc::Profile{}};
  if (state.range(0) == 0) {
    drawMenu(video, "09:00:00");
  } else {
    video.setScreen(12);
    randomPixels(video);
  }
  updatesAfter(state, video, [] {});
}
BENCHMARK(BM_NothingDrawn)->ArgName("mode")->Arg(0)->Arg(12)->Unit(benchmark::kNanosecond);

// The whole menu written again as it was (text, clock, the cursor off and on), then updated.
void BM_MenuDrawnAgainUnchanged(benchmark::State& state) {
  pc::Video video{pc::Profile{}};
  drawMenu(video, "09:00:00");
  updatesAfter(state, video, [&] { drawMenu(video, "09:00:00"); });
}
BENCHMARK(BM_MenuDrawnAgainUnchanged)->Unit(benchmark::kMicrosecond);

// Only the menu's clock written again with the same time, as a menu does between seconds.
void BM_ClockDrawnAgainUnchanged(benchmark::State& state) {
  pc::Video video{pc::Profile{}};
  drawMenu(video, "09:00:00");
  updatesAfter(state, video, [&] {
    video.printAt(1, 67, "09:00:00");
    video.locate(18, 60);
  });
}
BENCHMARK(BM_ClockDrawnAgainUnchanged)->Unit(benchmark::kMicrosecond);

// A graphics screen's labels printed again as they were.
void BM_LabelsDrawnAgainUnchanged(benchmark::State& state) {
  pc::Video video{pc::Profile{}};
  video.setScreen(12);
  randomPixels(video);
  drawLabels(video);
  updatesAfter(state, video, [&] { drawLabels(video); });
}
BENCHMARK(BM_LabelsDrawnAgainUnchanged)->Unit(benchmark::kMicrosecond);

// The screen's record of changed rows taken when nothing changed: a new record each time.
void BM_TakeNothingChangedNewRecord(benchmark::State& state) {
  pc::Video video{pc::Profile{}};
  video.setScreen(12);
  pc::HostPort::takeChanges(video);
  for (auto _ : state) benchmark::DoNotOptimize(pc::HostPort::takeChanges(video));
}
BENCHMARK(BM_TakeNothingChangedNewRecord)->Unit(benchmark::kNanosecond);

// The same into a record kept from call to call (where the screen offers it).
template <typename V>
void takeInPlace(benchmark::State& state) {
  if constexpr (requires(V & v, typename V::Changes & c) { pc::HostPort::takeChanges(v, c); }) {
    V video{pc::Profile{}};
    video.setScreen(12);
    typename V::Changes kept;
    pc::HostPort::takeChanges(video, kept);
    for (auto _ : state) {
      pc::HostPort::takeChanges(video, kept);
      benchmark::DoNotOptimize(kept);
    }
  } else {
    state.SkipWithError("this screen has no in-place record");
  }
}
void BM_TakeNothingChangedInPlace(benchmark::State& state) { takeInPlace<pc::Video>(state); }
BENCHMARK(BM_TakeNothingChangedInPlace)->Unit(benchmark::kNanosecond);

}  // namespace

#endif  // BRAKEMOOR_HAVE_WINDOW
