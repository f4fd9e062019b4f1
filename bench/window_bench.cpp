// SPDX-License-Identifier: MIT
// The window host's picture: converting the PC's screen into the window's pixels, scaling it
// into a window surface, and the time from a key event to the picture that shows its effect.
// Built with the window host only (BRAKEMOOR_WINDOW=ON, which defines BRAKEMOOR_HAVE_WINDOW).
#ifdef BRAKEMOOR_HAVE_WINDOW
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "platform/host/pixels/pixels.h"
#include "platform/host/window/window_host.h"
#include "platform/pc.h"

namespace {

using pc::host::BlinkPhase;
using pc::host::Picture;
using pc::host::RowSpan;

void fillScreen(pc::Video& video) {
  std::mt19937 rng(7);
  const int w = video.info().width, h = video.info().height;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) video.setPixel(x, y, static_cast<int>(rng() % 16));
}

// A whole 640 x 480 screen in 16 colours converted, as after a mode switch or palette change.
void BM_WholeScreen640x480(benchmark::State& state) {
  pc::Video video{pc::Profile{}};
  video.setScreen(12);
  fillScreen(video);
  Picture picture;
  picture.update(video, BlinkPhase{});
  int value = 1;
  for (auto _ : state) {
    video.palette(1, value);  // every row looks different now
    value ^= 3;
    const RowSpan span = picture.update(video, BlinkPhase{});
    benchmark::DoNotOptimize(span);
    if (span.last - span.first != 480) state.SkipWithError("not the whole screen");
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_WholeScreen640x480)->Unit(benchmark::kMicrosecond);

// No row changed: the update must cost next to nothing.
void BM_NothingChanged(benchmark::State& state) {
  pc::Video video{pc::Profile{}};
  video.setScreen(12);
  fillScreen(video);
  Picture picture;
  picture.update(video, BlinkPhase{});
  for (auto _ : state) {
    const RowSpan span = picture.update(video, BlinkPhase{});
    benchmark::DoNotOptimize(span);
    if (!span.empty()) state.SkipWithError("a row was converted");
  }
}
BENCHMARK(BM_NothingChanged)->Unit(benchmark::kNanosecond);

// One pixel drawn: one row converted.
void BM_OneRowChanged(benchmark::State& state) {
  pc::Video video{pc::Profile{}};
  video.setScreen(12);
  fillScreen(video);
  Picture picture;
  picture.update(video, BlinkPhase{});
  int x = 0;
  for (auto _ : state) {
    video.setPixel(x, 200, x & 15);
    x = (x + 1) % 640;
    benchmark::DoNotOptimize(picture.update(video, BlinkPhase{}));
  }
}
BENCHMARK(BM_OneRowChanged)->Unit(benchmark::kMicrosecond);

// The 80 x 25 text screen (640 x 400) converted whole: glyphs, colours and the cursor.
void BM_WholeTextScreen(benchmark::State& state) {
  pc::Video video{pc::Profile{}};
  video.setScreen(0);
  for (int r = 1; r <= 25; ++r) {
    video.color(r % 16, r % 8);
    video.printAt(r, 1, std::string(79, static_cast<char>('A' + r)));
  }
  video.setCursorVisible(true);
  Picture picture;
  int value = 1;
  for (auto _ : state) {
    video.palette(1, value);
    value ^= 3;
    benchmark::DoNotOptimize(picture.update(video, BlinkPhase{}));
  }
}
BENCHMARK(BM_WholeTextScreen)->Unit(benchmark::kMicrosecond);

// The whole picture scaled into a window surface twice its size (the path without a
// graphics card).
void BM_ScaleWholePicture2x(benchmark::State& state) {
  pc::Video video{pc::Profile{}};
  video.setScreen(12);
  fillScreen(video);
  Picture picture;
  picture.update(video, BlinkPhase{});
  const pc::host::Rect r = pc::host::pictureRect(1320, 990);
  std::vector<std::uint32_t> surface(1320u * 990u);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        pc::host::scaleRows(picture, RowSpan{0, 480}, surface.data(), 1320, r));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScaleWholePicture2x)->Unit(benchmark::kMicrosecond);

// 145 changed rows (what one clock tick of the real-space view changes) scaled into a
// window surface, for the common picture sizes and factors: 640 x 480 at 1.5 (three steps of
// 320 x 240, the window on a 1280 x 1024 screen), 2 and 2.5, 320 x 200 at 3, 640 x 350 and
// 640 x 200 stretched to 4:3. Arguments: screen mode, rectangle width, height.
void BM_ScaleChangedRows(benchmark::State& state) {
  pc::Video video{pc::Profile{}};
  video.setScreen(static_cast<int>(state.range(0)));
  fillScreen(video);
  Picture picture;
  picture.update(video, BlinkPhase{});
  const pc::host::Rect r{8, 8, static_cast<int>(state.range(1)), static_cast<int>(state.range(2))};
  const int pitch = r.w + 16;
  std::vector<std::uint32_t> surface(std::size_t(pitch) * (r.h + 16));
  const int first = picture.height() / 4;
  const RowSpan span{first, std::min(picture.height(), first + 145)};
  for (auto _ : state) {
    benchmark::DoNotOptimize(pc::host::scaleRows(picture, span, surface.data(), pitch, r));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * (span.last - span.first));
}
BENCHMARK(BM_ScaleChangedRows)
    ->Args({12, 960, 720})
    ->Args({12, 1280, 960})
    ->Args({12, 1600, 1200})
    ->Args({7, 960, 720})
    ->Args({9, 960, 720})
    ->Args({2, 1280, 960})
    ->Args({12, 1000, 750})
    ->Unit(benchmark::kMicrosecond);

// One clock tick of a swinging rod as the real-space view draws it (the rod erased and drawn
// again, the bob), on a screen full of pixels, brought into the picture and scaled into a
// 960 x 720 window surface: BM_PendulumTickRows scales the changed rows whole, as a host that
// sends whole rows does; BM_PendulumTickColumns only their changed columns (scaleChanged),
// with the number of rectangles it gives and the share of the rows' surface pixels it writes.
struct PendulumTick {
  pc::Video video{pc::Profile{}};
  Picture picture;
  pc::host::Rect r{8, 8, 960, 720};
  int pitch = 960 + 16;
  std::vector<std::uint32_t> surface;
  int frame = 0;
  double x = 320, y = 400;
  PendulumTick() {
    video.setScreen(12);
    fillScreen(video);
    picture.update(video, BlinkPhase{});
    surface.assign(std::size_t(pitch) * (r.h + 16), 0);
  }
  RowSpan draw() {
    const double angle = 0.6 * std::sin(++frame * 0.05);
    const double nx = 320 + std::sin(angle) * 300, ny = 60 + std::cos(angle) * 300;
    video.line(320, 60, x, y, 0);
    video.circle(x, y, 8, 0);
    video.line(320, 60, nx, ny, 15);
    video.circle(nx, ny, 8, 14);
    x = nx;
    y = ny;
    return picture.update(video, BlinkPhase{});
  }
};

void BM_PendulumTickRows(benchmark::State& state) {
  PendulumTick tick;
  double rows = 0;
  for (auto _ : state) {
    const RowSpan span = tick.draw();
    rows += span.last - span.first;
    benchmark::DoNotOptimize(
        pc::host::scaleRows(tick.picture, span, tick.surface.data(), tick.pitch, tick.r));
    benchmark::ClobberMemory();
  }
  state.counters["rows"] = rows / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PendulumTickRows)->Unit(benchmark::kMicrosecond);

void BM_PendulumTickColumns(benchmark::State& state) {
  PendulumTick tick;
  std::vector<pc::host::Rect> rects;
  double count = 0, written = 0, rowPixels = 0;
  for (auto _ : state) {
    const RowSpan span = tick.draw();
    count +=
        pc::host::scaleChanged(tick.picture, span, tick.surface.data(), tick.pitch, tick.r, rects);
    for (const pc::host::Rect& q : rects) written += double(q.w) * q.h;
    rowPixels += double(span.last - span.first) * 1.5 * tick.r.w;
    benchmark::ClobberMemory();
  }
  state.counters["rects"] = count / static_cast<double>(state.iterations());
  state.counters["pixel_share"] = rowPixels > 0 ? written / rowPixels : 0;
}
BENCHMARK(BM_PendulumTickColumns)->Unit(benchmark::kMicrosecond);

// From a key event put into SDL's queue to the presented frame that shows what the
// program drew for it. Needs a window: under a display, or SDL's dummy video driver.
void BM_KeyToPresentedPicture(benchmark::State& state) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string why;
  pc::host::InteractiveOptions options;
  options.programName = "window_bench";
  std::unique_ptr<pc::host::WindowHost> host = pc::host::WindowHost::open(options, why);
  if (!host) {
    state.SkipWithError(("no window: " + why).c_str());
    return;
  }
  pc::PcOptions pcOptions;
  pc::Pc machine(*host, pcOptions);
  machine.video().setScreen(12);
  double worst = 0, total = 0;
  int column = 1;
  std::mt19937 rng(3);
  for (auto _ : state) {
    // Keys come at any moment of a frame: a pause of 0..30 ms first, the program polling.
    const auto pauseEnd =
        std::chrono::steady_clock::now() + std::chrono::microseconds(rng() % 30000);
    while (std::chrono::steady_clock::now() < pauseEnd) machine.keysWaiting();
    const auto start = std::chrono::steady_clock::now();
    host->pushText("k");
    while (machine.inkey().empty()) {
    }
    machine.video().printAt(10, column, "X");
    column = column % 70 + 1;
    const std::uint64_t frames = host->framesPresented();
    while (host->framesPresented() == frames) machine.keysWaiting();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    worst = std::max(worst, seconds);
    total += seconds;
  }
  state.counters["worst_ms"] = worst * 1000;
  state.counters["mean_ms"] =
      total * 1000 /
      static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_KeyToPresentedPicture)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace

#endif  // BRAKEMOOR_HAVE_WINDOW
