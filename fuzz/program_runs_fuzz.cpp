// SPDX-License-Identifier: MIT
// Whole program runs on the headless host, in-process: a random program (zantrell, mirbolt,
// fenwire, launcher), machine profile, clock, command tail and event file, each run bounded
// by an --until of a few virtual seconds. The command interpreter is a small script that
// only appends the command it was given to a log. Every run must end (by its time limit or
// by the program's own end, never with an escaped exception or the internal-error screen),
// its clock never passes the limit, and every command logged must be one that the script
// spelled out between "[" and "]" (fenwire and the launcher run none).
//
// Input layout (FuzzedDataProvider): program, profile, clock, limit, events, tail; for the
// launcher the rest is its menu file.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "platform/host/headless/headless_host.h"
#include "platform/pc.h"
#include "programs/tables.h"
#include "shell/script.h"
#include "shell/shell.h"

namespace fs = std::filesystem;

namespace {

// The run folder, the interpreter script and its log, made once per fuzzing process.
struct Workspace {
  fs::path root, dir, interpreter, log;
  Workspace() {
    char pattern[] = "/tmp/program_runs_fuzz.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    root = pattern;
    dir = root / "run";
    interpreter = root / "interpreter.sh";
    log = root / "commands.log";
    fs::create_directories(dir);
    std::ofstream script(interpreter);
    // Called as INTERPRETER -c COMMAND: one NUL-terminated record per command.
    script << "#!/bin/sh\nprintf '%s\\000' \"$2\" >> '" << log.string() << "'\n";
    script.close();
    fs::permissions(interpreter, fs::perms::owner_all);
  }
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void clear() {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
    fs::remove(log, ec);
  }
  std::vector<std::string> commands() const {
    std::ifstream in(log, std::ios::binary);
    std::vector<std::string> out;
    std::string record;
    while (std::getline(in, record, '\0')) out.push_back(record);
    return out;
  }
};

Workspace& workspace() {
  static Workspace w;
  return w;
}

// Characters a script is made of, the special ones many times over.
constexpr std::string_view kScriptChars =
    "AAAABBCEGPVVVXXXZRWSTIFQ.?$@!%;;--[[[]]]{{}}(),,R 0123459echo >xyz";

const char* const kKeyNames[] = {
    "A",    "B",    "E",         "G",         "P",      "V",         "X",         "Z",    "C",
    "W",    "R",    "I",         "D",         "1",      "9",         "+",         "-",    "[",
    "!",    "@",    "Enter",     "Esc",       "Tab",    "Space",     "Backspace", "F1",   "F2",
    "F3",   "F4",   "F5",        "Up",        "Down",   "Left",      "Right",     "Home", "End",
    "PgUp", "PgDn", "Ctrl+Home", "Ctrl+Home", "Ctrl+C", "Ctrl+Break"};

// A machine profile as --machine gives it (a monochrome card drives a monochrome display).
pc::Profile profileFrom(FuzzedDataProvider& in, const fs::path& dir) {
  static const char* const kAdapters[] = {"mda", "hercules", "cga", "ega", "mcga", "vga"};
  const int adapter = in.ConsumeIntegralInRange<int>(0, 5);
  std::string text = std::string("adapter=") + kAdapters[adapter];
  const bool mono = in.ConsumeBool();
  if (adapter >= 2) text += mono ? ",display=mono" : ",display=colour";
  text += in.ConsumeBool() ? ",mouse=yes" : ",mouse=no";
  text += in.ConsumeBool() ? ",coprocessor=yes" : ",coprocessor=no";
  text += in.ConsumeBool() ? ",numlock=on" : ",numlock=off";
  text += ",dos=" + std::to_string(in.ConsumeIntegralInRange<int>(2, 7)) + "." +
          std::to_string(in.ConsumeIntegralInRange<int>(0, 99));
  text += ",memory=" + std::to_string(in.ConsumeIntegralInRange<int>(64, 1024));
  if (in.ConsumeBool()) text += ",printer=" + (dir / "PRINTER.OUT").string();
  return pc::parseProfile(text);
}

std::string eventsFrom(FuzzedDataProvider& in, double until) {
  std::ostringstream out;
  const int count = in.ConsumeIntegralInRange<int>(0, 16);
  double t = 0;
  for (int i = 0; i < count; ++i) {
    t += in.ConsumeIntegralInRange<int>(0, 40) / 20.0;
    if (t > until + 1) break;
    out << t << ' ';
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
      case 0:
        out << "text " << (in.ConsumeBool() ? "AX" : "e9") << '\n';
        break;
      case 1:
        out << "mouse " << in.ConsumeIntegralInRange<int>(0, 700) << ' '
            << in.ConsumeIntegralInRange<int>(0, 500) << '\n';
        break;
      case 2:
        out << "click " << (in.ConsumeBool() ? "left" : "right") << '\n';
        break;
      case 3:
        out << (in.ConsumeBool() ? "press " : "release ") << (in.ConsumeBool() ? "left" : "right")
            << '\n';
        break;
      case 4:
        if (in.ConsumeIntegralInRange<int>(0, 7) == 0)
          out << "quit\n";
        else
          out << "key Esc\n";
        break;
      default:
        out << "key "
            << kKeyNames[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kKeyNames) - 1)]
            << '\n';
        break;
    }
  }
  return out.str();
}

std::string tailFrom(FuzzedDataProvider& in) {
  const std::size_t length = in.ConsumeIntegralInRange<std::size_t>(0, 48);
  std::string tail;
  for (std::size_t i = 0; i < length && in.remaining_bytes() > 0; ++i) {
    const auto b = in.ConsumeIntegral<std::uint8_t>();
    // Mostly the script's own characters; now and then any byte a command line can carry.
    char c = b < 200 ? kScriptChars[b % kScriptChars.size()] : static_cast<char>(b - 200 + 1);
    if (b >= 200 && in.ConsumeBool()) c = static_cast<char>(in.ConsumeIntegralInRange<int>(1, 255));
    tail += c;
  }
  return tail;
}

// The commands a run of the program of `tables` may start: the text after every "[" of the script
// the command line gives, up to the next "]". The built-in auto scripts hold no brackets.
std::set<std::string> spelledCommands(const std::string& tail, const shell::ProgramTables& tables) {
  std::set<std::string> out;
  if (!tables.script.dosCommands) return out;
  std::string scriptPart = tail;
  if (tables.splitCommandTail) scriptPart = tables.splitCommandTail(tail).script;
  const std::string script = shell::parseCommandLine(scriptPart, tables.script, "").commandScript;
  for (std::size_t open = script.find('['); open != std::string::npos;
       open = script.find('[', open + 1)) {
    const auto close = script.find(']', open + 1);
    if (close == std::string::npos) break;
    out.insert(script.substr(open + 1, close - open - 1));
  }
  return out;
}

bool screenShowsInternalError(const pc::Pc& pc) {
  const pc::Video& video = pc.video();
  const int rows = video.info().rows;
  const int columns = video.info().columns;
  for (int r = 1; r <= rows; ++r) {
    std::string row;
    for (int c = 1; c <= columns; ++c) row += static_cast<char>(video.charAtVisible(r, c));
    if (row.find("Internal error") != std::string::npos) return true;
  }
  return false;
}

[[noreturn]] void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "program_runs_fuzz: %s: %s\n", what, detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  Workspace& w = workspace();
  w.clear();

  const int program = in.ConsumeIntegralInRange<int>(0, 3);
  pc::PcOptions options;
  options.profile = profileFrom(in, w.dir);
  options.startSecondsOfDay =
      in.ConsumeBool() ? 9 * 3600 : 86400 - in.ConsumeIntegralInRange<int>(1, 8);
  options.startDate =
      pc::Date{in.ConsumeIntegralInRange<int>(1, 12), in.ConsumeIntegralInRange<int>(1, 28), 1993};
  options.currentDirectory = w.dir;
  options.commandInterpreter = w.interpreter.string();
  const double until = 0.5 + in.ConsumeIntegralInRange<int>(0, 60) / 10.0;
  const std::string eventText = eventsFrom(in, until);
  options.commandTail = tailFrom(in);
  if (program == 3) {
    options.commandTail = in.ConsumeBool() ? "R" : "";
    // The package's own menu file and notice, or the rest of the input as the menu file.
    const fs::path package = fs::path(BRAKEMOOR_SOURCE_DIR) / "package";
    if (in.ConsumeBool())
      fs::copy_file(package / "BRKDRVR.MNU", w.dir / "BRKDRVR.MNU");
    else
      std::ofstream(w.dir / "BRKDRVR.MNU", std::ios::binary) << in.ConsumeRemainingBytesAsString();
    fs::copy_file(package / "README.TXT", w.dir / "README.TXT");
  }

  pc::headless::HeadlessOptions hostOptions;
  std::istringstream eventStream(eventText);
  hostOptions.events = pc::headless::parseEvents(eventStream, "events");
  hostOptions.untilSeconds = until;
  hostOptions.snapshotDirectory = w.dir;
  pc::headless::HeadlessHost host(hostOptions);

  shell::ProgramTables tables = programs::zantrellTables();
  std::function<void(pc::Pc&)> main = programs::zantrellMain;
  if (program == 1) {
    tables = programs::mirboltTables();
    main = programs::mirboltMain;
  } else if (program == 2) {
    tables = programs::fenwireTables();
    main = programs::fenwireMain;
  } else if (program == 3) {
    main = launcher::runLauncher;
  }

  int code = 0;
  bool internalError = false;
  {
    pc::Pc pc(host, options);
    try {
      main(pc);
    } catch (const pc::Halt& halt) {
      code = halt.exitCode;
    } catch (const std::exception& e) {
      fail("an exception escaped the program", e.what());
    } catch (...) {
      fail("an exception escaped the program", "unknown");
    }
    internalError = screenShowsInternalError(pc);
  }

  std::ostringstream describe;
  const pc::Profile& pr = options.profile;
  describe << "program " << program << " tail '" << options.commandTail
           << "' machine adapter=" << pc::adapterName(pr.adapter)
           << ",display=" << (pr.colourDisplay ? "colour" : "mono")
           << ",mouse=" << (pr.mouse ? "yes" : "no")
           << ",coprocessor=" << (pr.coprocessor ? "yes" : "no") << ",dos=" << pr.dosMajor << '.'
           << pr.dosMinor << ",memory=" << pr.memoryKB
           << ",numlock=" << (pr.numLockAtStart ? "on" : "off")
           << (pr.printer.empty() ? "" : ",printer=FILE") << " start " << options.startSecondsOfDay
           << " until " << until << " events:\n"
           << eventText;
  const std::string what = describe.str();
  if (host.now() > until + 1e-9) fail("the clock passed the time limit", what);
  const bool launcherCode = program == 3 && code >= 0 && code <= 26;
  if (code != 0 && code != 124 && !launcherCode)
    fail("unexpected exit code", what + " code " + std::to_string(code));
  if (internalError) fail("the internal-error screen", what);

  const std::set<std::string> allowed =
      program == 3 ? std::set<std::string>{} : spelledCommands(options.commandTail, tables);
  if (std::getenv("PROGRAM_RUNS_FUZZ_TRACE"))
    for (const std::string& command : w.commands())
      std::fprintf(stderr, "ran: %s\n", command.c_str());
  for (const std::string& command : w.commands())
    if (!allowed.count(command))
      fail("a command the script did not spell out", what + " ran '" + command + "'");
  return 0;
}
