// SPDX-License-Identifier: MIT
#pragma once
// The files the window host reads and writes for the user: where screenshots go, and the
// session file through which one window hands its size and fullscreen state on to the next
// program of a run. The choices and the file format are pure functions, tested on their own.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pc::host {

// The user's pictures folder as `xdg-user-dir PICTURES` answers it: XDG_PICTURES_DIR from
// the user-dirs.dirs file (`XDG_PICTURES_DIR="$HOME/Pictures"`, or an absolute path), else
// from the environment, else the home folder. Empty values count as not set; without a home
// folder the answer is empty.
std::filesystem::path picturesFolder(const std::optional<std::string>& home,
                                     const std::optional<std::string>& environmentValue,
                                     const std::optional<std::string>& userDirsText);

// The same for this process: HOME, XDG_PICTURES_DIR and
// ${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs.
std::filesystem::path userPicturesFolder();

// The first brakemoor-<program>-N.png (N = 1, 2, ...) that does not exist in `folder`.
std::filesystem::path screenshotFile(const std::filesystem::path& folder,
                                     const std::string& program);

// The window's state between programs. Lines "width = N", "height = N" and
// "fullscreen = yes|no", in any order, each at most once; blank lines and lines starting
// with "#" are skipped.
struct WindowSession {
  std::optional<int> width, height;
  std::optional<bool> fullscreen;
  bool operator==(const WindowSession&) const = default;
};

// nullopt for a file with any line that is not one of the above (an unknown key, a size
// outside 100..16384, a repeated key): a bad file is ignored as a whole.
std::optional<WindowSession> parseWindowSession(std::string_view text);
std::string formatWindowSession(const WindowSession& session);

// Reading a missing or unreadable file gives nullopt. Only a regular file of at most
// kWindowSessionLimit bytes is read (opened without blocking); one refused for that sets
// `refused` to why ("is not a regular file", ...), and is neither used nor written over.
// Writing replaces the file whole (a temporary file beside it, renamed) and reports whether
// that worked.
inline constexpr std::size_t kWindowSessionLimit = 4096;
std::optional<WindowSession> readWindowSession(const std::filesystem::path& path,
                                               std::string* refused = nullptr);
bool writeWindowSession(const std::filesystem::path& path, const WindowSession& session);

}  // namespace pc::host
