// SPDX-License-Identifier: MIT
#pragma once
// The headless host: no screen and no sound, a virtual clock, timed input from an event list,
// snapshots of the screen, and a log of the notes played. Runs are fast (the clock jumps
// while the program only waits) and deterministic (the same inputs give byte-identical
// snapshots).
//
// The clock counts host seconds since the start of the run (0 at start; the Pc adds the
// time of day given with --time). It moves only when the program polls (by a small fixed
// step) or waits (a jump to the end of the wait, the next event or the --until limit).
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/host/headless/events.h"
#include "platform/host/pictures/gif_clip.h"
#include "platform/video.h"

namespace pc::headless {

struct HeadlessOptions {
  std::vector<Event> events;  // in time order
  std::filesystem::path snapshotDirectory = ".";
  std::optional<double> untilSeconds;  // --until: end the run with exit code 124
  std::filesystem::path tonesFile;     // --tones: empty = no log
  std::filesystem::path recordFile;    // --record: a clip of the run (GifClip); empty = none
  double pollStepSeconds = 20e-6;      // the clock step of a poll that finds nothing
};

class HeadlessHost : public Host {
 public:
  // Opens the tones file and the clip when they are given; throws std::runtime_error when it
  // cannot.
  explicit HeadlessHost(HeadlessOptions options = {});
  ~HeadlessHost() override;

  double now() override { return clock_; }
  // Advances the clock by the poll step and applies every event that is due, in order.
  // Throws Halt{0} at a quit event, Halt{124} when the --until limit is reached, and
  // Halt{70} when a snapshot cannot be written (failure() then says why).
  void poll(Pc& pc) override;
  // Jumps the clock to the earliest of `untilSeconds`, the next event and the --until limit
  // (never backwards; by one poll step when all of them are already due), then applies the
  // due events as poll does.
  void idle(Pc& pc, double untilSeconds) override;
  void noteQueued(const Note& note) override;
  // Notes that had not started when the speaker was silenced were never heard: they leave
  // the log (a note cut short keeps its line).
  void speakerSilenced(double atSeconds) override;

  // Test hook: runs `callback` when the clock reaches `seconds`, as an event (after the
  // events already due at the same time). The callback may read the screen, push keys or
  // call the Pc's poll points.
  void at(double seconds, std::function<void(Pc&)> callback);
  void addEvent(Event event);

  // Writes the tones log out and ends the clip at the clock's time (also done by the
  // destructor). Throws std::runtime_error when either cannot be written.
  void finish();

  // Why the run ended with Halt{70}, or "".
  const std::string& failure() const { return failure_; }
  // The notes played so far (the --tones log, also without a file).
  const std::vector<Note>& notes() const { return notes_; }
  const HeadlessOptions& options() const { return options_; }

 private:
  void applyDue(Pc& pc);
  void apply(Pc& pc, const Event& event);
  void checkLimit();
  // The clip's look at the screen at a poll point (before a jump of the clock to
  // `untilSeconds`, when given).
  void record(Pc& pc, double untilSeconds = 0);

  HeadlessOptions options_;
  std::vector<Event> events_;  // in time order; events_[next_] is the next one to apply
  std::size_t next_ = 0;
  double clock_ = 0;
  std::vector<Note> notes_;
  std::ofstream tones_;
  std::size_t tonesWritten_ = 0;
  std::unique_ptr<host::GifClip> clip_;
  Video::Changes changes_;
  std::string failure_;
};

// One line of the tones log: "SECONDS HZ TICKS" (seconds with 4 decimals, the others in the
// shortest form that reads back exactly), without the line end.
std::string toneLine(const Note& note);

}  // namespace pc::headless
