// SPDX-License-Identifier: MIT
#include "platform/host/headless/headless_host.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/host/headless/snapshot.h"
#include "platform/host_port.h"
#include "platform/pc.h"
#include "platform/speaker.h"

namespace pc::headless {

// Runs a program against a time-ordered list of events, on a clock that moves as the program polls
// or idles. poll adds one small step, while idle jumps to the next moment that matters; both then
// call applyDue, which applies the events now due. A run ends by a thrown Halt: 0 for quit, 124 at
// the time limit, 70 when a snapshot or the recording fails. next_ divides events_ into done and
// pending, and tonesWritten_ does the same for the notes that finish writes to the tones log.
std::string toneLine(const Note& note) {
  char seconds[64];
  std::snprintf(seconds, sizeof seconds, "%.4f", note.startSeconds);
  return std::string(seconds) + " " + compactNumber(note.frequencyHz) + " " +
         compactNumber(note.ticks);
}

HeadlessHost::HeadlessHost(HeadlessOptions options) : options_(std::move(options)) {
  events_ = std::move(options_.events);
  options_.events.clear();
  // A stable sort keeps events of the same time in their given order, such as a press and its
  // release.
  std::stable_sort(events_.begin(), events_.end(),
                   [](const Event& a, const Event& b) { return a.seconds < b.seconds; });
  // Written as a negation so that NaN is replaced too. With a step of 0 a polling program would
  // never see time pass.
  if (!(options_.pollStepSeconds > 0)) options_.pollStepSeconds = 20e-6;
  if (!options_.tonesFile.empty()) {
    tones_.open(options_.tonesFile, std::ios::binary | std::ios::trunc);
    if (!tones_)
      throw std::runtime_error("cannot write the tones log " + options_.tonesFile.string());
  }
  if (!options_.recordFile.empty())
    clip_ = std::make_unique<host::GifClip>(options_.recordFile, clock_);
}

HeadlessHost::~HeadlessHost() {
  try {
    finish();
  } catch (...) {
    // A destructor reports nothing; runs that care call finish() themselves.
  }
}

void HeadlessHost::finish() {
  if (clip_ && !clip_->finished() && !clip_->finish(clock_))
    throw std::runtime_error(clip_->failure());
  if (!tones_.is_open()) return;
  // The counter outlives the call, so a second finish(), as from the destructor, writes no line
  // twice.
  for (; tonesWritten_ < notes_.size(); ++tonesWritten_) {
    tones_ << toneLine(notes_[tonesWritten_]) << '\n';
  }
  tones_.flush();
  if (!tones_)
    throw std::runtime_error("cannot write the tones log " + options_.tonesFile.string());
}

void HeadlessHost::noteQueued(const Note& note) { notes_.push_back(note); }

void HeadlessHost::speakerSilenced(double atSeconds) {
  // Only lines not yet written can go; finish() writes them all at the end of the run.
  auto keep = notes_.begin() + static_cast<std::ptrdiff_t>(tonesWritten_);
  notes_.erase(std::remove_if(keep, notes_.end(),
                              [&](const Note& n) { return n.startSeconds >= atSeconds; }),
               notes_.end());
}

void HeadlessHost::at(double seconds, std::function<void(Pc&)> callback) {
  Event ev;
  ev.seconds = seconds;
  ev.kind = Event::Kind::call;
  ev.call = std::move(callback);
  addEvent(std::move(ev));
}

void HeadlessHost::addEvent(Event event) {
  auto from = events_.begin() + static_cast<std::ptrdiff_t>(next_);
  // The search starts at next_, so an event with a past time becomes the next one due. Among equal
  // times the new event goes last.
  auto pos = std::upper_bound(from, events_.end(), event.seconds,
                              [](double s, const Event& e) { return s < e.seconds; });
  events_.insert(pos, std::move(event));
}

void HeadlessHost::poll(Pc& pc) {
  clock_ += options_.pollStepSeconds;
  if (clip_) record(pc);
  applyDue(pc);
}

void HeadlessHost::record(Pc& pc, double untilSeconds) {
  HostPort::takeChanges(pc.video(), changes_);
  if (changes_.any()) clip_->changed(clock_);
  clip_->offer(pc.video(), clock_, untilSeconds);
  if (!clip_->failure().empty()) {
    failure_ = clip_->failure();
    throw Halt{70};
  }
}

void HeadlessHost::idle(Pc& pc, double untilSeconds) {
  double target = untilSeconds;
  if (next_ < events_.size()) target = std::min(target, events_[next_].seconds);
  // With the clock at 1, a wait until 5, an event at 2.5 and a limit of 2, the target is 2 and
  // applyDue then ends the run.
  if (options_.untilSeconds) target = std::min(target, *options_.untilSeconds);
  // Never backwards, and always forwards a little, so a wait that is already over (or an
  // event that is due) cannot stall the run.
  if (!(target > clock_)) target = clock_ + options_.pollStepSeconds;
  // Comes before the clock moves, because record passes clock_ as the start of the wait and target
  // as its end.
  if (clip_) record(pc, target);
  clock_ = target;
  applyDue(pc);
}

void HeadlessHost::applyDue(Pc& pc) {
  // A poll step can overshoot the limit. Pulling the clock back keeps later events from being
  // applied, while those exactly at the limit still are.
  if (options_.untilSeconds && clock_ > *options_.untilSeconds) clock_ = *options_.untilSeconds;
  // The index moves before an event is applied, so a callback that polls again (and so comes
  // back here) goes on with the later events instead of repeating its own.
  while (next_ < events_.size() && events_[next_].seconds <= clock_) {
    // Moved into a local because a callback may call at(), and the insertion can reallocate
    // events_ and leave a reference dangling.
    Event ev = std::move(events_[next_]);
    ++next_;
    apply(pc, ev);
  }
  checkLimit();
}

void HeadlessHost::checkLimit() {
  if (options_.untilSeconds && clock_ >= *options_.untilSeconds) throw Halt{124};
}

void HeadlessHost::apply(Pc& pc, const Event& ev) {
  switch (ev.kind) {
    case Event::Kind::key:
      HostPort::push(pc.keyboard(), ev.key);  // lost when the ring is full, as on the PC
      break;
    case Event::Kind::text:
      // The characters are pushed in one go, with no time passing between them.
      for (char c : ev.text) HostPort::push(pc.keyboard(), keyForChar(c));
      break;
    case Event::Kind::mouse:
      HostPort::hostMove(pc.mouse(), ev.x, ev.y);
      break;
    case Event::Kind::press:
      HostPort::hostButton(pc.mouse(), ev.button, true);
      break;
    case Event::Kind::release:
      HostPort::hostButton(pc.mouse(), ev.button, false);
      break;
    case Event::Kind::click:
      HostPort::hostButton(pc.mouse(), ev.button, true);
      HostPort::hostButton(pc.mouse(), ev.button, false);
      break;
    case Event::Kind::snapshot:
      try {
        writeSnapshot(pc, options_.snapshotDirectory, ev.text);
      } catch (const std::exception& e) {
        // Halt is given only the exit code, so the reason is kept in failure_.
        failure_ = e.what();
        throw Halt{70};
      }
      break;
    case Event::Kind::quit:
      throw Halt{0};
    case Event::Kind::call:
      // Calling an empty std::function would throw.
      if (ev.call) ev.call(pc);
      break;
  }
}

}  // namespace pc::headless
