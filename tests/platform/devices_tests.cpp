// SPDX-License-Identifier: MIT
// The devices on their own: the BIOS keyboard ring, key names and the keypad, the mouse
// driver's counters, the speaker queue, the machine profile and the calendar.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/clock.h"
#include "platform/host_port.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/mouse.h"
#include "platform/profile.h"
#include "platform/speaker.h"

namespace {

// Drives each device directly, with no machine running around it: keys, moves and buttons go in
// through pc::HostPort, and the results are read back through the device's own calls. Each test
// builds its own objects, so tests share no state, but order matters inside a test because reads
// such as pop, presses and motion consume what they return. The profile, key name and calendar
// tests call plain functions instead. The ring tests also inspect keyboard memory through this
// helper, which joins two peeked bytes, low byte first: 0x1E followed by 0 gives 0x001E.
int word(const pc::Keyboard& kb, int offset) { return kb.peek(offset) | kb.peek(offset + 1) << 8; }

// Head is the word at 0x1A, tail the word at 0x1C, and both start at 0x1E, the first slot. Equal
// pointers mean an empty ring, so one of the 16 slots has to stay free: a sixteenth key would
// bring the tail round to the head and make a full ring look empty.
TEST(KeyboardRing, HoldsFifteenKeysAndRefusesTheSixteenth) {
  pc::Keyboard kb;
  EXPECT_EQ(word(kb, 0x1A), 0x1E);
  EXPECT_EQ(word(kb, 0x1C), 0x1E);
  for (int i = 0; i < 15; ++i)
    EXPECT_TRUE(pc::HostPort::push(kb, pc::keyForChar(static_cast<char>('a' + i))));
  // A refused key must leave the ring untouched: the count stays 15 and the pops below still give
  // 'a' to 'o', without the 'z'.
  EXPECT_FALSE(pc::HostPort::push(kb, pc::keyForChar('z')));
  EXPECT_EQ(kb.waiting(), 15);
  // The backlog as a program computes it from the head and tail words.
  EXPECT_EQ(((word(kb, 0x1C) - word(kb, 0x1A)) % 32 + 32) % 32 / 2, 15);
  // Entries are words: scan << 8 | ascii, in the order typed.
  EXPECT_EQ(word(kb, 0x1E), 30 << 8 | 'a');
  for (int i = 0; i < 15; ++i) EXPECT_EQ(kb.pop()->ascii, 'a' + i);
  EXPECT_FALSE(kb.pop().has_value());
}

TEST(KeyboardRing, WrapsAroundTheEndOfTheBuffer) {
  pc::Keyboard kb;
  // Seven keys a round never fill the ring, so each push must succeed. Two rounds use 14 slots;
  // the third takes the last two and goes on in the first five, which puts the wrap in the middle
  // of a batch.
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 7; ++i)
      ASSERT_TRUE(pc::HostPort::push(kb, {static_cast<std::uint8_t>('0' + i), 0}));
    EXPECT_EQ(kb.waiting(), 7);
    for (int i = 0; i < 7; ++i) ASSERT_EQ(kb.pop()->ascii, '0' + i);
  }
  // 35 keys went through a 16-slot ring: the pointers wrapped and stay inside it.
  const int head = word(kb, 0x1A);
  EXPECT_GE(head, 0x1E);
  EXPECT_LT(head, 0x3E);
  EXPECT_EQ(head, word(kb, 0x1C));
  EXPECT_EQ(kb.waiting(), 0);
}

TEST(KeyboardRing, DiscardingByPointersAndNonsensePointers) {
  pc::Keyboard kb;
  for (int i = 0; i < 13; ++i) pc::HostPort::push(kb, pc::keyForChar('x'));
  // A program discards the backlog by setting the head to the tail.
  kb.poke(0x1A, kb.peek(0x1C));
  // The pointer is a word but poke writes a byte, so the high byte is copied as well.
  kb.poke(0x1B, kb.peek(0x1D));
  EXPECT_EQ(kb.waiting(), 0);
  EXPECT_FALSE(kb.pop().has_value());
  // Pointers outside the buffer empty the ring instead of reading beyond it.
  kb.poke(0x1A, 0xF1);
  EXPECT_EQ(kb.waiting(), 0);
  EXPECT_FALSE(kb.pop().has_value());
  // The ring must recover by itself: a push after the bad head is accepted, and the same key comes
  // out again.
  EXPECT_TRUE(pc::HostPort::push(kb, pc::keyForChar('q')));
  EXPECT_EQ(kb.pop()->ascii, 'q');
}

// Codes are {ascii, scan}. "A" and "a" share scan 30 and differ only in ascii, while keys without
// a character have ascii 0 and are told apart by scan.
TEST(Keys, NamesOfTheEventFile) {
  const std::pair<const char*, pc::KeyCode> cases[] = {
      {"A", {'A', 30}},       {"a", {'a', 30}},        {"7", {'7', 8}},     {"+", {'+', 13}},
      {"Enter", {13, 28}},    {"esc", {27, 1}},        {"Tab", {9, 15}},    {"Space", {32, 57}},
      {"Backspace", {8, 14}}, {"F1", {0, 59}},         {"F10", {0, 68}},    {"Up", {0, 72}},
      {"Down", {0, 80}},      {"Left", {0, 75}},       {"Right", {0, 77}},  {"Home", {0, 71}},
      {"End", {0, 79}},       {"PgUp", {0, 73}},       {"PgDn", {0, 81}},   {"Ins", {0, 82}},
      {"Del", {0, 83}},       {"Ctrl+Home", {0, 119}}, {"Ctrl+C", {3, 46}}, {"Ctrl+Break", {0, 0}},
      {"?", {'?', 53}},       {"\"", {'"', 40}}};
  for (const auto& [name, code] : cases) {
    const auto k = pc::keyFromName(name);
    // Fatal on purpose: the next check dereferences the optional, which must not be empty.
    ASSERT_TRUE(k.has_value()) << name;
    EXPECT_EQ(*k, code) << name;
  }
  // Near misses: no name, a function key past F10, a prefix with no key after it, a known name
  // with a letter too many, and a control character.
  for (const char* bad : {"", "F11", "Ctrl+", "Enterr", "\x01"})
    EXPECT_FALSE(pc::keyFromName(bad).has_value()) << bad;
  EXPECT_EQ(pc::keyText({'x', 45}), "x");
  // The length 2 is needed because the text starts with a NUL, at which a plain C string would
  // end; 'w' is character 119, the scan code.
  EXPECT_EQ(pc::keyText({0, 119}), std::string("\0w", 2));
}

// Num Lock changes only the ascii half of the code; the scan code is the same in both states.
TEST(Keys, KeypadFollowsNumLock) {
  using K = pc::KeypadKey;
  const std::tuple<K, pc::KeyCode, pc::KeyCode> cases[] = {
      {K::k7, {0, 71}, {'7', 71}}, {K::k8, {0, 72}, {'8', 72}}, {K::k9, {0, 73}, {'9', 73}},
      {K::k4, {0, 75}, {'4', 75}}, {K::k5, {0, 76}, {'5', 76}}, {K::k6, {0, 77}, {'6', 77}},
      {K::k1, {0, 79}, {'1', 79}}, {K::k2, {0, 80}, {'2', 80}}, {K::k3, {0, 81}, {'3', 81}},
      {K::k0, {0, 82}, {'0', 82}}, {K::dot, {0, 83}, {'.', 83}}};
  for (const auto& [k, off, on] : cases) {
    EXPECT_EQ(pc::keypadKey(k, false), off);
    EXPECT_EQ(pc::keypadKey(k, true), on);
  }
  pc::Keyboard kb;
  pc::HostPort::pushKeypad(kb, K::k8);
  // Bit 0x20 is Num Lock. It is set between the two pushes and both keys are popped afterwards, so
  // the first result shows that a key is translated when pushed, not when read.
  kb.setFlags(0x20);
  pc::HostPort::pushKeypad(kb, K::k8);
  EXPECT_EQ(*kb.pop(), (pc::KeyCode{0, 72}));
  EXPECT_EQ(*kb.pop(), (pc::KeyCode{'8', 72}));
}

TEST(MouseDriver, ResetAndAbsentDriver) {
  pc::Mouse m;
  // Starts at a nonzero value so that the 0 below proves reset wrote it even with no driver
  // installed.
  int buttons = 9;
  EXPECT_EQ(m.reset(&buttons), 0);
  EXPECT_EQ(buttons, 0);
  pc::HostPort::setInstalled(m, true);
  m.show();
  pc::HostPort::hostMove(m, 10, 10);
  // Reset has to undo the show and the move above: cursor hidden, position back at (320, 100),
  // motion counters cleared.
  EXPECT_EQ(m.reset(&buttons), -1);
  EXPECT_EQ(buttons, 2);
  EXPECT_FALSE(pc::HostPort::visible(m));
  EXPECT_EQ(m.position().x, 320);
  EXPECT_EQ(m.position().y, 100);
  EXPECT_EQ(m.motion().dx, 0);
  // The cursor flag counts: two hides need two shows.
  m.hide();
  m.show();
  EXPECT_FALSE(pc::HostPort::visible(m));
  m.show();
  EXPECT_TRUE(pc::HostPort::visible(m));
  // A show while the cursor is already visible is not saved up, so the single hide after it is
  // enough to hide the cursor.
  m.show();
  m.hide();
  EXPECT_FALSE(pc::HostPort::visible(m));
}

TEST(MouseDriver, PressCountsPerButtonSinceTheLastCall) {
  pc::Mouse m;
  pc::HostPort::setInstalled(m, true);
  m.reset();
  pc::HostPort::hostMove(m, 100, 50);
  pc::HostPort::hostButton(m, 0, true);
  pc::HostPort::hostButton(m, 0, false);
  pc::HostPort::hostMove(m, 200, 60);
  pc::HostPort::hostButton(m, 0, true);
  pc::HostPort::hostButton(m, 0, true);  // still held: not a new press
  pc::HostPort::hostButton(m, 1, true);
  // Reports the position of the latest press, (200, 60), not of the first at (100, 50). The button
  // state is a bit mask: left 1 and right 2 are both held, giving 3.
  const auto left = m.presses(0);
  EXPECT_EQ(left.count, 2);
  EXPECT_EQ(left.x, 200);
  EXPECT_EQ(left.y, 60);
  EXPECT_EQ(left.buttons, 3);
  EXPECT_EQ(m.presses(0).count, 0);  // cleared by the call for that button only
  EXPECT_EQ(m.presses(1).count, 1);
  EXPECT_EQ(m.presses(2).count, 0);
}

TEST(MouseDriver, MotionCountersInMickeys) {
  pc::Mouse m;
  pc::HostPort::setInstalled(m, true);
  m.reset();  // at (320, 100)
  pc::HostPort::hostMove(m, 328, 108);
  // Counters add signed steps: across 8 + 8 = 16, down 8 and back up 8, which cancel to 0.
  pc::HostPort::hostMove(m, 336, 100);
  auto mm = m.motion();
  EXPECT_EQ(mm.dx, 16);  // 8 mickeys per 8 pixels across
  EXPECT_EQ(mm.dy, 0);
  pc::HostPort::hostMove(m, 336, 116);
  mm = m.motion();
  EXPECT_EQ(mm.dy, 32);  // 16 per 8 pixels down
  EXPECT_EQ(m.motion().dy, 0);
  // Clipped to the range: moving past the edge counts only up to it.
  pc::HostPort::hostMove(m, 2000, 116);
  EXPECT_EQ(m.position().x, 639);
  EXPECT_EQ(m.motion().dx, 639 - 336);
  // Narrowing the range pulls the pointer in at once, from 639 to 319, without waiting for a move.
  pc::HostPort::setRange(m, 319, 199);
  EXPECT_EQ(m.position().x, 319);
  m.setPosition(-5, 500);
  EXPECT_EQ(m.position().x, 0);
  EXPECT_EQ(m.position().y, 199);
}

// Lengths are in ticks, times in seconds. Both notes are queued at 1.0, so the second starts where
// the first ends. A note counts until its end has passed, and nextEnd is negative when none is
// left.
TEST(SpeakerQueue, NotesFollowEachOtherAndExpire) {
  pc::Speaker s;
  const pc::Note a = s.queue(1.0, 1000, 0.3);
  const pc::Note b = s.queue(1.0, 750, 0.3);
  EXPECT_DOUBLE_EQ(a.startSeconds, 1.0);
  EXPECT_DOUBLE_EQ(b.startSeconds, 1.0 + 0.3 * pc::kTickSeconds);
  EXPECT_EQ(s.length(1.0), 2);
  EXPECT_DOUBLE_EQ(s.nextEnd(1.0), 1.0 + 0.3 * pc::kTickSeconds);
  // The extra nanosecond puts the time clearly past the first note's end, so rounding cannot
  // decide the count.
  EXPECT_EQ(s.length(1.0 + 0.3 * pc::kTickSeconds + 1e-9), 1);
  EXPECT_EQ(s.length(2.0), 0);
  EXPECT_LT(s.nextEnd(2.0), 0);
  // After a gap a note starts now, not after the old ones.
  EXPECT_DOUBLE_EQ(s.queue(5.0, 440, 18.2).startSeconds, 5.0);
  // 18.2 ticks last about a second, so at 5.1 the note would still be sounding; only silence can
  // have emptied the queue.
  s.silence(5.1);
  EXPECT_EQ(s.length(5.1), 0);
}

TEST(MachineProfile, ParsesEveryKey) {
  const pc::Profile p = pc::parseProfile(
      "adapter=ega,display=mono,dos=3.3,memory=512,coprocessor=no,mouse=no,printer=out.prn,numlock="
      "on");
  EXPECT_EQ(p.adapter, pc::Adapter::ega);
  EXPECT_FALSE(p.colourDisplay);
  EXPECT_EQ(p.dosMajor, 3);
  // A single digit after the point counts as tens, so 3.3 is minor 30, while 6.22 below is minor
  // 22.
  EXPECT_EQ(p.dosMinor, 30);
  EXPECT_EQ(p.memoryKB, 512);
  EXPECT_FALSE(p.coprocessor);
  EXPECT_FALSE(p.mouse);
  EXPECT_EQ(p.printer, "out.prn");
  EXPECT_TRUE(p.numLockAtStart);
  EXPECT_EQ(pc::parseProfile("dos=6.22").dosMinor, 22);
  // A later key overrides an earlier one, and "none" is stored as an empty printer name.
  EXPECT_EQ(pc::parseProfile("printer=lpr,printer=none").printer, "");
  EXPECT_EQ(pc::parseProfile("").adapter, pc::Adapter::vga);
  // A monochrome card means a monochrome display.
  EXPECT_FALSE(pc::parseProfile("adapter=hercules").colourDisplay);
  EXPECT_EQ(pc::adapterName(pc::Adapter::mcga), "mcga");
}

// Each pair is a bad profile and the piece its message must contain: the value if that is wrong,
// the key if it is unknown or has no value. In the mda case both values are valid alone and only
// the combination is refused.
TEST(MachineProfile, ErrorsNameTheKeyOrValue) {
  const std::pair<const char*, const char*> cases[] = {
      {"adapter=xga", "xga"},  {"colour=yes", "colour"},
      {"dos=six", "six"},      {"dos=3.333", "3.333"},
      {"memory=-1", "-1"},     {"mouse=maybe", "maybe"},
      {"adapter", "adapter"},  {"adapter=mda,display=colour", "colour"},
      {"numlock=", "numlock"}, {"printer=", "printer"}};
  for (const auto& [profileText, named] : cases) {
    try {
      pc::parseProfile(profileText);
      // Reached only if nothing was thrown.
      ADD_FAILURE() << profileText << " was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
  }
}

TEST(Calendar, DaysTicksAndTexts) {
  EXPECT_EQ(pc::nextDay({12, 31, 1993}), (pc::Date{1, 1, 1994}));
  EXPECT_EQ(pc::nextDay({2, 28, 1996}), (pc::Date{2, 29, 1996}));
  // 2000 is divisible by 400 and so a leap year; 2100, divisible by 100 only, is not.
  EXPECT_EQ(pc::nextDay({2, 28, 1900 + 100}), (pc::Date{2, 29, 2000}));
  EXPECT_EQ(pc::nextDay({2, 28, 2100}), (pc::Date{3, 1, 2100}));
  EXPECT_EQ(pc::dateText({1, 4, 1993}), "01-04-1993");
  EXPECT_EQ(pc::parseDate("02-29-1996"), (pc::Date{2, 29, 1996}));
  // Refused in turn: a day the month lacks, a month 13, missing leading zeros, a year too early,
  // and letters.
  for (const char* bad : {"02-30-1996", "13-01-1993", "1-4-1993", "01-04-1979", "aa-bb-cccc"})
    EXPECT_THROW(pc::parseDate(bad), std::invalid_argument) << bad;
  EXPECT_DOUBLE_EQ(pc::parseTimeOfDay("23:59:59.5"), 86399.5);
  EXPECT_DOUBLE_EQ(pc::parseTimeOfDay("09:00:00"), 32400);
  for (const char* bad : {"24:00:00", "9:00:00", "09:60:00", "09:00:00.", "09:00:00x"})
    EXPECT_THROW(pc::parseTimeOfDay(bad), std::invalid_argument) << bad;
  EXPECT_EQ(pc::ticksOf(0), 0u);
  EXPECT_EQ(pc::ticksOf(1.0), 18u);  // 18.2 a second, floored
  // The last instant of the day must stay on the last tick and not reach kTicksPerDay; times below
  // zero are held at tick 0.
  EXPECT_EQ(pc::ticksOf(86399.999999), pc::kTicksPerDay - 1);
  EXPECT_EQ(pc::ticksOf(-3), 0u);
  // Flooring to a whole tick can lose up to about 0.055 s, hence a time slightly past nine: the
  // tick must still read as 09:00:00, not a second earlier.
  EXPECT_EQ(pc::timeText(pc::ticksOf(32400.05)), "09:00:00");
  EXPECT_EQ(pc::timeText(pc::kTicksPerDay - 1), "23:59:59");
}

}  // namespace
