#pragma once
// The pieces of runProgram (platform/host/run.h), for tests and for callers that bring their
// own host: the host options of the command line, the usage text, and the run of a program
// on a host with the exit-code rules of every program.
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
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
  bool mouseGiven = false;                  // --machine named mouse=; otherwise the host decides
  std::optional<double> startSecondsOfDay;  // --time
  std::optional<Date> startDate;            // --date
  double passesPerSecond = 60;              // --speed (0 = max)
  std::string eventsFile;                   // --events
  std::string snapshotDirectory;            // --snapshots
  std::optional<double> untilSeconds;       // --until
  std::string tonesFile;                    // --tones
  bool fullscreen = false;                  // --fullscreen
  int scale = 0;                            // --scale
  std::string commandTail;
  // Whether an option that only a headless run understands was given.
  bool wantsHeadless() const;
};

// Parses the arguments after the program name. Stops at --help or --version (the rest is not
// looked at). Throws UsageError naming the bad option or value.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The host a run tries first: the --display one when given (a UsageError when that is an
// interactive host and a headless-only option was given too), headless when a headless-only
// option was given, else a window when a display is available, the terminal when standard
// output is one, headless otherwise.
std::string chooseDisplay(const CommandLine& cl, bool windowAvailable, bool outputIsTerminal);
// The host to try when `failed` ("window" or "terminal") cannot start and --display was not
// given: the terminal (when standard output is one) after the window, then headless.
std::string fallbackDisplay(const std::string& failed, bool outputIsTerminal);

// The --help text of a program.
std::string usageText(const ProgramInfo& info);

// Runs `main` on `host` with the exit-code rules of runProgram: Halt -> its exit code, a
// normal return -> 0, any other exception -> one line "NAME: internal error: WHAT" on `err`
// and 70.
int runOnHost(Host& host, const PcOptions& options, const ProgramInfo& info,
              const ProgramMain& main, std::ostream& err);

// runProgram with the arguments after the program name and its output streams.
int runProgram(const std::vector<std::string>& args, const ProgramInfo& info,
               const ProgramMain& main, std::ostream& out, std::ostream& err);

}  // namespace pc::host
