// SPDX-License-Identifier: MIT
// A page records no clip through giflib (a web build has none): the headless replay's
// --record, which the page never asks for, refuses with one line.
#include <stdexcept>

#include "platform/host/pictures/gif_clip.h"

namespace pc::host {

GifClip::GifClip(const std::filesystem::path& file, double startSeconds, int scale)
    : file_(file), start_(startSeconds), scale_(scale) {
  throw std::runtime_error(file.string() + ": the web page records no clips");
}
GifClip::~GifClip() = default;
void GifClip::changed(double) {}
void GifClip::offer(const Video&, double, double) {}
bool GifClip::finish(double) { return false; }

}  // namespace pc::host
