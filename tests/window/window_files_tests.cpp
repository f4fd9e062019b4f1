// SPDX-License-Identifier: MIT
// The window's files: the pictures folder that screenshots go to, and the session file that
// hands the window's size and fullscreen state on to the next program.
// Built with the window host only (BRAKEMOOR_WINDOW=ON, which defines BRAKEMOOR_HAVE_WINDOW).
#ifdef BRAKEMOOR_HAVE_WINDOW
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/host/window/window_files.h"

namespace pc::host {
namespace {

// Checks the pictures folder, screenshot names and session file of the window, without opening
// one. The folder choice and the session parser are tested on values passed in, so the real
// environment and home folder play no part. The screenshot and session file tests work on disk,
// each in a temporary folder named after the process id, so that runs side by side do not meet,
// and remove it at the end.
TEST(WindowFiles, PicturesFolderIsTheOneXdgUserDirNames) {
  const std::string home = "/home/ada";
  struct Case {
    const char* label;
    std::optional<std::string> environment, userDirs;
    std::string expected;
  };
  // The order of choice is the file's entry, then the environment value, then home. With /tmp/env
  // set and "$HOME/Pics" in the file, the result is /home/ada/Pics. An entry that is not taken,
  // such as the relative "Pics", falls through to home here because no environment value is set.
  const Case cases[] = {
      {"nothing set: the home folder", std::nullopt, std::nullopt, home},
      {"the file, $HOME expanded", std::nullopt,
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       home + "/Bilder"},
      {"the file, an absolute path", std::nullopt, "XDG_PICTURES_DIR=\"/srv/shots\"\n",
       "/srv/shots"},
      {"the file wins over the environment", "/tmp/env", "XDG_PICTURES_DIR=\"$HOME/Pics\"\n",
       home + "/Pics"},
      {"the environment when the file is silent", "/tmp/env", "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
       "/tmp/env"},
      {"a relative path in the file is not taken", std::nullopt, "XDG_PICTURES_DIR=\"Pics\"\n",
       home},
      {"$HOMEWORK is not $HOME", std::nullopt, "XDG_PICTURES_DIR=\"$HOMEWORK\"\n", home},
      {"an empty environment value is not set", "", std::nullopt, home},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(picturesFolder(home, c.environment, c.userDirs), std::filesystem::path(c.expected));
  }
  // Without even a home folder there is nothing to fall back on, and the empty path tells the
  // caller so.
  EXPECT_TRUE(picturesFolder(std::nullopt, std::nullopt, std::nullopt).empty());
}

TEST(WindowFiles, ScreenshotsTakeTheFirstFreeNumber) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("window_files_tests_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  EXPECT_EQ(screenshotFile(dir, "zantrell"), dir / "brakemoor-zantrell-1.png");
  std::ofstream(dir / "brakemoor-zantrell-1.png") << "x";
  // Numbers 1 and 3 are taken, so the answer 2 shows that a gap is filled rather than counting on
  // from the highest.
  std::ofstream(dir / "brakemoor-zantrell-3.png") << "x";
  EXPECT_EQ(screenshotFile(dir, "zantrell"), dir / "brakemoor-zantrell-2.png");
  // An empty program name becomes "pc", and each name counts for itself: 1 is free here although
  // zantrell has a 1.
  EXPECT_EQ(screenshotFile(dir, ""), dir / "brakemoor-pc-1.png");
  std::filesystem::remove_all(dir);
}

TEST(WindowFiles, SessionFileIsReadOnlyWhenWhollyGood) {
  EXPECT_EQ(parseWindowSession("width = 990\nheight = 743\nfullscreen = no\n"),
            (WindowSession{990, 743, false}));
  // Comments, blank lines, CRLF endings and a missing space around "=" are accepted, and keys not
  // given stay unset.
  EXPECT_EQ(parseWindowSession("# the last window\r\n\r\nfullscreen=yes\r\n"),
            (WindowSession{std::nullopt, std::nullopt, true}));
  // Empty text is a good session with nothing set, unlike the nullopt of a refused one.
  EXPECT_EQ(parseWindowSession(""), WindowSession{});
  // One fault refuses the whole text: both widths in the duplicate case would do alone.
  for (const char* bad : {"width = 99\n", "width = 20000\n", "width = 9x0\n", "width =\n",
                          "width = 990\nwidth = 800\n", "fullscreen = maybe\n", "scale = 2\n",
                          "width 990\n", "height = -500\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(parseWindowSession(bad), std::nullopt);
  }
}

TEST(WindowFiles, SessionFileIsWrittenWholeAndReadBack) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("window_session_tests_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "session";
  EXPECT_EQ(readWindowSession(file), std::nullopt);  // missing
  const WindowSession s{1320, 990, true};
  ASSERT_TRUE(writeWindowSession(file, s));
  EXPECT_EQ(readWindowSession(file), s);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no leftovers
  EXPECT_FALSE(writeWindowSession(dir / "no-such-folder" / "session", s));
  // What is not a small regular file is refused at once, with the reason, and not read.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  {
    // The inner scope closes the stream, so all bytes are on disk before the size is checked.
    std::ofstream big(dir / "big");
    big << formatWindowSession(s) << std::string(4096, '#');
  }
  // Reading /dev/zero would never end, and opening a fifo without a writer would block, so the
  // kind of file must be settled first.
  const std::pair<std::filesystem::path, std::string> refused[] = {
      {"/dev/zero", "is not a regular file"},
      {dir / "fifo", "is not a regular file"},
      {dir, "is a folder"},
      {dir / "big", "is larger than 4 kB"}};
  for (const auto& [path, why] : refused) {
    std::string said;
    EXPECT_EQ(readWindowSession(path, &said), std::nullopt) << path;
    EXPECT_EQ(said, why) << path;
  }
  std::string said;
  EXPECT_EQ(readWindowSession(dir / "missing", &said), std::nullopt);
  EXPECT_EQ(said, "");  // a missing file is no fault: the first window of a run has none
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pc::host

#endif  // BRAKEMOOR_HAVE_WINDOW
