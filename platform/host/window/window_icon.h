// SPDX-License-Identifier: MIT
#pragma once
// The window's icon: the package's own icon of the hicolor theme (64 x 64, cut from the
// pendulum's Poincare section when the package is built), read from beside the program when
// the window opens.
#include <filesystem>
#include <string>
#include <vector>

namespace pc::host {

struct WindowIcon {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;  // width x height x 4, row by row
  bool empty() const { return rgba.empty(); }
};

// The icon from the first of `candidates` (file names relative to `programFolder`, the
// folder of the running program) that is a PNG of at most 512 x 512 pixels; empty when none
// is. Never throws: a window without its icon is still a window.
WindowIcon loadWindowIcon(const std::filesystem::path& programFolder,
                          const std::vector<std::string>& candidates);

// Where the build and the install put the icon, as seen from the folders of the programs:
// the install's bin and libexec/brakemoor folders and the build's programs folder (set by
// package/CMakeLists.txt, which knows the install folders, as one text split at ":").
std::vector<std::string> windowIconCandidates();

}  // namespace pc::host
