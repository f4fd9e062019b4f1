// SPDX-License-Identifier: MIT
#pragma once
// The event list of a headless run: the event file's lines (what --events reads, and the
// page's replays), and the rule for snapshot names it uses.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace pc {
class Pc;
}

namespace pc::headless {

// One timed input of a headless run. Event files give all kinds but `call`, which tests
// install through HeadlessHost::at.
struct Event {
  enum class Kind { key, text, mouse, press, release, click, snapshot, quit, call };
  double seconds = 0;  // host seconds since the start of the run
  Kind kind = Kind::key;
  KeyCode key{};     // key
  std::string text;  // text: the characters (code page 437); snapshot: the name
  int x = 0, y = 0;  // mouse: driver coordinates
  int button = 0;    // press, release, click: 0 left, 1 right
  std::function<void(Pc&)> call;
  int line = 0;  // line of the event file, 0 when not from a file
};

// A malformed event file; what() is "FILE:LINE: reason".
class EventError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads an event file: one event a line, "SECONDS VERB ARGS", seconds never decreasing; a
// "#" at the start of a line or after a blank starts a comment (except as the key of
// "key #"); blank lines are ignored. Verbs: key NAME (pc::keyFromName), text STRING (the rest
// of the line without its outer blanks, UTF-8, each character typed as a key; a leading or
// trailing blank is typed with "key Space"), mouse X Y, press|release|click left|right,
// snapshot NAME (letters, digits, "_", "-" and "."; not starting with "."; at most 250 of
// them, so that NAME.json is a file name the file system can hold), quit.
// `name` is the file name used in messages. Throws EventError for the first malformed line.
std::vector<Event> parseEvents(std::istream& in, const std::string& name);
// The same for a file on disk: a regular file of at most kEventFileLimit bytes (opened without
// blocking); throws EventError, naming the file, when it cannot be read or is refused.
inline constexpr std::size_t kEventFileLimit = 8u << 20;
std::vector<Event> readEventFile(const std::filesystem::path& path);

// The longest snapshot name: NAME.json must fit the 255 bytes of a file name.
inline constexpr std::size_t kMaxSnapshotName = 250;
// Whether `name` may name a snapshot: letters, digits, "_", "-", "."; not empty, not starting
// with "." (so a snapshot never lands outside its folder), at most kMaxSnapshotName bytes.
bool validSnapshotName(const std::string& name);

// The shortest text that reads back as the same double ("800", "4.55"), for event-file
// messages and the tones log.
std::string compactNumber(double v);

}  // namespace pc::headless
