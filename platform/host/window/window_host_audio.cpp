// SPDX-License-Identifier: MIT
// The speaker: the audio device, opened with the first note and closed when quiet, and its
// callback.
#include <cmath>

#include "platform/host/window/window_host_impl.h"

namespace pc::host {

namespace {

constexpr int kSampleRate = 44100;
constexpr int kAudioSamples = 512;  // about 11.6 ms a buffer

}  // namespace

// SDL calls this on its audio thread with the device locked; `len` counts bytes, so 2048 make 512
// mono samples.
void WindowHost::Impl::audioCallback(void* user, Uint8* stream, int len) {
  static_cast<Impl*>(user)->fill(reinterpret_cast<float*>(stream),
                                 len / static_cast<int>(sizeof(float)));
}

void WindowHost::Impl::fill(float* out, int n) {
  const double t = now();
  // Counting samples joins one buffer to the next without a jump; the clock is taken again only
  // after opening (-1) or when the two differ by over 50 ms.
  if (audioCursor < 0 || std::fabs(audioCursor - t) > 0.05) audioCursor = t;
  wave.render(out, n, audioCursor, kSampleRate);
  audioCursor += static_cast<double>(n) / kSampleRate;
}

void WindowHost::Impl::openAudio() {
  withoutStandardError([this] { openAudioDevice(); });
}

void WindowHost::Impl::openAudioDevice() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want{}, have{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = kAudioSamples;
  want.callback = &Impl::audioCallback;
  want.userdata = this;
  // With no changes allowed SDL converts for the hardware, so fill() can rely on mono floats at
  // kSampleRate.
  audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!audio) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  // The device opens paused, so no callback runs before this is set.
  audioCursor = -1;
  SDL_PauseAudioDevice(audio, 0);
}

void WindowHost::Impl::closeAudio() {
  if (!audio) return;
  // Once this returns no callback runs, so `wave` needs no lock below.
  SDL_CloseAudioDevice(audio);
  audio = 0;
  wave = SquareWave{};
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace pc::host
