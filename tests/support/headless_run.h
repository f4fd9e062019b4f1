// SPDX-License-Identifier: MIT
#pragma once
// Test fixtures for every test of the project: one program run on the headless host, as a
// person meets it (type keys, let virtual time pass, look at text cells, pixels, files and
// the exit code).
//
//   support::HeadlessRun run;
//   run.machine = "adapter=ega";               // --machine (empty: the default VGA machine)
//   run.tail = "AB";                            // the DOS command tail
//   run.key(1.0, "A").type(2.0, "hello");       // timed input (or run.events = "1 key A\n")
//   run.capture(3.0, "menu");                   // a copy of the screen at 3 s
//   int code = run.run(programs::zantrellMain); // 124 when `until` (600 s) ran out
//   EXPECT_EQ(run.shot("menu").row(1), "...");
//   EXPECT_TRUE(run.screen().contains("Press any key"));  // the screen at the end
//
// The run's current directory (PcOptions::currentDirectory) and snapshot folder is a fresh
// temporary folder, `run.dir`, removed with the fixture. The Pc and the host stay alive
// after run(), so pc() and host() can be examined.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/headless/headless_host.h"
#include "platform/host/run.h"
#include "platform/pc.h"

namespace support {

// The lines of a text, without their line ends (a last line without one counts too).
inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A program that only waits for keys, forever (the run ends by --until or quit).
inline void waitForever(pc::Pc& p) {
  for (;;) p.inkey();
}

// A temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Writes / reads a file of the folder (binary). read() gives "" for a missing file.
  void write(const std::string& name, std::string_view contents) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// A file's contents ("" when it cannot be read).
std::string readFile(const std::filesystem::path& path);

// A copy of the visible screen at one moment. Rows and columns are 1-based like LOCATE.
struct Screen {
  pc::ModeInfo info;
  std::vector<std::string> rows;     // code page 437 characters of each row (graphics modes:
                                     // the characters last printed, blanks elsewhere)
  std::vector<int> attributes;       // per cell, row by row (see Video::attrAtVisible)
  std::vector<std::uint8_t> pixels;  // colour numbers, info.width x info.height, row by row
  int cursorRow = 1, cursorColumn = 1;
  bool cursorVisible = false;
  int border = 0;

  int charAt(int row, int column) const;  // the code page 437 code
  int attrAt(int row, int column) const;
  int pixel(int x, int y) const;                    // physical pixel; -1 outside
  const std::string& row(int row) const;            // the whole row, as wide as the screen
  std::string trimmedRow(int row) const;            // without trailing blanks
  std::string text() const;                         // trimmed rows joined by "\n"
  bool contains(std::string_view cp437Text) const;  // somewhere within one row
  // The first (row, column) where `cp437Text` starts, or (0, 0).
  std::pair<int, int> find(std::string_view cp437Text) const;
  // How many pixels of the picture have colour number `colour`.
  std::size_t countPixels(int colour) const;
};

Screen capture(const pc::Video& video);
inline Screen capture(const pc::Pc& pc) { return capture(pc.video()); }

struct HeadlessRun {
  std::string machine;                   // the --machine value; "" for the default machine
  std::string tail;                      // the DOS command tail
  std::string events;                    // event file text, added to key()/type()/... below
  std::optional<double> until = 600.0;   // virtual seconds before Halt{124}; nullopt: none
  double passesPerSecond = 60;           // --speed (0 = max)
  double startSecondsOfDay = 9 * 3600;   // --time
  pc::Date date{};                       // --date
  bool tones = false;                    // keep a tones log in dir / "tones.txt"
  pc::DataExport* dataExport = nullptr;  // where the program's numbers go (--export)
  bool kiosk = false;                    // --kiosk
  TempDir dir;                           // current directory and snapshot folder

  HeadlessRun();
  ~HeadlessRun();

  // Timed input, as event file lines (see platform/host/headless/headless_host.h). Times
  // may be given in any order; each call adds one line.
  HeadlessRun& key(double seconds, const std::string& name);
  HeadlessRun& type(double seconds, const std::string& text);
  HeadlessRun& mouse(double seconds, int x, int y);
  HeadlessRun& click(double seconds, const std::string& button = "left");
  HeadlessRun& snapshot(double seconds, const std::string& name);  // files in dir
  HeadlessRun& quit(double seconds);
  // A callback at a moment of the run (may push keys, read the screen, poll).
  HeadlessRun& at(double seconds, std::function<void(pc::Pc&)> callback);
  // A copy of the screen at a moment, read back with shot(name).
  HeadlessRun& capture(double seconds, const std::string& name);

  // Runs the program to its end and returns its exit code (also kept in exitCode): the
  // program's own, 0 on return, 124 when `until` ran out, 70 with a line in `errors` when
  // an exception escaped. A malformed event text throws pc::headless::EventError.
  int run(const pc::host::ProgramMain& main);

  int exitCode = -1;
  std::string errors;

  pc::Pc& pc();
  pc::headless::HeadlessHost& host();
  double endSeconds();                                // the virtual clock at the end
  Screen screen() const;                              // the screen at the end
  const Screen& shot(const std::string& name) const;  // throws std::out_of_range
  bool hasShot(const std::string& name) const;

 private:
  struct Timed {
    double seconds;
    std::function<void(pc::Pc&)> callback;
  };
  std::vector<std::pair<double, std::string>> lines_;
  std::vector<Timed> callbacks_;
  std::map<std::string, Screen> shots_;
  std::unique_ptr<pc::headless::HeadlessHost> host_;
  std::unique_ptr<pc::Pc> pc_;
};

// Keys typed from inside a callback (HeadlessRun::at): a key name of the event file, or each
// character of a text. Lost when the keyboard ring is full, as on the PC. pushKey throws
// std::invalid_argument for an unknown name.
void pushKey(pc::Pc& pc, const std::string& name);
void pushText(pc::Pc& pc, const std::string& text);

// The whole shared command line: runs `main` through pc::host::runProgram with `args` (the
// arguments after the program name), capturing what it prints. No settings file is read
// unless the test names one in BRAKEMOOR_CONFIG.
struct CliResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};
CliResult runCli(const std::vector<std::string>& args, const pc::host::ProgramMain& main,
                 const std::string& programName = "testprog");

// An indexed PNG read back: the colour number of every pixel and the palette.
struct PngImage {
  int width = 0;
  int height = 0;
  int bitDepth = 0;
  bool indexed = false;
  std::vector<std::uint8_t> indices;  // width x height, row by row
  std::vector<pc::Rgb> palette;
  int at(int x, int y) const { return indices.at(static_cast<std::size_t>(y * width + x)); }
};
// Throws std::runtime_error when the file is not a readable indexed PNG.
PngImage readPng(const std::filesystem::path& path);

}  // namespace support
