// SPDX-License-Identifier: MIT
// The run of one program on its host: the command line read (cli.h), the host chosen and
// opened, the PC built and the program run, the exit code and the messages after it.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <sstream>
#include <system_error>

#include "platform/host/cli.h"
#include "platform/host/csv_export.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/hosts.h"

namespace pc::host {

namespace {

// The host's local time of day and date, the clock at start of an interactive run.
void localClock(double& secondsOfDay, Date& date) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // On failure the arguments keep the values they came with, so the caller has to initialise them.
  if (localtime_r(&t, &tm) == nullptr) return;
  // 14:30:05 gives 50400 + 1800 + 5 = 52205 seconds.
  secondsOfDay = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec;
  // struct tm counts months from 0 and years from 1900, hence the two corrections.
  date = Date{tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900};
}

}  // namespace

int runOnHost(Host& host, const PcOptions& options, const ProgramInfo& info,
              const ProgramMain& main, std::ostream& err) {
  try {
    Pc pc(host, options);
    main(pc);
    return 0;
  } catch (const Halt& halt) {
    if (!halt.hostFailure.empty()) err << info.name << ": " << printable(halt.hostFailure) << "\n";
    return halt.exitCode;
  } catch (const std::exception& e) {
    err << info.name << ": internal error: " << printable(e.what()) << "\n";
    return 70;
  } catch (...) {
    err << info.name << ": internal error: unknown failure\n";
    return 70;
  }
}

namespace {

// Every message names the program and is one line of printable text.
struct Say {
  const std::string& name;
  void operator()(std::ostream& to, const std::string& line) const {
    to << name << ": " << printable(line) << "\n";
  }
};

// --help or --version: the text on standard output. A text nobody can read is a failure: a
// full disk or a closed pipe ends with 70.
int printHelpOrVersion(const CommandLine& cl, const ProgramInfo& info, std::ostream& out,
                       std::ostream& err, const Say& say) {
  errno = 0;
  out << (cl.help ? usageText(info) : versionLine(info)) << std::flush;
  if (out) return 0;
  const int error = errno;
  say(err, std::string("cannot write the ") + (cl.help ? "--help" : "--version") +
               " text to standard output" +
               (error != 0 ? ": " + std::string(std::strerror(error)) : ""));
  return 70;
}

// The settings files fill in what the command line left open; false (said) for a bad one.
bool applySettingsFiles(CommandLine& cl, std::ostream& err, const Say& say) {
  bool explicitSettings = false;
  Settings settings;
  try {
    for (const auto& file : settingsFiles(cl, std::getenv, explicitSettings))
      if (auto read = readSettingsFile(file, explicitSettings))
        settings = mergeSettings(settings, *read);
    applySettings(cl, settings);
  } catch (const UsageError& e) {
    say(err, e.what());
    return false;
  }
  return true;
}

PcOptions pcOptionsOf(const CommandLine& cl) {
  PcOptions options;
  options.profile = cl.profile;
  options.commandTail = cl.commandTail;
  options.passesPerSecond = cl.passesPerSecond;
  options.kiosk = cl.kiosk;
  std::error_code ec;
  options.currentDirectory = std::filesystem::current_path(ec);
  if (ec) options.currentDirectory = ".";
  return options;
}

InteractiveOptions interactiveOptionsOf(const CommandLine& cl, const std::string& name) {
  InteractiveOptions interactive;
  interactive.kiosk = cl.kiosk;
  interactive.fullscreen = cl.fullscreen || cl.kiosk;
  interactive.scale = cl.scale;
  interactive.scaleFit = cl.scaleFit;
  interactive.machineHasMouse = !cl.mouseGiven || cl.profile.mouse;
  interactive.programName = name;
  interactive.recordFile = cl.recordFile;
  if (const char* session = std::getenv("BRAKEMOOR_SESSION")) interactive.sessionFile = session;
  return interactive;
}

// The window or the terminal host for `display`. One that cannot start hands over to the next
// one (`display` then names it: the terminal, or headless), unless it was asked for; false
// (said) when none can show the program.
bool openInteractiveHost(std::string& display, const CommandLine& cl,
                         const InteractiveOptions& interactive, bool explicitDisplay,
                         bool onTerminal, std::unique_ptr<Host>& host, std::ostream& err,
                         const Say& say) {
  while (display == "window" || display == "terminal") {
    if (display == "terminal" && !cl.recordFile.empty()) {
      say(err, "--record needs the window or --display headless");
      return false;
    }
    std::string why;
    host =
        display == "window" ? makeWindowHost(interactive, why) : makeTerminalHost(interactive, why);
    if (host) return true;
    const char* what = display == "window" ? "cannot open a window" : "cannot use the terminal";
    if (explicitDisplay || !cl.recordFile.empty()) {  // --record is the window's
      say(err, std::string(what) + ": " + why);
      return false;
    }
    const std::string next = fallbackDisplay(display, onTerminal);
    if (next.empty()) {
      const std::string noTerminal =
          display == "window" ? " and found no terminal (standard input and output are not "
                                "both a terminal)"
                              : "";
      say(err, std::string(what) + " (" + why + ")" + noTerminal +
                   "; choose a host with --display window|terminal|headless");
      return false;
    }
    say(err, std::string(what) + " (" + why + "); using the terminal");
    display = next;
  }
  return true;
}

// The headless host of the command line; nullptr (said) for a bad event file or snapshot
// folder, or a run that could never end.
std::unique_ptr<headless::HeadlessHost> openHeadlessHost(
    const CommandLine& cl, const std::filesystem::path& currentDirectory, std::ostream& err,
    const Say& say) {
  headless::HeadlessOptions ho;
  try {
    if (!cl.eventsFile.empty()) ho.events = headless::readEventFile(cl.eventsFile);
  } catch (const std::exception& e) {
    say(err, e.what());
    return nullptr;
  }
  ho.snapshotDirectory =
      cl.snapshotDirectory.empty() ? currentDirectory : std::filesystem::path(cl.snapshotDirectory);
  if (!cl.snapshotDirectory.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(ho.snapshotDirectory, ec);
    if (ec || !std::filesystem::is_directory(ho.snapshotDirectory)) {
      say(err, "cannot use the snapshot folder " + cl.snapshotDirectory);
      return nullptr;
    }
  }
  // Nothing but --until or a quit event ends a headless run for sure: without either it
  // could keep a core busy for ever, unseen.
  const bool quits = std::any_of(ho.events.begin(), ho.events.end(), [](const auto& e) {
    return e.kind == headless::Event::Kind::quit;
  });
  if (!cl.untilSeconds && !quits) {
    say(err,
        "a headless run needs --until SECONDS or an event file with a quit event, or "
        "it could never end");
    return nullptr;
  }
  ho.untilSeconds = cl.untilSeconds;
  ho.tonesFile = cl.tonesFile;
  ho.recordFile = cl.recordFile;
  try {
    return std::make_unique<headless::HeadlessHost>(std::move(ho));
  } catch (const std::exception& e) {
    say(err, e.what());
    return nullptr;
  }
}

// The program run on its host, then what the run left to fail: the exported numbers, the
// headless host's files. Messages wait until the host has given the screen back.
int runAndFinish(std::unique_ptr<Host> host, headless::HeadlessHost* headlessHost,
                 const PcOptions& options, CsvExport* exported, const ProgramInfo& info,
                 const ProgramMain& main, std::ostream& err, const Say& say) {
  std::ostringstream messages;
  int code = runOnHost(*host, options, info, main, messages);
  if (exported && !exported->finish()) {
    say(messages, exported->failure());
    code = 70;
  }
  if (headlessHost != nullptr) {
    // An output file that could not be written fails the run, however it ended.
    if (!headlessHost->failure().empty()) {
      say(messages, headlessHost->failure());
      code = 70;
    }
    try {
      headlessHost->finish();
    } catch (const std::exception& e) {
      say(messages, e.what());
      code = 70;
    }
  }
  host.reset();
  err << messages.str();
  return code;
}

}  // namespace

int runProgram(const std::vector<std::string>& args, const ProgramInfo& info,
               const ProgramMain& main, std::ostream& out, std::ostream& err) {
  const Say say{info.name};
  CommandLine cl;
  try {
    cl = parseHostOptions(args);
  } catch (const UsageError& e) {
    say(err, e.what());
    return 2;
  }
  if (cl.help || cl.version) return printHelpOrVersion(cl, info, out, err, say);

  // A display named by the settings file is a preference: a window that cannot open hands
  // over to the terminal as the default does.
  const bool explicitDisplay = cl.display.has_value();
  if (!applySettingsFiles(cl, err, say)) return 2;
  if (!cl.settingQueries.empty()) {
    for (const std::string& key : cl.settingQueries) out << settingValue(cl, key) << "\n";
    return 0;
  }
  const bool onTerminal = ::isatty(STDIN_FILENO) != 0 && ::isatty(STDOUT_FILENO) != 0;
  std::string display;
  try {
    display = chooseDisplay(cl, !cl.display && windowAvailable(), onTerminal);
  } catch (const UsageError& e) {
    say(err, e.what());
    return 2;
  }
  if (display.empty()) {
    say(err, noHostMessage());
    return 2;
  }

  PcOptions options = pcOptionsOf(cl);
  std::unique_ptr<Host> host;
  if (!openInteractiveHost(display, cl, interactiveOptionsOf(cl, info.name), explicitDisplay,
                           onTerminal, host, err, say))
    return 2;
  headless::HeadlessHost* headlessHost = nullptr;
  if (display == "headless") {
    auto h = openHeadlessHost(cl, options.currentDirectory, err, say);
    if (!h) return 2;
    headlessHost = h.get();
    host = std::move(h);
  } else {
    // An interactive run starts at the host's own time of day.
    localClock(options.startSecondsOfDay, options.startDate);
  }
  if (cl.startSecondsOfDay) options.startSecondsOfDay = *cl.startSecondsOfDay;
  if (cl.startDate) options.startDate = *cl.startDate;
  // Every host has a pointer the mouse driver can follow: a mouse unless the profile says not.
  if (!cl.mouseGiven) options.profile.mouse = true;

  // The program's numbers, when asked for; the file itself comes with the first block.
  std::unique_ptr<CsvExport> exported;
  if (!cl.exportFile.empty()) {
    if (const std::string why = CsvExport::unusable(cl.exportFile); !why.empty()) {
      say(err, "cannot export to " + cl.exportFile + ": it " + why);
      return 2;
    }
    exported = std::make_unique<CsvExport>(cl.exportFile);
    options.dataExport = exported.get();
  }
  return runAndFinish(std::move(host), headlessHost, options, exported.get(), info, main, err, say);
}

int runProgram(int argc, char** argv, const ProgramInfo& info, const ProgramMain& main) {
  std::vector<std::string> args;
  // Starts at 1 because argv[0] is the program's own name, not an option.
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  try {
    return runProgram(args, info, main, std::cout, std::cerr);
  } catch (...) {
    // Nothing may escape as a crash, not even a failure of the streams themselves.
    return 70;
  }
}

}  // namespace pc::host
