// SPDX-License-Identifier: MIT
// The idle rule and the wake-up points on the headless host: a program that paces itself by
// the speaker queue advances note by note, a paced demonstration pass by pass, and both
// still sleep (the clock jumps) instead of stepping through every wait poll by poll.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/host/headless/headless_host.h"
#include "platform/pc.h"

namespace {

struct NoteCase {
  double ticks;  // duration of each note
};

class IdleNotes : public ::testing::TestWithParam<NoteCase> {};

// As mirbolt's graph with sound on: one short note, then wait for the queue to empty.
TEST_P(IdleNotes, QueueingANoteWheneverTheQueueIsEmptyPlaysNoteAfterNote) {
  const double ticks = GetParam().ticks;
  pc::headless::HeadlessHost host;
  pc::PcOptions options;
  options.passesPerSecond = 0;
  pc::Pc pc(host, options);
  long polls = 0;
  while (host.now() < 10) {
    ++polls;
    if (pc.soundQueueLength() == 0) pc.sound(440, ticks);
  }
  const double duration = ticks * pc::kTickSeconds;
  const double expected = 10 / duration;
  const auto notes = static_cast<double>(host.notes().size());
  EXPECT_GE(notes, 0.95 * expected) << ticks;
  EXPECT_LE(notes, expected + 1) << ticks;
  // Each note end and each clock tick ends a sleep: a handful of polls for each, not one per
  // poll step of the note's length.
  EXPECT_LT(static_cast<double>(polls), 8 * (std::ceil(ticks) + 1) * notes) << ticks;
  // Notes follow one another without gaps beyond the few polls before a sleep.
  const auto& n = host.notes();
  for (std::size_t i = 1; i < n.size(); ++i)
    ASSERT_LT(n[i].startSeconds - (n[i - 1].startSeconds + duration), 0.001) << i;
}

INSTANTIATE_TEST_SUITE_P(Durations, IdleNotes,
                         ::testing::Values(NoteCase{0.1}, NoteCase{0.5}, NoteCase{1}, NoteCase{3}));

// A paced pass with enough poll points that find nothing for the idle rule to let the host
// sleep in the middle of the pass still keeps its slots: the sleep ends at the next slot,
// not at the next clock tick, three slots later.
TEST(IdlePacing, ASleepInsideAPacedPassEndsAtTheNextSlot) {
  pc::headless::HeadlessHost host;
  pc::PcOptions options;
  options.passesPerSecond = 60;
  pc::Pc pc(host, options);
  int passes = 0;
  while (host.now() < 10) {
    for (int i = 0; i < 6; ++i) pc.keysWaiting();
    pc.pacer().pass();
    ++passes;
  }
  EXPECT_GE(passes, 590);
  EXPECT_LE(passes, 601);
}

// The note end is news: a program that only watches the queue sees it empty at the note's
// end, even when the end falls between two clock ticks.
TEST(IdleNotes, TheQueueEmptiesAtTheNoteEndBetweenTicks) {
  pc::headless::HeadlessHost host;
  pc::Pc pc(host, pc::PcOptions{});
  pc.sound(440, 0.25);
  const double end = host.notes().at(0).startSeconds + 0.25 * pc::kTickSeconds;
  while (pc.soundQueueLength() > 0) {
  }
  EXPECT_GE(host.now(), end);
  EXPECT_LT(host.now(), end + 0.001);
}

}  // namespace
