// SPDX-License-Identifier: MIT
#include "platform/host/window/window_files.h"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/file_text.h"

namespace pc::host {

namespace {

// Returns a view into the caller's text, without a copy. Dropping "\r" lets files with CRLF line
// ends read like the others.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// A variable set to nothing counts as not set, so callers need just one test.
std::optional<std::string> environment(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

// The reason for a failure is dropped: a missing, unreadable or refused file simply leaves the
// choice to the next source.
std::optional<std::string> fileText(const std::filesystem::path& path) {
  std::string why;
  return readFileText(path, 64 * 1024, why);
}

// The value of XDG_PICTURES_DIR in a user-dirs.dirs text, "$HOME" expanded; nullopt when
// the file does not set it.
std::optional<std::string> userDirsValue(std::string_view text, const std::string& home) {
  std::optional<std::string> found;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    // After the last line, with or without a newline, the text becomes empty and the loop ends.
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    constexpr std::string_view key = "XDG_PICTURES_DIR=";
    if (line.substr(0, key.size()) != key) continue;
    std::string_view v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    std::string value;
    // The name must end after "$HOME": "$HOME/Pictures" with the home /home/u gives
    // /home/u/Pictures, while "$HOMES/x" is skipped.
    if (v.substr(0, 5) == "$HOME" && (v.size() == 5 || v[5] == '/')) {
      value = home + std::string(v.substr(5));
    } else if (!v.empty() && v.front() == '/') {
      value = std::string(v);
    } else {
      continue;  // relative paths are not allowed in the file
    }
    found = value;  // the last assignment wins, as when the shell reads the file
  }
  return found;
}

}  // namespace

std::filesystem::path picturesFolder(const std::optional<std::string>& home,
                                     const std::optional<std::string>& environmentValue,
                                     const std::optional<std::string>& userDirsText) {
  // Without a home, a bare "$HOME" in the file expands to nothing; the test for empty below then
  // passes on to the environment.
  const std::string h = home.value_or("");
  if (userDirsText)
    if (auto v = userDirsValue(*userDirsText, h); v && !v->empty()) return *v;
  if (environmentValue && !environmentValue->empty()) return *environmentValue;
  return h;
}

std::filesystem::path userPicturesFolder() {
  const std::optional<std::string> home = environment("HOME");
  std::filesystem::path config;
  if (auto c = environment("XDG_CONFIG_HOME"))
    config = *c;
  else if (home)
    config = std::filesystem::path(*home) / ".config";
  std::optional<std::string> userDirs;
  // With neither XDG_CONFIG_HOME nor HOME set there is no folder to look in; without this test the
  // bare file name would be read from the current directory.
  if (!config.empty()) userDirs = fileText(config / "user-dirs.dirs");
  return picturesFolder(home, environment("XDG_PICTURES_DIR"), userDirs);
}

std::filesystem::path screenshotFile(const std::filesystem::path& folder,
                                     const std::string& program) {
  const std::string base = "brakemoor-" + (program.empty() ? std::string("pc") : program) + "-";
  // Counts up from 1 and takes the first gap: with 1 and 3 present the answer is 2. The file is
  // not created here, so the same name comes back until the caller writes it.
  for (int n = 1;; ++n) {
    std::filesystem::path path = folder / (base + std::to_string(n) + ".png");
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !ec) return path;
    if (ec) return path;  // the folder cannot be looked into: writing will say why
  }
}

std::optional<WindowSession> parseWindowSession(std::string_view text) {
  // Starts with no field set, and an empty text returns it so: that is a valid session, unlike
  // nullopt.
  WindowSession s;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string_view key = trim(line.substr(0, eq));
    const std::string_view value = trim(line.substr(eq + 1));
    if (key == "width" || key == "height") {
      // Both sizes share one set of checks through this reference; a field that already has a
      // value means a repeated key.
      std::optional<int>& field = key == "width" ? s.width : s.height;
      int n = 0;
      // from_chars takes no sign but "-" and reports overflow in ec; comparing end with the end of
      // the value refuses "800px".
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (field || ec != std::errc() || end != value.data() + value.size() || n < 100 || n > 16384)
        return std::nullopt;
      field = n;
    } else if (key == "fullscreen") {
      if (s.fullscreen || (value != "yes" && value != "no")) return std::nullopt;
      s.fullscreen = value == "yes";
    } else {
      return std::nullopt;
    }
  }
  return s;
}

std::string formatWindowSession(const WindowSession& session) {
  // Writes just the fields that are set, in the form parseWindowSession reads, so sizes within its
  // range come back equal.
  std::string text;
  if (session.width) text += "width = " + std::to_string(*session.width) + "\n";
  if (session.height) text += "height = " + std::to_string(*session.height) + "\n";
  if (session.fullscreen)
    text += std::string("fullscreen = ") + (*session.fullscreen ? "yes" : "no") + "\n";
  return text;
}

std::optional<WindowSession> readWindowSession(const std::filesystem::path& path,
                                               std::string* refused) {
  std::string why;
  bool missing = false;
  const std::optional<std::string> text = readFileText(path, kWindowSessionLimit, why, &missing);
  if (!text) {
    // A missing file is the normal case for a first window, so it is told apart from a refused one
    // and leaves `refused` untouched, as does a file that was read but does not parse.
    if (refused && !missing) *refused = why;
    return std::nullopt;
  }
  return parseWindowSession(*text);
}

bool writeWindowSession(const std::filesystem::path& path, const WindowSession& session) {
  // The temporary file sits in the target's own folder because a rename cannot cross file systems;
  // the process id keeps two running programs from sharing one.
  std::filesystem::path temporary = path;
  temporary += ".new-" + std::to_string(::getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << formatWindowSession(session);
    // Closing flushes the buffer, so a full disk shows in the test below, before the rename could
    // replace the old file.
    out.close();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(temporary, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (!ec) return true;
  // The old session file is still in place; only the temporary one is cleared away, and a failure
  // to do so is ignored.
  std::filesystem::remove(temporary, ec);
  return false;
}

}  // namespace pc::host
