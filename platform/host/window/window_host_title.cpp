// SPDX-License-Identifier: MIT
// The title and its messages, screenshots, the session file.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/host/pictures/picture43.h"
#include "platform/host/window/window_files.h"
#include "platform/host/window/window_host_impl.h"
#include "platform/host_port.h"

namespace pc::host {

namespace {

// Keeps the window's title current and writes the files a user asks for, screenshots and clips,
// besides the session file with the window's size and fullscreen state. Results and failures go
// through showMessage(), whose text stays in the title until service() finds its time over. A clip
// lives in `clip` from startRecording() to stopRecording(), and recordFrame() feeds it in between.
// An empty path from picturesFolderOrWhy() means failure, with the reason in `why`.
constexpr double kMessageSeconds = 4;     // how long the title shows a message
constexpr int kLeastScreenshotScale = 4;  // 1280 x 960

// The first brakemoor-<program>-N.gif that does not exist in `folder`.
std::filesystem::path clipFile(const std::filesystem::path& folder, const std::string& program) {
  const std::string base = "brakemoor-" + (program.empty() ? std::string("pc") : program) + "-";
  for (int n = 1;; ++n) {
    std::filesystem::path path = folder / (base + std::to_string(n) + ".gif");
    std::error_code ec;
    // An error from exists() ends the search too; otherwise a folder that cannot be read could
    // keep the loop counting without end.
    if (!std::filesystem::exists(path, ec) || ec) return path;
  }
}

}  // namespace

void WindowHost::Impl::updateTitle() {
  std::string title = options.programName.empty() ? "brakemoor" : options.programName;
  if (passes != 60)
    title += passes <= 0 ? " - speed max" : " - speed " + std::to_string(std::lround(passes));
  if (clip) title += " - recording " + clip->file().filename().string() + " (Shift+F12 stops)";
  if (messageUntil >= 0) title += " - " + message;
  SDL_SetWindowTitle(window, title.c_str());
}

void WindowHost::Impl::showMessage(const std::string& text) {
  message = text;
  // Set before updateTitle(), which leaves the message out while messageUntil is below 0.
  messageUntil = now() + kMessageSeconds;
  updateTitle();
}

void WindowHost::Impl::saveSession() {
  if (options.sessionFile.empty() || !window) return;
  WindowSession s;
  // In fullscreen the window's own size is the screen's, so the size kept in `windowed` is saved
  // instead.
  int w = windowed.w, h = windowed.h;
  if (!fullscreen) SDL_GetWindowSize(window, &w, &h);
  // A size under 100 either way is not stored, and the session keeps its default size.
  if (w >= 100 && h >= 100) {
    s.width = w;
    s.height = h;
  }
  s.fullscreen = fullscreen;
  writeWindowSession(options.sessionFile, s);
}

std::filesystem::path WindowHost::Impl::picturesFolderOrWhy(std::string& why) const {
  const std::filesystem::path folder = userPicturesFolder();
  if (folder.empty()) {
    why = "no home folder (HOME is not set)";
    return {};
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The result of create_directories() is not looked at: what counts is whether a folder is there
  // afterwards, made now or long before.
  if (!std::filesystem::is_directory(folder, ec)) {
    why = "cannot make the folder " + folder.string();
    return {};
  }
  return folder;
}

void WindowHost::Impl::takeScreenshot(Pc& pc) {
  std::string why;
  const std::filesystem::path folder = picturesFolderOrWhy(why);
  if (!folder.empty()) {
    // The screen as it is now, even before the next frame shows it, without the mouse
    // driver's cursor and the text cursor.
    const std::filesystem::path path = screenshotFile(folder, options.programName);
    if (writePng(pc.video(), path.string(), &why)) {
      showMessage("screenshot " + path.string());
      return;
    }
  }
  showMessage("no screenshot: " + why);
}

bool WindowHost::Impl::writePng(const Video& video, const std::string& path,
                                std::string* why) const {
  // At the window's whole scale, but never smaller than 1280 x 960.
  const int shown = window ? destination().h / 240 : 0;
  Picture43 shot;
  // A picture 1200 pixels high gives 1200 / 240 = 5, so 1600 x 1200; one of 600 gives 2, which is
  // raised to 4. Without a window the 0 is raised to 4 as well.
  takePicture43(video, std::clamp(shown, kLeastScreenshotScale, kMaxScale), shot);
  if (writeIndexedPng(shot, path)) return true;
  if (why) *why = "cannot write " + path + (errno ? ": " + std::string(std::strerror(errno)) : "");
  return false;
}

void WindowHost::Impl::toggleRecording(Pc& pc) {
  const double t = now();
  if (clip) {
    stopRecording(t);
    return;
  }
  std::string why;
  const std::filesystem::path folder = picturesFolderOrWhy(why);
  if (!folder.empty() && startRecording(clipFile(folder, options.programName), t, why)) {
    // The first look is taken at the clip's own start time, so the screen as it stands is offered
    // without waiting for the next poll.
    recordFrame(pc, t);
    return;
  }
  showMessage("no clip: " + why);
}

bool WindowHost::Impl::startRecording(const std::filesystem::path& file, double t,
                                      std::string& why) {
  try {
    clip = std::make_unique<GifClip>(file, t);
  } catch (const std::exception& e) {
    // When the constructor throws, nothing was assigned, so `clip` stays empty and no recording
    // counts as running.
    why = e.what();
    return false;
  }
  // A value no real draw count reaches, so the first recordFrame() reports a change even if
  // nothing is drawn after the start.
  clipDraws = ~std::uint64_t{0};
  updateTitle();
  return true;
}

void WindowHost::Impl::stopRecording(double t) {
  if (!clip) return;
  // Moved out first, so `clip` is already empty when showMessage() rebuilds the title, and
  // "recording" is gone from it.
  std::unique_ptr<GifClip> ended = std::move(clip);
  if (ended->finish(t))
    showMessage("clip " + ended->file().string() + " (" + std::to_string(ended->frames()) +
                " frames)");
  else
    showMessage(ended->failure());
}

void WindowHost::Impl::recordFrame(Pc& pc, double t) {
  const std::uint64_t draws = HostPort::drawCount(pc.video());
  if (draws != clipDraws) {
    clipDraws = draws;
    clip->changed(t);
  }
  // A frame that falls due within a frame's time is taken now: the host need not wake for it.
  clip->offer(pc.video(), t, t + GifClip::kFrameSeconds);
  // stopRecording() empties `clip`, so nothing after this may use it.
  if (!clip->failure().empty()) stopRecording(t);
}

}  // namespace pc::host
