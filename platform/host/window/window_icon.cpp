// SPDX-License-Identifier: MIT
#include "platform/host/window/window_icon.h"

#include <png.h>

#include <sstream>
#include <system_error>

namespace pc::host {

// Finds the window's icon: the first candidate that libpng can read and that is at most 512 pixels
// each way. A file that is missing, unreadable or too large is passed over for the next, and an
// empty icon comes back when none is left.
WindowIcon loadWindowIcon(const std::filesystem::path& programFolder,
                          const std::vector<std::string>& candidates) {
  for (const std::string& candidate : candidates) {
    const std::filesystem::path file = programFolder / candidate;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) continue;
    if (image.width == 0 || image.height == 0 || image.width > 512 || image.height > 512) {
      png_image_free(&image);
      continue;
    }
    image.format = PNG_FORMAT_RGBA;
    WindowIcon icon;
    icon.width = static_cast<int>(image.width);
    icon.height = static_cast<int>(image.height);
    // The format is set before this, as the size depends on it: 64 x 64 in RGBA takes 16384 bytes.
    icon.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr)) {
      png_image_free(&image);
      continue;
    }
    return icon;
  }
  return {};
}

std::vector<std::string> windowIconCandidates() {
  std::vector<std::string> out;
#ifdef BRAKEMOOR_WINDOW_ICON_PATHS
  std::istringstream in(BRAKEMOOR_WINDOW_ICON_PATHS);
  for (std::string path; std::getline(in, path, ':');) {
    // Empty pieces are dropped: "a::b" gives "a" and "b".
    if (!path.empty()) out.push_back(path);
  }
#endif
  return out;
}

}  // namespace pc::host
