// The title and its messages, screenshots, the session file.
#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/host/window/window_files.h"
#include "platform/host/window/window_host_impl.h"

namespace pc::host {

namespace {

constexpr double kMessageSeconds = 4;  // how long the title shows a message

// The picture as an RGB PNG through `png` into `f`, `row` holding one row; false when libpng
// reports an error, which it does by longjmp back to the setjmp here: this function keeps
// nothing that lives across that jump but its arguments.
bool writeRgbRows(png_structp png, png_infop info, FILE* f, const Picture& picture, png_byte* row) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  const int w = picture.width(), h = picture.height();
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* src = picture.row(y);
    for (int x = 0; x < w; ++x) {
      row[std::size_t(x) * 3] = png_byte(src[x] >> 16);
      row[std::size_t(x) * 3 + 1] = png_byte(src[x] >> 8);
      row[std::size_t(x) * 3 + 2] = png_byte(src[x]);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

void WindowHost::Impl::updateTitle() {
  std::string title = options.programName.empty() ? "brakemoor" : options.programName;
  if (passes != 60)
    title += passes <= 0 ? " - speed max" : " - speed " + std::to_string(std::lround(passes));
  if (messageUntil >= 0) title += " - " + message;
  SDL_SetWindowTitle(window, title.c_str());
}

void WindowHost::Impl::showMessage(const std::string& text) {
  message = text;
  messageUntil = now() + kMessageSeconds;
  updateTitle();
}

void WindowHost::Impl::saveSession() {
  if (options.sessionFile.empty() || !window) return;
  WindowSession s;
  int w = windowed.w, h = windowed.h;
  if (!fullscreen) SDL_GetWindowSize(window, &w, &h);
  if (w >= 100 && h >= 100) {
    s.width = w;
    s.height = h;
  }
  s.fullscreen = fullscreen;
  writeWindowSession(options.sessionFile, s);
}

void WindowHost::Impl::takeScreenshot(Pc& pc) {
  const std::filesystem::path folder = userPicturesFolder();
  std::string why;
  if (folder.empty()) {
    why = "no home folder (HOME is not set)";
  } else {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec))
      why = "cannot make the folder " + folder.string();
  }
  if (why.empty()) {
    // The picture as the screen is now, even before the next frame shows it, without the
    // mouse driver's cursor (the next frame draws it again), as screenshots leave out the
    // pointer.
    picture.update(pc.video(), BlinkPhase::at(now()));
    uploadAll = true;
    needPresent = true;
    const std::filesystem::path path = screenshotFile(folder, options.programName);
    if (writePng(path.string(), &why)) {
      showMessage("screenshot " + path.string());
      return;
    }
  }
  showMessage("no screenshot: " + why);
}

bool WindowHost::Impl::writePng(const std::string& path, std::string* why) const {
  const int w = picture.width(), h = picture.height();
  if (w <= 0 || h <= 0) {
    if (why) *why = "nothing is shown yet";
    return false;
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (why) *why = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool ok = png && info;
  std::vector<png_byte> row(std::size_t(w) * 3);
  if (ok) ok = writeRgbRows(png, info, f, picture, row.data());
  const int writeError = ok ? 0 : errno;
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  const bool closedWell = std::fclose(f) == 0;
  const int closeError = errno;
  if (closedWell && ok) return true;
  const int e = ok ? closeError : writeError;
  if (why) *why = "cannot write " + path + (e ? ": " + std::string(std::strerror(e)) : "");
  std::remove(path.c_str());
  return false;
}

}  // namespace pc::host
