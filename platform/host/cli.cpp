// SPDX-License-Identifier: MIT
// The command line shared by the four programs: the host options, the settings file, the
// choice of host and the texts of --help and --version (cli.h).
#include "platform/host/cli.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "brakemoor_version.h"
#include "platform/ascii.h"
#include "platform/file_text.h"
#include "platform/host/hosts.h"

namespace pc::host {

namespace {

// Turns the arguments and the settings files into one CommandLine. parseHostOptions finds each
// option in a table whose entries check and store the value; parseSettings reads the same kinds of
// values from "key = value" lines into a Settings whose unset fields stay empty. settingsFiles
// lists the files to read, mergeSettings lays one Settings over another, and applySettings fills
// in what the command line left open, going by the marks the option table set. So the arguments
// are parsed first, the files after them, and chooseDisplay and settingValue give their final
// answers only then. Bad input is reported by throwing UsageError.
bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Returns a copy, so the result does not depend on the buffer behind the view. Only blanks and
// tabs go; parseSettings removes a carriage return itself.
std::string trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// The whole text must be one finite number: from_chars has to stop exactly at the end, so "2x" and
// an empty text fail, and isfinite refuses "inf" and "nan". from_chars accepts no plus sign, so
// one is removed first; "+5" is 5, "++5" fails. It ignores the locale, so the decimal sign is a
// point everywhere.
std::optional<double> number(std::string_view s) {
  double v = 0;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

// Returns the exception and leaves the throw to the caller. The value goes through printable
// because it is echoed as the user typed it, control characters included.
UsageError badValue(const std::string& option, const std::string& value, const std::string& form) {
  return UsageError("bad value '" + printable(value) + "' for " + option + " (" + form + ")");
}

// 0 is the stored form of "max", and settingValue turns it back into that word. A typed 0 is
// therefore refused and cannot slip in as "max".
double speedValue(const std::string& option, const std::string& v) {
  if (v == "max") return 0;
  auto n = number(v);
  if (!n || *n <= 0) throw badValue(option, v, "passes per second above 0, or max");
  return *n;
}

// A whole-number scale, or 0 for "fit".
int scaleValue(const std::string& option, const std::string& v) {
  if (v == "fit") return 0;
  auto n = number(v);
  // The range is checked before the cast to int, so the cast cannot overflow. "2.0" passes as 2,
  // while "2.5", "0" and "17" are refused.
  if (!n || *n != std::floor(*n) || *n < 1 || *n > 16) {
    throw badValue(option, v, "a whole number from 1 to 16, or fit");
  }
  return static_cast<int>(*n);
}

bool yesNo(const std::string& option, const std::string& v) {
  if (v == "yes") return true;
  if (v == "no") return false;
  throw badValue(option, v, "yes or no");
}

// Whether a --machine value names the mouse key.
bool namesMouse(std::string_view profileText) {
  // Cuts the text at its commas and compares only what stands before "=", without regard to case
  // or blanks: "adapter=vga, Mouse=no" matches at its second item. The value does not matter, so
  // "mouse=no" counts as naming the key too.
  while (!profileText.empty()) {
    std::size_t comma = profileText.find(',');
    std::string_view item = profileText.substr(0, comma);
    std::size_t eq = item.find('=');
    if (ascii::lower(trimmed(item.substr(0, eq))) == "mouse") return true;
    if (comma == std::string_view::npos) break;
    profileText.remove_prefix(comma + 1);
  }
  return false;
}

// The first headless-only option of a command line, for messages.
std::string firstHeadlessOption(const CommandLine& cl) {
  // --tones is the answer when the other three are not set, without a test of its own, so this may
  // be called only when wantsHeadless() holds.
  if (!cl.eventsFile.empty()) return "--events";
  if (!cl.snapshotDirectory.empty()) return "--snapshots";
  if (cl.untilSeconds) return "--until";
  return "--tones";
}

}  // namespace

// Makes text fit to echo in a message. Control characters and bytes that fail the sequence checks
// below come out as \xNN. A bad byte is escaped alone and the scan goes on at the very next byte,
// so what follows is still judged by itself: the bytes C3 28 give "\xC3(".
std::string printable(std::string_view text) {
  std::string out;
  // Takes an unsigned char so that a byte from 80 up prints as two digits, not as a sign-extended
  // int.
  auto hex = [&](unsigned char u) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x%02X", u);
    out += buffer;
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto u = static_cast<unsigned char>(text[i]);
    if (u < 0x80) {
      if (u < 32 || u == 127)
        hex(u);
      else
        out += static_cast<char>(u);
      ++i;
      continue;
    }
    // A UTF-8 sequence passes whole when it is well formed and not a C1 control (U+0080 to
    // U+009F, which some terminals obey like ESC sequences).
    const std::size_t length = u >= 0xF0 ? 4 : u >= 0xE0 ? 3 : u >= 0xC2 ? 2 : 0;
    // Length 0 covers the lead bytes 80 to C1: stray continuation bytes, and C0 and C1, which
    // could only start overlong forms. Leads above F4 would lie beyond U+10FFFF. The length is
    // compared with the end of the text before the loop below reads text[i + k], so a sequence cut
    // off at the end is escaped and not read past.
    bool ok = length != 0 && u <= 0xF4 && i + length <= text.size();
    for (std::size_t k = 1; ok && k < length; ++k)
      ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (ok && length == 2 && u == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)
      ok = false;
    if (ok && length == 3 && u == 0xE0 && static_cast<unsigned char>(text[i + 1]) < 0xA0)
      ok = false;  // an overlong form
    // The overlong forms of four bytes: F0 82 82 AC would be another spelling of U+20AC, whose
    // proper form has three.
    if (ok && length == 4 && u == 0xF0 && static_cast<unsigned char>(text[i + 1]) < 0x90)
      ok = false;
    if (!ok) {
      hex(u);
      ++i;
      continue;
    }
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

// A display that was set wins, but together with a headless-only option it must be "headless"; a
// conflict is an error and not a silent switch. Otherwise the order is headless by option, window,
// terminal. An empty result means that no host fits, the case noHostMessage puts into words.
std::string chooseDisplay(const CommandLine& cl, bool windowAvailable, bool onTerminal) {
  if (cl.display) {
    if (*cl.display != "headless" && cl.wantsHeadless()) {
      throw UsageError(firstHeadlessOption(cl) + " needs --display headless");
    }
    return *cl.display;
  }
  if (cl.wantsHeadless()) return "headless";
  if (windowAvailable) return "window";
  if (onTerminal) return "terminal";
  return "";
}

// Only a failed window has a second choice, and only on a terminal; an empty result means there is
// none. Whether the window was asked for by name is not known here, so the caller has to decide if
// falling back is allowed at all.
std::string fallbackDisplay(const std::string& failed, bool onTerminal) {
  if (failed == "window" && onTerminal) return "terminal";
  return "";
}

std::string noHostMessage() {
  return "found no display and no terminal (DISPLAY and WAYLAND_DISPLAY are not set, and "
         "standard input and output are not both a terminal); run it in a desktop session or "
         "a terminal, or choose a host with --display window|terminal|headless";
}

// exportFile and recordFile are not tested, so --export and --record alone do not make a run
// headless.
bool CommandLine::wantsHeadless() const {
  return !eventsFile.empty() || !snapshotDirectory.empty() || untilSeconds || !tonesFile.empty();
}

namespace {

// One option being read: its name, the value after "=" if any, and the arguments after it.
class OptionReader {
 public:
  OptionReader(std::string name, std::optional<std::string> inlineValue,
               const std::vector<std::string>& args, std::size_t& next)
      : name_(std::move(name)), inline_(std::move(inlineValue)), args_(args), next_(next) {}
  const std::string& name() const { return name_; }
  // For a flag: a value is refused.
  void flag() const {
    // Without this check "--help=no" would pass and show the help.
    if (inline_) throw UsageError("option " + name_ + " takes no value");
  }
  // For a flag that takes yes or no after "=" (--kiosk=no): true without a value.
  bool switchValue() const { return inline_ ? yesNo(name_, *inline_) : true; }
  // The value, after "=" or as the next argument; never empty.
  std::string value() {
    // A value after "=" leaves the argument index alone. Otherwise the next argument is taken
    // whatever it looks like: "--events --until" makes "--until" the name of the event file.
    if (inline_) {
      if (inline_->empty()) throw UsageError("option " + name_ + " needs a value");
      return *inline_;
    }
    if (next_ >= args_.size() || args_[next_].empty())
      throw UsageError("option " + name_ + " needs a value");
    return args_[next_++];
  }

 private:
  std::string name_;
  std::optional<std::string> inline_;
  // Held by reference, like the index below, so a reader must not outlive the argument list and
  // the loop variable of parseHostOptions.
  const std::vector<std::string>& args_;
  // The main loop's own index, already past the option's name. Stepping it in value() is what
  // keeps the loop from reading the value as the next argument.
  std::size_t& next_;
};

// apply is a plain function pointer, so the lambdas in the table cannot capture anything and work
// only through their two parameters. A new option needs an entry here and its lines in usageText,
// which is written separately.
struct HostOption {
  std::string_view name;
  void (*apply)(CommandLine& cl, OptionReader& r);
};

// The host options, and what each does to the command line.
constexpr HostOption kHostOptions[] = {
    {"--help",
     [](CommandLine& cl, OptionReader& r) {
       r.flag();
       cl.help = true;
     }},
    {"--version",
     [](CommandLine& cl, OptionReader& r) {
       r.flag();
       cl.version = true;
     }},
    {"--display",
     [](CommandLine& cl, OptionReader& r) {
       std::string v = r.value();
       if (v != "window" && v != "terminal" && v != "headless")
         throw badValue(r.name(), v, "window, terminal or headless");
       cl.display = v;
     }},
    {"--machine",
     [](CommandLine& cl, OptionReader& r) {
       std::string v = r.value();
       try {
         // Parsed over the profile built so far, so repeated options add up: "adapter=cga" and
         // then "mouse=no" leaves both in force.
         cl.profile = parseProfile(v, cl.profile);
       } catch (const std::exception& e) {
         throw UsageError("--machine: " + std::string(e.what()));
       }
       if (namesMouse(v)) cl.mouseGiven = true;
       // The text is kept beside the parsed profile because applySettings has to lay it over the
       // settings file's machine again.
       cl.machineTexts.push_back(v);
     }},
    {"--time",
     [](CommandLine& cl, OptionReader& r) {
       std::string v = r.value();
       try {
         cl.startSecondsOfDay = parseTimeOfDay(v);
       } catch (const std::exception&) {
         throw badValue(r.name(), v, "HH:MM:SS or HH:MM:SS.ss");
       }
     }},
    {"--date",
     [](CommandLine& cl, OptionReader& r) {
       std::string v = r.value();
       try {
         cl.startDate = parseDate(v);
       } catch (const std::exception&) {
         throw badValue(r.name(), v, "MM-DD-YYYY");
       }
     }},
    {"--speed",
     [](CommandLine& cl, OptionReader& r) {
       std::string v = r.value();
       cl.passesPerSecond = speedValue(r.name(), v);
       // The number alone cannot show that it was given, since "--speed 60" equals the default.
       // applySettings goes by this mark.
       cl.speedGiven = true;
     }},
    {"--events", [](CommandLine& cl, OptionReader& r) { cl.eventsFile = r.value(); }},
    {"--snapshots", [](CommandLine& cl, OptionReader& r) { cl.snapshotDirectory = r.value(); }},
    {"--until",
     [](CommandLine& cl, OptionReader& r) {
       std::string v = r.value();
       auto n = number(v);
       if (!n || *n < 0) throw badValue(r.name(), v, "seconds, 0 or more");
       cl.untilSeconds = *n;
     }},
    {"--tones", [](CommandLine& cl, OptionReader& r) { cl.tonesFile = r.value(); }},
    {"--export", [](CommandLine& cl, OptionReader& r) { cl.exportFile = r.value(); }},
    {"--record", [](CommandLine& cl, OptionReader& r) { cl.recordFile = r.value(); }},
    {"--fullscreen",
     [](CommandLine& cl, OptionReader& r) {
       cl.fullscreen = r.switchValue();
       // Set whatever the value is, so that --fullscreen=no beats "fullscreen = yes" in a settings
       // file.
       cl.fullscreenGiven = true;
     }},
    {"--kiosk",
     [](CommandLine& cl, OptionReader& r) {
       cl.kiosk = r.switchValue();
       cl.kioskGiven = true;
     }},
    {"--setting",
     [](CommandLine& cl, OptionReader& r) {
       std::string v = r.value();
       // The result is dropped; the call is made because it throws for an unknown key, which
       // reports the mistake during parsing. Only the key is queued, as its value is not final
       // until applySettings has run.
       settingValue(CommandLine{}, v);  // a known key
       cl.settingQueries.push_back(v);
     }},
    {"--scale",
     [](CommandLine& cl, OptionReader& r) {
       std::string v = r.value();
       cl.scale = scaleValue(r.name(), v);
       // scale is 0 both for "fit" and when no scale was given; scaleFit tells the two apart in
       // applySettings and settingValue.
       cl.scaleFit = cl.scale == 0;
     }},
};

}  // namespace

CommandLine parseHostOptions(const std::vector<std::string>& args) {
  CommandLine cl;
  std::size_t i = 0;
  // A blank is added only once the tail has text, so the tail does not begin with one: "DEMO" and
  // "2" give "DEMO 2".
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
    // The first argument without "--" ends the options for good: in "--speed 30 DEMO --scale 2"
    // the tail is "DEMO --scale 2" and the scale is not set. An argument with a single "-" starts
    // the tail as well.
    if (!startsWith(arg, "--")) {
      takeTail(i);
      break;
    }
    // Must come before the reader is used: the reader shares i and takes args[i] as the value,
    // which would be the option itself without this step.
    ++i;
    // The first "=" splits, so "--machine=adapter=cga" has the name "--machine" and the value
    // "adapter=cga".
    const std::size_t eq = arg.find('=');
    OptionReader reader(
        eq == std::string::npos ? arg : arg.substr(0, eq),
        eq == std::string::npos ? std::nullopt : std::optional<std::string>(arg.substr(eq + 1)),
        args, i);
    // Names must match in full and in case; abbreviations are unknown options.
    const auto* option = std::find_if(std::begin(kHostOptions), std::end(kHostOptions),
                                      [&](const HostOption& o) { return o.name == reader.name(); });
    if (option == std::end(kHostOptions))
      throw UsageError("unknown option " + printable(reader.name()));
    option->apply(cl, reader);
    if (cl.help || cl.version) return cl;  // the rest is not looked at
  }
  return cl;
}

// ---- the settings file ----------------------------------------------------------------------

Settings parseSettings(std::istream& in, const std::string& name) {
  // Fields whose key does not appear stay unset, which is how mergeSettings and applySettings know
  // to leave them alone. A key given twice keeps its later value; this holds for machine too,
  // whose lines do not add up within one file.
  Settings settings;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so a message names the line as an editor
    // numbers it.
    ++number;
    std::string_view text = line;
    if (number == 1 && startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);  // a BOM
    // getline removes only the line feed. In a file with CR LF line ends the carriage return would
    // otherwise stay in the value, and "yes" would not match.
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    // A comment: "#" at the start of the line or after a blank.
    for (std::size_t i = 0; i < text.size(); ++i) {
      // "speed = 30 # slow" is cut after the blank that follows 30, while "export = run#2.csv"
      // keeps its "#", since no blank stands before it.
      if (text[i] == '#' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t')) {
        text = text.substr(0, i);
        break;
      }
    }
    if (trimmed(text).empty()) continue;
    auto bad = [&](const std::string& reason) {
      return UsageError(name + ":" + std::to_string(number) + ": " + reason);
    };
    // Only the first "=" splits, so "machine = adapter=cga" keeps "adapter=cga" as its value.
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) throw bad("expected \"key = value\"");
    const std::string key = ascii::lower(trimmed(text.substr(0, eq)));
    const std::string value = trimmed(text.substr(eq + 1));
    if (value.empty()) throw bad("no value for " + (key.empty() ? "the key" : key));
    try {
      if (key == "display") {
        // Unlike --display, the key does not take "headless"; a settings file cannot turn a run
        // into a headless one.
        if (value != "window" && value != "terminal")
          throw badValue(key, value, "window or terminal");
        settings.display = value;
      } else if (key == "scale") {
        settings.scale = scaleValue(key, value);
        settings.scaleFit = *settings.scale == 0;
      } else if (key == "fullscreen") {
        settings.fullscreen = yesNo(key, value);
      } else if (key == "kiosk") {
        settings.kiosk = yesNo(key, value);
      } else if (key == "speed") {
        settings.passesPerSecond = speedValue(key, value);
      } else if (key == "machine") {
        try {
          // The result is dropped: parsing here finds a bad machine while the line number is still
          // known. The text is what gets stored, because mergeSettings joins texts and
          // applySettings parses them under the --machine options.
          parseProfile(value);
        } catch (const std::exception& e) {
          throw UsageError("machine: " + std::string(e.what()));
        }
        settings.machine = value;
      } else if (key == "export") {
        settings.exportFile = value;
      } else {
        throw UsageError("unknown key '" + key +
                         "' (display, scale, fullscreen, speed, machine, kiosk, export)");
      }
    } catch (const UsageError& e) {
      // The helpers know nothing of files, so their messages get the place here, as in
      // "brakemoor.conf:3: bad value 'big' for scale" and the allowed form.
      throw bad(e.what());
    }
  }
  // getline ends the loop at the end of the text and on a read error alike; bad() singles out the
  // error, so half a file is not taken for a whole one.
  if (in.bad()) throw UsageError(name + ": cannot read the settings file");
  return settings;
}

// nullopt means one thing only: the file does not exist and need not. A file that is there but is
// a folder, too large or not readable throws even when mustExist is false, so a broken file is not
// passed over in silence.
std::optional<Settings> readSettingsFile(const std::filesystem::path& file, bool mustExist) {
  std::string why;
  bool missing = false;
  const std::optional<std::string> text = readFileText(file, kSettingsFileLimit, why, &missing);
  if (!text) {
    if (missing && !mustExist) return std::nullopt;
    throw UsageError(file.string() + ": the settings file " + why);
  }
  std::istringstream in(*text);
  return parseSettings(in, file.string());
}

// Returns the files in rising order of importance, each to be laid over those before it. They are
// only named here, not looked for, so some may not exist. The environment is reached through env
// alone.
std::vector<std::filesystem::path> settingsFiles(const CommandLine& cl,
                                                 const std::function<const char*(const char*)>& env,
                                                 bool& explicitFile) {
  explicitFile = false;
  std::vector<std::filesystem::path> files;
  // An empty BRAKEMOOR_CONFIG counts as not set. A named file replaces the whole list, and as this
  // test comes before the headless one, it is used for headless runs too.
  if (const char* named = env("BRAKEMOOR_CONFIG"); named != nullptr && *named != '\0') {
    if (std::string_view(named) == "none") return files;
    explicitFile = true;
    files.emplace_back(named);
    return files;
  }
  // The site's and the user's files are left out of a headless run, so its outcome does not depend
  // on whose account it runs in.
  if (cl.wantsHeadless() || cl.display == "headless") return files;
  // The site's folders, the most important first.
  std::string_view dirs = env("XDG_CONFIG_DIRS") != nullptr ? env("XDG_CONFIG_DIRS") : "";
  if (dirs.empty()) dirs = "/etc/xdg";
  std::vector<std::filesystem::path> site;
  while (!dirs.empty()) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    // Empty and relative entries are skipped: "/etc/a::conf:/etc/b" yields two files.
    if (!dir.empty() && dir.front() == '/')
      site.push_back(std::filesystem::path(dir) / "brakemoor.conf");
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  // The variable names the most important folder first, the list wants it last, so the order is
  // turned round: "/a:/b" gives the file in /b, then the one in /a, then the user's own.
  files.assign(site.rbegin(), site.rend());
  const char* xdg = env("XDG_CONFIG_HOME");
  const char* home = env("HOME");
  // A relative XDG_CONFIG_HOME is treated as not set and HOME is tried. When neither is an
  // absolute path, the site's files are all there is.
  if (xdg != nullptr && xdg[0] == '/')
    files.push_back(std::filesystem::path(xdg) / "brakemoor.conf");
  else if (home != nullptr && home[0] == '/')
    files.push_back(std::filesystem::path(home) / ".config" / "brakemoor.conf");
  return files;
}

// A field that upper leaves unset keeps lower's value. To merge several files, the result so far
// goes in as lower.
Settings mergeSettings(const Settings& lower, const Settings& upper) {
  Settings s = lower;
  if (upper.display) s.display = upper.display;
  // The number and its flag move together. If only scale were copied, a 2 laid over "fit" would
  // keep scaleFit set and still count as "fit".
  if (upper.scale) {
    s.scale = upper.scale;
    s.scaleFit = upper.scaleFit;
  }
  if (upper.fullscreen) s.fullscreen = upper.fullscreen;
  if (upper.passesPerSecond) s.passesPerSecond = upper.passesPerSecond;
  if (upper.kiosk) s.kiosk = upper.kiosk;
  if (upper.exportFile) s.exportFile = upper.exportFile;
  // Joined, not replaced, so that keys named only in lower survive: "adapter=cga,mouse=no" under
  // "adapter=vga" becomes "adapter=cga,mouse=no,adapter=vga".
  if (upper.machine)
    s.machine = lower.machine ? *lower.machine + "," + *upper.machine : *upper.machine;
  return s;
}

// Fills only what the command line left open, so it must run after parseHostOptions has set the
// marks it reads.
void applySettings(CommandLine& cl, const Settings& settings) {
  // Skipped when an option asks for a headless run; otherwise "display = window" in a file would
  // make chooseDisplay refuse a plain --until.
  if (settings.display && !cl.display && !cl.wantsHeadless()) cl.display = settings.display;
  // 0 without scaleFit is the state with no --scale on the command line; "--scale fit" is also 0
  // but has the flag, and wins.
  if (settings.scale && cl.scale == 0 && !cl.scaleFit) {
    cl.scale = *settings.scale;
    cl.scaleFit = settings.scaleFit;
  }
  if (settings.fullscreen && !cl.fullscreenGiven) cl.fullscreen = *settings.fullscreen;
  if (settings.kiosk && !cl.kioskGiven) cl.kiosk = *settings.kiosk;
  if (settings.passesPerSecond && !cl.speedGiven) cl.passesPerSecond = *settings.passesPerSecond;
  // An empty name can stand for "not given" because OptionReader::value() refuses empty values.
  if (settings.exportFile && cl.exportFile.empty()) cl.exportFile = *settings.exportFile;
  if (settings.machine) {
    // The command line's --machine keys go over the file's machine, one by one.
    try {
      // Built afresh from the file's text. cl.profile already holds the options, and laying the
      // file over it would give the file the last word. With "adapter=cga,mouse=no" in the file
      // and --machine adapter=vga, the result is a VGA machine without a mouse.
      Profile profile = parseProfile(*settings.machine);
      for (const std::string& text : cl.machineTexts) profile = parseProfile(text, profile);
      cl.profile = profile;
    } catch (const std::exception& e) {
      throw UsageError("--machine: " + std::string(e.what()));
    }
    if (namesMouse(*settings.machine)) cl.mouseGiven = true;
  }
}

// Gives the value in the words a settings file would use. It is also the check for known keys,
// since one that matches no branch throws; a key added here is at once accepted by --setting.
std::string settingValue(const CommandLine& cl, const std::string& key) {
  auto yes = [](bool b) { return std::string(b ? "yes" : "no"); };
  if (key == "kiosk") return yes(cl.kiosk);
  if (key == "fullscreen") return yes(cl.fullscreen);
  if (key == "display") {
    // The same test as in settingsFiles. An empty answer below means that the display is still
    // open and left to chooseDisplay.
    if (cl.wantsHeadless() || cl.display == "headless") return "headless";
    return cl.display.value_or("");
  }
  if (key == "scale") return cl.scaleFit ? "fit" : cl.scale == 0 ? "" : std::to_string(cl.scale);
  if (key == "speed") {
    if (cl.passesPerSecond == 0) return "max";
    // A stream writes 60 as "60", where std::to_string would give "60.000000". It keeps six
    // significant digits, so 12.3456789 is shown as 12.3457.
    std::ostringstream text;
    text << cl.passesPerSecond;
    return text.str();
  }
  throw UsageError("bad value '" + printable(key) +
                   "' for --setting (display, scale, fullscreen, speed or kiosk)");
}

std::string versionLine(const ProgramInfo& info) {
  return info.name + " " + info.version + " (" + brakemoor::kPackageName + " " +
         brakemoor::kPackageVersion + ")\n";
}

// The figures in the text are typed in and not taken from the code, so a change to a limit, such
// as the 16 in scaleValue, has to be made here as well.
std::string usageText(const ProgramInfo& info) {
  const std::string& n = info.name;
  std::string text;
  text += "Usage: " + n + " [HOST OPTIONS] [--] [COMMAND TAIL]\n";
  if (!info.summary.empty()) text += info.summary + "\n";
  // The summary gets its line end here, but about is added as it stands and has to bring its own.
  if (!info.about.empty()) text += "\n" + info.about;
  text +=
      "\n"
      "Host options come first and start with \"--\". The first other argument, or\n"
      "everything after a lone \"--\", is the DOS command tail (joined by single blanks).\n"
      "\n"
      "  --display window|terminal|headless\n"
      "        where the PC is shown. Default: a window when a display answers, else\n"
      "        the terminal when standard input and output are one; with neither the\n"
      "        program says so and ends (exit code 2). When the window cannot open,\n"
      "        the terminal is taken if there is one. A host given with --display\n"
      "        that cannot start is an error. Headless runs only when asked for:\n"
      "        --display headless, or one of --events, --snapshots, --until and\n"
      "        --tones (which are refused with --display window or terminal).\n"
      "  --machine K=V,...\n"
      "        the machine: adapter=mda|hercules|cga|ega|mcga|vga,\n"
      "        display=colour|mono, dos=6.22, memory=640, coprocessor=yes|no,\n"
      "        mouse=yes|no, printer=none|lpr|FILE, numlock=on|off. Default: VGA,\n"
      "        colour, DOS 6.22, 640 KB, a coprocessor, no printer, and a mouse when\n"
      "        the host has a pointer. Given more than once, or over the settings\n"
      "        file's machine, each key given replaces that key only. A printer FILE\n"
      "        must be a regular file (or a new one); anything else reports the\n"
      "        printer as not operational.\n"
      "  --time HH:MM:SS[.ss]   the clock at start (headless default 09:00:00,\n"
      "                         otherwise the host's local time)\n"
      "  --date MM-DD-YYYY      the date at start (headless default 01-04-1993)\n"
      "  --speed N|max          passes per second of the demonstration loops\n"
      "                         (default 60)\n"
      "  --scale N|fit          window: the window opens with the picture at N x 320\n"
      "                         by N x 240 pixels (N from 1 to 16; 2 is 640 x 480;\n"
      "                         larger than the desktop: the largest that fits, said\n"
      "                         once); resizing keeps whole steps; fit: any size\n"
      "                         that fills the window. Default: the largest whole\n"
      "                         step that fits about 80% of the desktop. Ignored by\n"
      "                         the other hosts.\n"
      "  --fullscreen[=yes|no]  window: start in full screen (ignored by other hosts)\n"
      "  --kiosk[=yes|no]       kiosk mode: the window full screen, the host keys off\n"
      "                         (no full-screen toggle, screenshot or speed change),\n"
      "                         a window manager's close request ignored, the pointer\n"
      "                         hidden when the machine has no mouse; the launcher's\n"
      "                         start screen comes back after Esc (Ctrl+Home, then\n"
      "                         Esc ends it)\n"
      "  Window keys (not in kiosk mode): Alt+Enter or F11 full screen, F12 a\n"
      "                         screenshot (4:3, indexed PNG, at least 1280 x 960),\n"
      "                         Shift+F12 starts or stops a clip (animated GIF), both\n"
      "                         into the pictures folder; Ctrl+F12 faster, Ctrl+F11\n"
      "                         slower\n"
      "  --export FILE.csv      the demonstration's numbers for a spreadsheet, one line\n"
      "                         a step under a header line (zantrell: the pendulum's\n"
      "                         time, angle, velocity, drive phase and parameters;\n"
      "                         mirbolt: its series); a new block, after an empty line,\n"
      "                         when the parameters change or the run restarts\n"
      "  --record FILE.gif      a clip of the screen as the window shows it (4:3, 640 x\n"
      "                         480 or, for a Hercules card, 960 x 720), a frame each\n"
      "                         time the screen changed, with its true delay; no sound.\n"
      "                         Window or headless (the same run gives the same bytes)\n"
      "\n"
      "Headless runs (virtual clock, no screen, no sound):\n"
      "  --events FILE          timed input: lines \"SECONDS VERB ARGS\", verbs key NAME,\n"
      "                         text STRING, mouse X Y, press|release|click left|right,\n"
      "                         snapshot NAME, quit; \"#\" starts a comment\n"
      "  --snapshots DIR        where snapshot files go (default: the current folder)\n"
      "  --until SECONDS        stop after this much virtual time, exit code 124\n"
      "                         (a headless run needs it or an event file with a\n"
      "                         quit event, so that it cannot run for ever)\n"
      "  --tones FILE           log every note: \"SECONDS HZ TICKS\" per line\n"
      "\n"
      "  --help                 this text\n"
      "  --version              the program's name and version, and the package's\n"
      "\n"
      "Settings files: brakemoor.conf in $XDG_CONFIG_HOME, else in ~/.config, read at\n"
      "every start over the site's brakemoor.conf in $XDG_CONFIG_DIRS (/etc/xdg); or\n"
      "only the file named by BRAKEMOOR_CONFIG (\"none\": no settings file).\n"
      "One \"key = value\" a line, \"#\" starts a comment; keys display (window|terminal),\n"
      "scale (N|fit), fullscreen (yes|no), speed (N|max), machine (K=V,... as\n"
      "--machine), kiosk (yes|no) and export (FILE.csv, as --export). Options on the\n"
      "command line take precedence. A bad line stops the program with a message\n"
      "naming the file and line (exit code 2), as does a file that is not a regular\n"
      "file or is larger than 64 kB (event files: 8 MB). A headless run reads only a\n"
      "file named by BRAKEMOOR_CONFIG.\n"
      "  --setting KEY          print the setting KEY (display, scale, fullscreen,\n"
      "                         speed or kiosk) as this command line and the settings\n"
      "                         files give it, one line for each --setting; runs\n"
      "                         nothing. display is headless for a headless run, empty\n"
      "                         when the host is chosen; scale empty when chosen.\n"
      "\n"
      "Exit code: the program's own; 124 when --until ended the run; 2 for a bad\n"
      "command line, settings file or event file, or when no host can show the\n"
      "program; 70 for an internal error, a lost display (the X server ended or\n"
      "refused the window) or an output file (--tones, a snapshot, --export,\n"
      "--record, the text of --help or --version) that could not be written; 129,\n"
      "as SIGHUP, when the terminal hung up.\n";
  return text;
}

}  // namespace pc::host
