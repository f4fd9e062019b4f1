// SPDX-License-Identifier: MIT
#pragma once
// A recorded clip: an animated GIF (giflib) of what the screen shows, at 4:3 on a whole step
// of 320 x 240 (Picture43; by default the least step that shows every pixel of every mode of
// the machine: 640 x 480, or 960 x 720 with a Hercules card). A frame is
// taken only when the screen changed, at most one every kFrameSeconds (GIF counts delays in
// hundredths of a second, and viewers slow down shorter ones), and each frame lasts until the
// next one: its delay is the true time between them, rounded so that the delays add up to the
// clip's true length. A frame holds only the rectangle that changed; a changed palette gives
// the frame its own colour table. The clip loops. Sound is not recorded.
//
// The host tells the clip when the screen changed (changed) and offers it the screen at its
// poll points (offer); the times are host seconds. The same calls at the same times give the
// same bytes.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/host/pictures/picture43.h"

struct GifFileType;

namespace pc::host {

class GifClip {
 public:
  static constexpr double kFrameSeconds = 0.02;

  // Creates `file` (a clip of the screen from `startSeconds`, host time) at `scale` (0: the
  // least scale of the first frame's screen). Throws std::runtime_error with a one-line
  // reason when the file cannot be created.
  GifClip(const std::filesystem::path& file, double startSeconds, int scale = 0);
  ~GifClip();
  GifClip(const GifClip&) = delete;
  GifClip& operator=(const GifClip&) = delete;

  // The screen changed at host time `now` (since the last frame).
  void changed(double now);
  // The screen as it is now, at host time `now`: a frame is taken when the screen changed
  // and the last frame is at least kFrameSeconds old. `untilSeconds` > now: the screen stays
  // as it is until then (the host is about to sleep), so a frame that falls due meanwhile is
  // taken now with its due time.
  void offer(const Video& video, double now, double untilSeconds = 0);
  // Ends the clip at host time `now`: the last frame lasts until then; the file is complete.
  // Returns false when it could not be written (failure() says why). Also done by the
  // destructor.
  bool finish(double now);

  const std::string& failure() const { return failure_; }
  const std::filesystem::path& file() const { return file_; }
  int frames() const { return frames_; }
  bool finished() const { return gif_ == nullptr; }

 private:
  struct Frame {
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<std::uint8_t> pixels;
    std::array<Rgb, 16> palette{};
    long long centiseconds = 0;  // since the start
  };
  void take(const Video& video, double at);
  void writePending(long long untilCentiseconds);
  void fail(const char* what);
  long long centisecondsAt(double seconds) const;

  std::filesystem::path file_;
  double start_ = 0;
  int scale_ = 0;
  GifFileType* gif_ = nullptr;
  std::array<Rgb, 16> globalPalette_{};
  Picture43 current_, shown_;  // the screen now; what the clip shows so far
  bool havePending_ = false;
  Frame pending_;      // the last frame, written when its delay is known
  bool dirty_ = true;  // the first offer takes the first frame
  double dirtySince_ = 0;
  double lastFrame_ = -1e9;
  int frames_ = 0;
  std::string failure_;
};

}  // namespace pc::host
