// SPDX-License-Identifier: MIT
#include "platform/host/pictures/gif_clip.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace pc::host {

namespace {

// Records the screen as an animated GIF through giflib. A change marks the picture dirty, and
// offer decides whether a frame is due and at what time; take then scales the screen, finds the
// rectangle that differs from what the clip shows and keeps it in pending_. A frame can be written
// only when the next one or finish supplies its end time, so writePending runs one frame behind. A
// null gif_ means that the clip is closed or has failed, and later calls then leave the file
// alone.
ColorMapObject* colourMap(const std::array<Rgb, 16>& palette) {
  GifColorType colours[16];
  for (std::size_t i = 0; i < 16; ++i) colours[i] = {palette[i].r, palette[i].g, palette[i].b};
  return GifMakeMapObject(16, colours);
}

}  // namespace

GifClip::GifClip(const std::filesystem::path& file, double startSeconds, int scale)
    : file_(file), start_(startSeconds), scale_(std::clamp(scale, 0, 16)) {
  // Created as other files are (the umask decides), which giflib's own open would not.
  const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0)
    throw std::runtime_error("cannot write the clip " + file_.string() + " (" +
                             std::strerror(errno) + ")");
  int error = 0;
  // On success gif_ owns the descriptor and EGifCloseFile closes it; only when this open fails
  // must it be closed by hand.
  gif_ = EGifOpenFileHandle(fd, &error);
  if (gif_ == nullptr) {
    ::close(fd);
    throw std::runtime_error("cannot write the clip " + file_.string() + " (" +
                             GifErrorString(error) + ")");
  }
  dirtySince_ = startSeconds;
}

GifClip::~GifClip() { finish(lastFrame_ < start_ ? start_ : lastFrame_ + kFrameSeconds); }

long long GifClip::centisecondsAt(double seconds) const {
  return static_cast<long long>(std::floor((seconds - start_) * 100 + 0.5));
}

// Keeps the first reason and closes the file at once, so a method that calls something that may
// fail must test gif_ before going on.
void GifClip::fail(const char* what) {
  if (failure_.empty()) failure_ = "cannot write the clip " + file_.string() + " (" + what + ")";
  if (gif_ != nullptr) {
    int error = 0;
    EGifCloseFile(gif_, &error);
    gif_ = nullptr;
  }
}

void GifClip::changed(double now) {
  // Keeps the time of the first change since the last frame; offer counts from it.
  if (!dirty_) dirtySince_ = now;
  dirty_ = true;
}

void GifClip::offer(const Video& video, double now, double untilSeconds) {
  if (!dirty_ || gif_ == nullptr) return;
  // With a frame at 1.000 and a change at 1.005, the next is due at 1.020. Offered at 1.005 with a
  // wait until 2, it is taken at once but stamped 1.020.
  const double due = std::max(dirtySince_, lastFrame_ + kFrameSeconds);
  if (due <= now) {
    take(video, now);
  } else if (due <= untilSeconds) {
    take(video, due);
  }
}

void GifClip::take(const Video& video, double at) {
  dirty_ = false;
  // The canvas holds every mode the machine offers: mode 3, the Hercules card's 720 x 348, is
  // the one wider than 640 pixels.
  if (scale_ == 0)
    scale_ = std::max(leastScaleFor(video.info().width, video.info().height),
                      video.offersMode(3) ? leastScaleFor(720, 348) : 2);
  // scale_ is settled by the first frame, so later screen modes give the same w and h and can be
  // compared with shown_ row by row.
  takePicture43(video, scale_, current_);
  const int w = current_.width, h = current_.height;
  if (frames_ == 0 && !havePending_) {
    // The clip's canvas and its colour table: the first frame's.
    globalPalette_ = current_.palette;
    ColorMapObject* map = colourMap(globalPalette_);
    // Extensions need GIF89a, and the version must be chosen before the screen descriptor writes
    // the header.
    EGifSetGifVersion(gif_, true);
    const bool ok = EGifPutScreenDesc(gif_, w, h, 4, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    if (!ok) return fail("its picture size could not be written");
    // Loop for ever (the application extension that viewers read for it).
    const unsigned char loop[3] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") != GIF_OK ||
        EGifPutExtensionBlock(gif_, 3, loop) != GIF_OK || EGifPutExtensionTrailer(gif_) != GIF_OK)
      return fail("its loop could not be written");
    shown_ = current_;
    Frame& f = pending_;
    f.x = f.y = 0;
    f.w = w;
    f.h = h;
    f.pixels = current_.indices;
    f.palette = current_.palette;
    f.centiseconds = centisecondsAt(at);
    havePending_ = true;
    lastFrame_ = at;
    return;
  }
  // The rectangle of pixels that look different from what the clip shows.
  const bool samePalette = current_.palette == shown_.palette;
  int left = w, right = -1, top = h, bottom = -1;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* now = current_.indices.data() + static_cast<std::size_t>(y) * w;
    const std::uint8_t* was = shown_.indices.data() + static_cast<std::size_t>(y) * w;
    // Equal indices mean equal looks only under the same palette; otherwise the colours behind
    // each pair of pixels are compared.
    if (samePalette && std::memcmp(now, was, static_cast<std::size_t>(w)) == 0) continue;
    int first = -1, last = -1;
    for (int x = 0; x < w; ++x) {
      const bool differs =
          samePalette ? now[x] != was[x] : !(current_.palette[now[x]] == shown_.palette[was[x]]);
      if (differs) {
        if (first < 0) first = x;
        last = x;
      }
    }
    if (first < 0) continue;
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, y);
    bottom = y;
  }
  if (right < 0) {
    shown_.palette = current_.palette;  // the same picture: nothing to show
    return;
  }
  const long long cs = centisecondsAt(at);
  // Must come before pending_ is refilled: it writes the previous frame, whose delay ends at cs.
  writePending(cs);
  if (gif_ == nullptr) return;
  Frame& f = pending_;
  f.x = left;
  f.y = top;
  f.w = right - left + 1;
  f.h = bottom - top + 1;
  f.pixels.resize(static_cast<std::size_t>(f.w) * static_cast<std::size_t>(f.h));
  for (int y = 0; y < f.h; ++y)
    std::memcpy(f.pixels.data() + static_cast<std::size_t>(y) * f.w,
                current_.indices.data() + static_cast<std::size_t>(top + y) * w + left,
                static_cast<std::size_t>(f.w));
  f.palette = current_.palette;
  f.centiseconds = cs;
  havePending_ = true;
  // Swapped rather than copied, since the next take overwrites current_ in full.
  std::swap(shown_, current_);
  lastFrame_ = at;
}

void GifClip::writePending(long long untilCentiseconds) {
  if (!havePending_ || gif_ == nullptr) return;
  havePending_ = false;
  const Frame& f = pending_;
  GraphicsControlBlock control{};
  // Each picture stays in place, so that a later, smaller rectangle is drawn over it.
  control.DisposalMode = DISPOSE_DO_NOT;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  // At least 2, also when finish comes right after the last frame; the upper bound is the most the
  // 16-bit field holds.
  control.DelayTime =
      static_cast<int>(std::clamp<long long>(untilCentiseconds - f.centiseconds, 2, 65535));
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK)
    return fail("a frame could not be written");
  ColorMapObject* local = f.palette == globalPalette_ ? nullptr : colourMap(f.palette);
  const bool described = EGifPutImageDesc(gif_, f.x, f.y, f.w, f.h, false, local) == GIF_OK;
  if (local != nullptr) GifFreeMapObject(local);
  if (!described) return fail("a frame could not be written");
  for (int y = 0; y < f.h; ++y) {
    auto* line = const_cast<GifPixelType*>(f.pixels.data() + static_cast<std::size_t>(y) * f.w);
    if (EGifPutLine(gif_, line, f.w) != GIF_OK) return fail("a frame could not be written");
  }
  ++frames_;
}

// A second call, such as the destructor's after an explicit finish, finds gif_ null and just
// repeats the result.
bool GifClip::finish(double now) {
  if (gif_ == nullptr) return failure_.empty();
  if (frames_ == 0 && !havePending_) {
    // Never offered a screen: one black picture, so the file is still a clip.
    Video blank(Profile{});
    dirty_ = true;
    take(blank, now);
    if (gif_ == nullptr) return false;
  }
  writePending(centisecondsAt(now));
  if (gif_ == nullptr) return false;
  int error = 0;
  const bool closed = EGifCloseFile(gif_, &error) == GIF_OK;
  gif_ = nullptr;
  if (!closed && failure_.empty())
    failure_ = "cannot write the clip " + file_.string() + " (" + GifErrorString(error) + ")";
  return failure_.empty();
}

}  // namespace pc::host
