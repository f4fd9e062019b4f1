// SPDX-License-Identifier: MIT
#include "platform/host/headless/events.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "platform/cp437.h"
#include "platform/file_text.h"

namespace pc::headless {

namespace {

// Reads a timed script into a list of events. readEventFile loads the text, parseEvents walks its
// lines and checks that the times do not go back, and parseLine turns one line into an Event. The
// small helpers cut words off the front of string_views, which point into the line being read, so
// that line must stay unchanged while they are in use. parseLine reports a problem by throwing a
// plain std::string, which parseEvents catches and rethrows as an EventError with the file name
// and line number in front.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Cuts a comment: "#" at the start or after a blank.
std::string_view stripComment(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A "#" inside a word is kept: "a#b #c" gives "a#b".
    if (s[i] == '#' && (i == 0 || isBlank(s[i - 1]))) return trim(s.substr(0, i));
  }
  return trim(s);
}

// Splits off the first blank-separated word of `s` (which starts with no blank).
std::string_view firstWord(std::string_view& s) {
  std::size_t end = 0;
  while (end < s.size() && !isBlank(s[end])) ++end;
  std::string_view word = s.substr(0, end);
  // "10 20" returns "10" and leaves "20". Trimming the remainder keeps the rule that the next call
  // starts on no blank.
  s = trim(s.substr(end));
  return word;
}

// Expects `s` already trimmed; a leading blank would yield an empty first word.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  while (!s.empty()) out.push_back(firstWord(s));
  return out;
}

std::optional<double> parseSeconds(std::string_view s) {
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first character it cannot use, so the end pointer is compared to
  // refuse "5s". It also accepts "inf" and "nan", which the isfinite test turns away.
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v) || v < 0) {
    return std::nullopt;
  }
  return v;
}

std::optional<int> parseInt(std::string_view s) {
  int v = 0;
  // from_chars reads a minus sign but not a plus, so "+5" needs its sign removed first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::optional<int> parseButton(std::string_view s) {
  if (s == "left") return 0;
  if (s == "right") return 1;
  return std::nullopt;
}

// A piece of a line for a message: control characters and bytes beyond ASCII as \xNN, so a
// binary file still gives a readable one-line message.
std::string quoted(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    // char may be signed; without the cast a byte such as 0x80 would be negative and miss the u >=
    // 127 test. An escape byte, 27, comes out as \x1B.
    auto u = static_cast<unsigned char>(c);
    if (u < 32 || u >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "'";
}

// One event line (already known not to be blank or a comment). Throws std::string reason.
Event parseLine(std::string_view line) {
  Event ev;
  std::string_view rest = trim(line);
  std::string_view secondsWord = firstWord(rest);
  auto seconds = parseSeconds(secondsWord);
  if (!seconds) throw "bad time " + quoted(secondsWord) + " (seconds, 0 or more)";
  ev.seconds = *seconds;
  // The explicit std::string matters: a bare literal would be thrown as const char*, and the
  // handler in parseEvents would not catch it. A "#" here follows a blank, so it starts a comment
  // and leaves the line without a verb.
  if (rest.empty() || rest.front() == '#') throw std::string("missing verb after the time");
  std::string_view verb = firstWord(rest);

  if (verb == "key") {
    std::string_view name;
    std::string_view after;
    // A "#" standing alone is the key itself, and only a later one starts a comment: "key # #
    // note" names the key "#". In "key #note" the "#" has no blank after it, so the other branch
    // cuts it as a comment and the name is missing.
    if (!rest.empty() && rest.front() == '#' && (rest.size() == 1 || isBlank(rest[1]))) {
      name = rest.substr(0, 1);
      after = stripComment(rest.substr(1));
    } else {
      rest = stripComment(rest);
      name = firstWord(rest);
      after = rest;
    }
    if (name.empty()) throw std::string("key: missing key name");
    if (!after.empty()) throw "key: unexpected " + quoted(after) + " after the key name";
    auto k = keyFromName(name);
    if (!k) throw "key: unknown key name " + quoted(name);
    ev.kind = Event::Kind::key;
    ev.key = *k;
    return ev;
  }

  std::string_view args = stripComment(rest);
  std::vector<std::string_view> a = words(args);
  // Has to run before a[0] or a[1] is read, since it is what guarantees that those words exist.
  auto expect = [&](std::size_t n, const char* form) {
    if (a.size() != n) throw std::string(verb) + ": expected \"" + form + "\"";
  };

  if (verb == "text") {
    if (args.empty()) throw std::string("text: missing string");
    ev.kind = Event::Kind::text;
    // Takes args rather than the split words, so blanks inside the string survive: "a  b" keeps
    // both of its blanks.
    ev.text = utf8ToCp437(args);
  } else if (verb == "mouse") {
    expect(2, "mouse X Y");
    auto x = parseInt(a[0]);
    auto y = parseInt(a[1]);
    // Only the number format is checked, including overflow of int; negative coordinates go
    // through.
    if (!x || !y) throw "mouse: bad coordinates " + quoted(args);
    ev.kind = Event::Kind::mouse;
    ev.x = *x;
    ev.y = *y;
  } else if (verb == "press" || verb == "release" || verb == "click") {
    expect(1, "VERB left|right");
    auto b = parseButton(a[0]);
    if (!b) throw std::string(verb) + ": unknown button " + quoted(a[0]) + " (left or right)";
    ev.kind = verb == "press"     ? Event::Kind::press
              : verb == "release" ? Event::Kind::release
                                  : Event::Kind::click;
    ev.button = *b;
  } else if (verb == "snapshot") {
    expect(1, "snapshot NAME");
    if (!validSnapshotName(std::string(a[0]))) {
      throw "snapshot: bad name " + quoted(a[0]) +
          " (letters, digits, _ - and ., not starting with ., at most " +
          std::to_string(kMaxSnapshotName) + " of them)";
    }
    ev.kind = Event::Kind::snapshot;
    ev.text = std::string(a[0]);
  } else if (verb == "quit") {
    expect(0, "quit");
    ev.kind = Event::Kind::quit;
  } else {
    throw "unknown verb " + quoted(verb);
  }
  return ev;
}

}  // namespace

std::string compactNumber(double v) {
  char buffer[64];
  // Without a format argument to_chars picks the shorter of fixed and scientific notation, so 800
  // gives "800" but 100000 gives "1e+05".
  auto [p, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  if (ec != std::errc()) return "0";
  return std::string(buffer, p);
}

std::vector<Event> parseEvents(std::istream& in, const std::string& name) {
  std::vector<Event> events;
  std::string line;
  int number = 0;
  double previous = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so the number in a message is the real
    // line of the file.
    ++number;
    std::string_view content = trim(line);
    if (content.empty() || content.front() == '#') continue;
    Event ev;
    try {
      ev = parseLine(content);
    } catch (const std::string& reason) {
      throw EventError(name + ":" + std::to_string(number) + ": " + reason);
    }
    // Equal times are allowed, and such events stay in file order. The first event cannot fail
    // here, because previous starts at 0 and parseSeconds refuses negative times.
    if (ev.seconds < previous) {
      throw EventError(name + ":" + std::to_string(number) + ": time " + compactNumber(ev.seconds) +
                       " is before the previous event's " + compactNumber(previous));
    }
    previous = ev.seconds;
    ev.line = number;
    events.push_back(std::move(ev));
  }
  // getline ends the loop both at the end of the file and on a read error; bad() tells the error
  // apart, so a partial list is not returned as complete.
  if (in.bad()) throw EventError(name + ": cannot read the event file");
  return events;
}

std::vector<Event> readEventFile(const std::filesystem::path& path) {
  std::string why;
  const std::optional<std::string> text = readFileText(path, kEventFileLimit, why);
  // `why` completes the sentence begun here.
  if (!text) throw EventError(path.string() + ": the event file " + why);
  std::istringstream in(*text);
  return parseEvents(in, path.string());
}

bool validSnapshotName(const std::string& name) {
  // The longest file made of it, NAME.json, must fit a file name of 255 bytes.
  if (name.empty() || name.front() == '.' || name.size() > kMaxSnapshotName) return false;
  // Spelled-out ranges keep the answer independent of the locale, and bytes beyond ASCII are
  // refused.
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  });
}

}  // namespace pc::headless
