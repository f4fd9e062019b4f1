// SPDX-License-Identifier: MIT
#pragma once
// The pieces of runProgram (platform/host/run.h), for tests and for callers that bring their
// own host: the host options of the command line, the usage text, and the run of a program
// on a host with the exit-code rules of every program.
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/host/run.h"
#include "platform/pc.h"
#include "platform/profile.h"

namespace pc::host {

// A bad command line; what() is the one-line message without the program name.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CommandLine {
  bool help = false;
  bool version = false;
  std::optional<std::string> display;  // "window", "terminal" or "headless" when given
  Profile profile;
  std::vector<std::string> machineTexts;    // the --machine values, in order
  bool mouseGiven = false;                  // --machine named mouse=; otherwise the host decides
  std::optional<double> startSecondsOfDay;  // --time
  std::optional<Date> startDate;            // --date
  double passesPerSecond = 60;              // --speed (0 = max)
  bool speedGiven = false;
  std::string eventsFile;              // --events
  std::string snapshotDirectory;       // --snapshots
  std::optional<double> untilSeconds;  // --until
  std::string tonesFile;               // --tones
  std::string exportFile;              // --export
  std::string recordFile;              // --record
  bool fullscreen = false;             // --fullscreen (--fullscreen=no: off)
  bool fullscreenGiven = false;
  int scale = 0;          // --scale N; 0 = the host chooses
  bool scaleFit = false;  // --scale fit
  bool kiosk = false;     // --kiosk (--kiosk=no: off)
  bool kioskGiven = false;
  // --setting KEY, given once or more: print these settings as the run would take them, one
  // a line, and run nothing (see settingValue).
  std::vector<std::string> settingQueries;
  std::string commandTail;
  // Whether an option that only a headless run understands was given.
  bool wantsHeadless() const;
};

// Parses the arguments after the program name. Stops at --help or --version (the rest is not
// looked at). Throws UsageError naming the bad option or value.
CommandLine parseHostOptions(const std::vector<std::string>& args);

// ---- the settings file ----------------------------------------------------------------------
// brakemoor.conf: host settings kept between runs, read by every program at start. One
// "key = value" a line; blank lines and "#" comments (at the start of a line or after a
// blank) are ignored. Keys: display (window|terminal), scale (N|fit), fullscreen (yes|no),
// speed (N|max), machine (K=V,... as --machine), kiosk (yes|no), export (FILE.csv), with
// the values of the options. Command-line options take precedence; --machine is applied key by key
// over the file's machine.
struct Settings {
  std::optional<std::string> display;
  std::optional<int> scale;  // 0 with scaleFit
  bool scaleFit = false;
  std::optional<bool> fullscreen;
  std::optional<double> passesPerSecond;  // 0 = max
  std::optional<std::string> machine;
  std::optional<bool> kiosk;
  std::optional<std::string> exportFile;
};

// Reads a settings file's text; `name` names it in messages. Throws UsageError
// "NAME:LINE: reason" at the first bad line (an unknown key, a missing "=", a bad value).
Settings parseSettings(std::istream& in, const std::string& name);

// Reads and parses a settings file: a regular file of at most kSettingsFileLimit bytes,
// opened without blocking. nullopt when it does not exist and `mustExist` is false. Throws
// UsageError "NAME: the settings file is not a regular file" (is larger than 64 kB, cannot
// be opened (REASON), ...) or parseSettings' message.
inline constexpr std::size_t kSettingsFileLimit = 64 * 1024;
std::optional<Settings> readSettingsFile(const std::filesystem::path& file, bool mustExist);

// The settings files a run reads, in the order they are read, each later one over the
// earlier ones. BRAKEMOOR_CONFIG names the one file ("none": no file) for every run, headless
// included; `explicitFile` is then set (it must exist). Without it an interactive run reads
// the site's brakemoor.conf in each folder of $XDG_CONFIG_DIRS (absolute ones, separated by
// ":"; /etc/xdg when unset or empty), the last folder first, then the user's: brakemoor.conf
// in $XDG_CONFIG_HOME (an absolute path), else in $HOME/.config; files that do not exist are
// passed over. A headless run (--display headless or a headless option) reads none, so tests
// and scripted runs do not depend on the settings of whoever starts them. `env` looks up a
// variable.
std::vector<std::filesystem::path> settingsFiles(const CommandLine& cl,
                                                 const std::function<const char*(const char*)>& env,
                                                 bool& explicitFile);

// `upper` over `lower`: every key that `upper` sets; machine keys one by one.
Settings mergeSettings(const Settings& lower, const Settings& upper);

// Fills in what the command line left open from the settings (see Settings). A display from
// the settings is not taken when the command line asks for headless. Throws UsageError when
// the file's machine and the command line's --machine values do not make a profile.
void applySettings(CommandLine& cl, const Settings& settings);

// The value of a setting (display, scale, fullscreen, speed, kiosk) as the run takes it,
// after the command line and the settings files: kiosk and fullscreen yes|no; display
// headless for a headless run, else window|terminal or "" (the host chooses); scale N, fit
// or ""; speed N or max. Throws UsageError for another key.
std::string settingValue(const CommandLine& cl, const std::string& key);

// ---- the host -------------------------------------------------------------------------------

// The host a run tries first: the --display one when given (a UsageError when that is an
// interactive host and a headless-only option was given too), headless when a headless-only
// option was given, else a window when a display is available, the terminal when standard
// input and output are both terminals; "" when there is neither (the run then says so and
// ends with exit code 2: a headless run is only ever asked for).
std::string chooseDisplay(const CommandLine& cl, bool windowAvailable, bool onTerminal);
// The host to try when `failed` ("window" or "terminal") cannot start and --display was not
// given: the terminal after the window when standard input and output are terminals, else ""
// (none: the run ends with a message and exit code 2).
std::string fallbackDisplay(const std::string& failed, bool onTerminal);
// The one-line reason, without the program name, of a run that found no host.
std::string noHostMessage();

// A text for a message: control characters (C0, DEL and the C1 range of UTF-8) and bytes
// that are not UTF-8 as \xNN, so a stray escape sequence cannot reach the terminal.
std::string printable(std::string_view text);

// The --help text of a program.
std::string usageText(const ProgramInfo& info);
// The --version line of a program, its own version and the package's:
// "zantrell 2.0 (Brakemoor 1.0.0)\n".
std::string versionLine(const ProgramInfo& info);

// Runs `main` on `host` with the exit-code rules of runProgram: Halt -> its exit code, a
// normal return -> 0, any other exception -> one line "NAME: internal error: WHAT" on `err`
// and 70. (runProgram adds: an output file of a headless run that could not be written, the
// --tones log or a snapshot, gives 70 with its message however the run ended.)
int runOnHost(Host& host, const PcOptions& options, const ProgramInfo& info,
              const ProgramMain& main, std::ostream& err);

// runProgram with the arguments after the program name and its output streams.
int runProgram(const std::vector<std::string>& args, const ProgramInfo& info,
               const ProgramMain& main, std::ostream& out, std::ostream& err);

}  // namespace pc::host
