// SPDX-License-Identifier: MIT
// The speaker as the window plays it: notes at their clock times, square waves of their
// frequency, rests silent, silencing cutting the note that plays.
// Built with the window host only (BRAKEMOOR_WINDOW=ON, which defines BRAKEMOOR_HAVE_WINDOW).
#ifdef BRAKEMOOR_HAVE_WINDOW
#include <gtest/gtest.h>

#include <vector>

#include "platform/clock.h"
#include "platform/host/window/window_audio.h"

namespace pc::host {
namespace {

constexpr double kRate = 44100;

struct Sound {
  double firstSeconds = -1, lastSeconds = -1;
  double frequencyHz = 0;
};

// Renders `seconds` of sound in buffers of 512 samples, as the audio callback does.
Sound listen(SquareWave& wave, double seconds) {
  std::vector<float> all;
  std::vector<float> buffer(512);
  for (double t = 0; t < seconds; t += 512 / kRate) {
    wave.render(buffer.data(), 512, t, kRate);
    all.insert(all.end(), buffer.begin(), buffer.end());
  }
  Sound s;
  int crossings = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == 0) continue;
    if (s.firstSeconds < 0) s.firstSeconds = static_cast<double>(i) / kRate;
    s.lastSeconds = static_cast<double>(i) / kRate;
    if (i > 0 && all[i - 1] != 0 && (all[i] > 0) != (all[i - 1] > 0)) ++crossings;
  }
  if (s.lastSeconds > s.firstSeconds)
    s.frequencyHz = crossings / 2.0 / (s.lastSeconds - s.firstSeconds);
  return s;
}

TEST(WindowAudio, NotesSoundAtTheirClockTimesAndFrequencies) {
  SquareWave wave;
  wave.queue(Note{0.1, 440, 9});  // about half a second
  const Sound s = listen(wave, 1.0);
  EXPECT_NEAR(s.firstSeconds, 0.1, 1.0 / kRate);
  EXPECT_NEAR(s.lastSeconds, 0.1 + 9 * kTickSeconds, 2.0 / kRate);
  EXPECT_NEAR(s.frequencyHz, 440, 2);
  EXPECT_TRUE(wave.idle());
}

TEST(WindowAudio, RestsAreSilentAndTheNextNoteFollows) {
  SquareWave wave;
  wave.queue(Note{0.0, 20, 5});  // below 37 Hz: a rest
  wave.queue(Note{5 * kTickSeconds, 1000, 3});
  const Sound s = listen(wave, 1.0);
  EXPECT_NEAR(s.firstSeconds, 5 * kTickSeconds, 1.0 / kRate);
  EXPECT_NEAR(s.frequencyHz, 1000, 5);
}

TEST(WindowAudio, SilencingCutsThePlayingNoteAndDropsTheRest) {
  SquareWave wave;
  wave.queue(Note{0.0, 800, 18});
  wave.queue(Note{18 * kTickSeconds, 500, 18});
  wave.silence(0.25);
  const Sound s = listen(wave, 3.0);
  EXPECT_NEAR(s.lastSeconds, 0.25, 2.0 / kRate);
  EXPECT_NEAR(s.frequencyHz, 800, 5);
}

}  // namespace
}  // namespace pc::host

#endif  // BRAKEMOOR_HAVE_WINDOW
