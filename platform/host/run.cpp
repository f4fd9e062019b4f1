// The command line shared by the four programs and the run of one program on its host.
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <sstream>
#include <system_error>

#include "platform/host/cli.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/hosts.h"

namespace pc::host {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

std::optional<double> number(std::string_view s) {
  double v = 0;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

// A command-line word for a message, with control characters as \xNN so that a stray escape
// sequence cannot disturb the terminal the message lands on.
std::string printable(std::string_view s) {
  std::string out;
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

UsageError badValue(const std::string& option, const std::string& value, const std::string& form) {
  return UsageError("bad value '" + printable(value) + "' for " + option + " (" + form + ")");
}

// Whether a --machine value names the mouse key.
bool namesMouse(std::string_view profileText) {
  while (!profileText.empty()) {
    std::size_t comma = profileText.find(',');
    std::string_view item = profileText.substr(0, comma);
    std::size_t eq = item.find('=');
    if (lower(trimmed(item.substr(0, eq))) == "mouse") return true;
    if (comma == std::string_view::npos) break;
    profileText.remove_prefix(comma + 1);
  }
  return false;
}

// The first headless-only option of a command line, for messages.
std::string firstHeadlessOption(const CommandLine& cl) {
  if (!cl.eventsFile.empty()) return "--events";
  if (!cl.snapshotDirectory.empty()) return "--snapshots";
  if (cl.untilSeconds) return "--until";
  return "--tones";
}

// The host's local time of day and date, the clock at start of an interactive run.
void localClock(double& secondsOfDay, Date& date) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return;
  secondsOfDay = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec;
  date = Date{tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900};
}

}  // namespace

std::string chooseDisplay(const CommandLine& cl, bool windowAvailable, bool outputIsTerminal) {
  if (cl.display) {
    if (*cl.display != "headless" && cl.wantsHeadless()) {
      throw UsageError(firstHeadlessOption(cl) + " needs --display headless");
    }
    return *cl.display;
  }
  if (cl.wantsHeadless()) return "headless";
  if (windowAvailable) return "window";
  if (outputIsTerminal) return "terminal";
  return "headless";
}

std::string fallbackDisplay(const std::string& failed, bool outputIsTerminal) {
  if (failed == "window") return outputIsTerminal ? "terminal" : "headless";
  if (failed == "terminal") return "headless";
  return "";
}

bool CommandLine::wantsHeadless() const {
  return !eventsFile.empty() || !snapshotDirectory.empty() || untilSeconds || !tonesFile.empty();
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine cl;
  std::size_t i = 0;
  auto takeTail = [&](std::size_t from) {
    for (std::size_t k = from; k < args.size(); ++k) {
      if (!cl.commandTail.empty()) cl.commandTail += ' ';
      cl.commandTail += args[k];
    }
  };
  while (i < args.size()) {
    const std::string& arg = args[i];
    if (arg == "--") {
      takeTail(i + 1);
      break;
    }
    if (!startsWith(arg, "--")) {
      takeTail(i);
      break;
    }
    ++i;
    std::string name = arg;
    std::optional<std::string> inlineValue;
    if (std::size_t eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
    auto flag = [&] {
      if (inlineValue) throw UsageError("option " + name + " takes no value");
    };
    auto value = [&]() -> std::string {
      if (inlineValue) {
        if (inlineValue->empty()) throw UsageError("option " + name + " needs a value");
        return *inlineValue;
      }
      if (i >= args.size() || args[i].empty()) {
        throw UsageError("option " + name + " needs a value");
      }
      return args[i++];
    };

    if (name == "--help") {
      flag();
      cl.help = true;
      return cl;
    } else if (name == "--version") {
      flag();
      cl.version = true;
      return cl;
    } else if (name == "--display") {
      std::string v = value();
      if (v != "window" && v != "terminal" && v != "headless") {
        throw badValue(name, v, "window, terminal or headless");
      }
      cl.display = v;
    } else if (name == "--machine") {
      std::string v = value();
      try {
        cl.profile = parseProfile(v, cl.profile);
      } catch (const std::exception& e) {
        throw UsageError("--machine: " + std::string(e.what()));
      }
      if (namesMouse(v)) cl.mouseGiven = true;
    } else if (name == "--time") {
      std::string v = value();
      try {
        cl.startSecondsOfDay = parseTimeOfDay(v);
      } catch (const std::exception&) {
        throw badValue(name, v, "HH:MM:SS or HH:MM:SS.ss");
      }
    } else if (name == "--date") {
      std::string v = value();
      try {
        cl.startDate = parseDate(v);
      } catch (const std::exception&) {
        throw badValue(name, v, "MM-DD-YYYY");
      }
    } else if (name == "--speed") {
      std::string v = value();
      if (v == "max") {
        cl.passesPerSecond = 0;
      } else {
        auto n = number(v);
        if (!n || *n <= 0) throw badValue(name, v, "passes per second above 0, or max");
        cl.passesPerSecond = *n;
      }
    } else if (name == "--events") {
      cl.eventsFile = value();
    } else if (name == "--snapshots") {
      cl.snapshotDirectory = value();
    } else if (name == "--until") {
      std::string v = value();
      auto n = number(v);
      if (!n || *n < 0) throw badValue(name, v, "seconds, 0 or more");
      cl.untilSeconds = *n;
    } else if (name == "--tones") {
      cl.tonesFile = value();
    } else if (name == "--fullscreen") {
      flag();
      cl.fullscreen = true;
    } else if (name == "--scale") {
      std::string v = value();
      auto n = number(v);
      if (!n || *n != std::floor(*n) || *n < 1 || *n > 16) {
        throw badValue(name, v, "a whole number from 1 to 16");
      }
      cl.scale = static_cast<int>(*n);
    } else {
      throw UsageError("unknown option " + printable(name));
    }
  }
  return cl;
}

std::string usageText(const ProgramInfo& info) {
  const std::string& n = info.name;
  std::string text;
  text += "Usage: " + n + " [HOST OPTIONS] [--] [COMMAND TAIL]\n";
  if (!info.summary.empty()) text += info.summary + "\n";
  if (!info.about.empty()) text += "\n" + info.about;
  text +=
      "\n"
      "Host options come first and start with \"--\". The first other argument, or everything\n"
      "after a lone \"--\", is the DOS command tail (joined by single blanks).\n"
      "\n"
      "  --display window|terminal|headless\n"
      "        where the PC is shown. Default: a window when a display is available, else\n"
      "        the terminal when standard output is one, else headless. --events,\n"
      "        --snapshots, --until and --tones select headless; with --display window or\n"
      "        terminal they are refused. When the default host cannot start, the next one\n"
      "        is taken (window, terminal, headless); a host given with --display that\n"
      "        cannot start is an error.\n"
      "  --machine K=V,...\n"
      "        the machine: adapter=mda|hercules|cga|ega|mcga|vga, display=colour|mono,\n"
      "        dos=6.22, memory=640, coprocessor=yes|no, mouse=yes|no,\n"
      "        printer=none|lpr|FILE, numlock=on|off. Default: VGA, colour, DOS 6.22,\n"
      "        640 KB, a coprocessor, no printer, and a mouse when the host has a pointer.\n"
      "  --time HH:MM:SS[.ss]   the clock at start (headless default 09:00:00,\n"
      "                         otherwise the host's local time)\n"
      "  --date MM-DD-YYYY      the date at start (headless default 01-04-1993)\n"
      "  --speed N|max          passes per second of the demonstration loops (default 60)\n"
      "  --fullscreen           window: start in full screen (ignored by other hosts)\n"
      "  --scale N              window: initial picture scale, 1 to 16 (ignored by others)\n"
      "\n"
      "Headless runs (virtual clock, no screen, no sound):\n"
      "  --events FILE          timed input: lines \"SECONDS VERB ARGS\", verbs key NAME,\n"
      "                         text STRING, mouse X Y, press|release|click left|right,\n"
      "                         snapshot NAME, quit; \"#\" starts a comment\n"
      "  --snapshots DIR        where snapshot files go (default: the current directory)\n"
      "  --until SECONDS        stop after this much virtual time, exit code 124\n"
      "                         (without it a headless run lasts until the program ends)\n"
      "  --tones FILE           log every note: \"SECONDS HZ TICKS\" per line\n"
      "\n"
      "  --help                 this text\n"
      "  --version              the program's name and version\n"
      "\n"
      "Exit code: the program's own; 124 when --until ended the run; 2 for a bad command\n"
      "line or event file; 70 for an internal error.\n";
  return text;
}

int runOnHost(Host& host, const PcOptions& options, const ProgramInfo& info,
              const ProgramMain& main, std::ostream& err) {
  try {
    Pc pc(host, options);
    main(pc);
    return 0;
  } catch (const Halt& halt) {
    return halt.exitCode;
  } catch (const std::exception& e) {
    err << info.name << ": internal error: " << e.what() << "\n";
    return 70;
  } catch (...) {
    err << info.name << ": internal error: unknown failure\n";
    return 70;
  }
}

int runProgram(const std::vector<std::string>& args, const ProgramInfo& info,
               const ProgramMain& main, std::ostream& out, std::ostream& err) {
  const std::string& n = info.name;
  CommandLine cl;
  try {
    cl = parseCommandLine(args);
  } catch (const UsageError& e) {
    err << n << ": " << e.what() << "\n";
    return 2;
  }
  if (cl.help) {
    out << usageText(info);
    return 0;
  }
  if (cl.version) {
    out << n << " " << info.version << "\n";
    return 0;
  }

  const bool explicitDisplay = cl.display.has_value();
  const bool outputIsTerminal = ::isatty(STDOUT_FILENO) != 0;
  std::string display;
  try {
    display = chooseDisplay(cl, windowAvailable(), outputIsTerminal);
  } catch (const UsageError& e) {
    err << n << ": " << e.what() << "\n";
    return 2;
  }

  PcOptions options;
  options.profile = cl.profile;
  options.commandTail = cl.commandTail;
  options.passesPerSecond = cl.passesPerSecond;
  std::error_code ec;
  options.currentDirectory = std::filesystem::current_path(ec);
  if (ec) options.currentDirectory = ".";

  InteractiveOptions interactive;
  interactive.fullscreen = cl.fullscreen;
  interactive.scale = cl.scale;
  interactive.programName = n;

  std::unique_ptr<Host> host;
  headless::HeadlessHost* headlessHost = nullptr;
  // An interactive host that cannot start hands over to the next one, unless it was asked for.
  while (display == "window" || display == "terminal") {
    std::string why;
    host =
        display == "window" ? makeWindowHost(interactive, why) : makeTerminalHost(interactive, why);
    if (host) break;
    const char* what = display == "window" ? "cannot open a window" : "cannot use the terminal";
    if (explicitDisplay) {
      err << n << ": " << what << ": " << why << "\n";
      return 2;
    }
    display = fallbackDisplay(display, outputIsTerminal);
    err << n << ": " << what << " (" << why << "); "
        << (display == "terminal" ? "using the terminal" : "running headless") << "\n";
  }
  if (display == "headless") {
    headless::HeadlessOptions ho;
    try {
      if (!cl.eventsFile.empty()) ho.events = headless::readEventFile(cl.eventsFile);
    } catch (const std::exception& e) {
      err << n << ": " << e.what() << "\n";
      return 2;
    }
    ho.snapshotDirectory = cl.snapshotDirectory.empty()
                               ? options.currentDirectory
                               : std::filesystem::path(cl.snapshotDirectory);
    if (!cl.snapshotDirectory.empty()) {
      std::filesystem::create_directories(ho.snapshotDirectory, ec);
      if (ec || !std::filesystem::is_directory(ho.snapshotDirectory)) {
        err << n << ": cannot use the snapshot folder " << cl.snapshotDirectory << "\n";
        return 2;
      }
    }
    ho.untilSeconds = cl.untilSeconds;
    ho.tonesFile = cl.tonesFile;
    try {
      auto h = std::make_unique<headless::HeadlessHost>(std::move(ho));
      headlessHost = h.get();
      host = std::move(h);
    } catch (const std::exception& e) {
      err << n << ": " << e.what() << "\n";
      return 2;
    }
  } else {
    // An interactive run starts at the host's own time of day.
    double seconds = options.startSecondsOfDay;
    Date date = options.startDate;
    localClock(seconds, date);
    options.startSecondsOfDay = seconds;
    options.startDate = date;
  }
  if (cl.startSecondsOfDay) options.startSecondsOfDay = *cl.startSecondsOfDay;
  if (cl.startDate) options.startDate = *cl.startDate;
  if (!cl.mouseGiven) options.profile.mouse = host->hasPointer();

  // Messages wait until the host has given the screen back.
  std::ostringstream messages;
  int code = runOnHost(*host, options, info, main, messages);
  if (headlessHost != nullptr) {
    if (!headlessHost->failure().empty()) messages << n << ": " << headlessHost->failure() << "\n";
    try {
      headlessHost->finish();
    } catch (const std::exception& e) {
      messages << n << ": " << e.what() << "\n";
      if (code == 0) code = 70;
    }
  }
  host.reset();
  err << messages.str();
  return code;
}

int runProgram(int argc, char** argv, const ProgramInfo& info, const ProgramMain& main) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  try {
    return runProgram(args, info, main, std::cout, std::cerr);
  } catch (...) {
    // Nothing may escape as a crash, not even a failure of the streams themselves.
    return 70;
  }
}

}  // namespace pc::host
