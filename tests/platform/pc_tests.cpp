// SPDX-License-Identifier: MIT
// The Pc glue on a fake host with a settable clock: BIOS and DOS answers per profile, the
// memory and port views, the clock across midnight, idle and the speaker (the
// pacer on its own: pacer_tests.cpp).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "platform/host_port.h"
#include "platform/pc.h"

namespace {

// A host whose clock moves only as the Pc polls (a small step) or idles (a jump), with
// actions scheduled at host times.
class FakeHost : public pc::Host {
 public:
  double t = 0;
  double pollStep = 1e-5;
  int polls = 0, idles = 0, suspends = 0, resumes = 0;
  std::vector<pc::Note> notes;
  std::multimap<double, std::function<void(pc::Pc&)>> actions;

  bool real = false;  // stands for a host on the wall clock (the Pc's rules for one)
  bool realClock() const override { return real; }
  double now() override { return t; }
  void poll(pc::Pc& pc) override {
    ++polls;
    t += pollStep;
    due(pc);
  }
  void idle(pc::Pc& pc, double until) override {
    ++idles;
    double target = until;
    if (!actions.empty()) target = std::min(target, actions.begin()->first);
    t = std::max(t, target);
    due(pc);
  }
  void noteQueued(const pc::Note& n) override { notes.push_back(n); }
  void suspend() override { ++suspends; }
  void resume() override { ++resumes; }

 private:
  void due(pc::Pc& pc) {
    while (!actions.empty() && actions.begin()->first <= t) {
      auto f = actions.begin()->second;
      actions.erase(actions.begin());
      f(pc);
    }
  }
};

pc::PcOptions optionsFor(const std::string& machine) {
  pc::PcOptions o;
  o.profile = pc::parseProfile(machine);
  o.currentDirectory = std::filesystem::temp_directory_path();
  return o;
}

struct BiosCase {
  const char* machine;
  int displayBits;  // bits 4-5 of the equipment word
  std::optional<int> dcc;
  int egaBh, egaBl;
  int startMode;
};

TEST(PcBios, AnswersFollowTheProfile) {
  const BiosCase cases[] = {
      {"adapter=vga", 2, 8, 0, 3, 3},
      {"adapter=vga,display=mono", 3, 7, 1, 3, 7},
      {"adapter=mcga", 2, 12, 0, 0x10, 3},
      {"adapter=mcga,display=mono", 3, 11, 0, 0x10, 7},
      {"adapter=ega", 2, 4, 0, 3, 3},
      {"adapter=ega,display=mono", 3, 5, 1, 3, 7},
      {"adapter=cga", 2, std::nullopt, 0, 0x10, 3},
      {"adapter=mda", 3, std::nullopt, 0, 0x10, 7},
      {"adapter=hercules", 3, std::nullopt, 0, 0x10, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    FakeHost host;
    pc::Pc pc(host, optionsFor(c.machine));
    const std::uint16_t eq = pc.equipmentWord();
    EXPECT_EQ((eq >> 4) & 3, c.displayBits);
    EXPECT_EQ(eq & 1, 1);
    EXPECT_EQ(pc.displayCombinationCode(), c.dcc);
    EXPECT_EQ(pc.egaInformation().bh, c.egaBh);
    EXPECT_EQ(pc.egaInformation().bl, c.egaBl);
    EXPECT_EQ(pc.videoModeQuery().mode, c.startMode);
    EXPECT_EQ(pc.videoModeQuery().columns, 80);
    // The BIOS data area holds the same equipment word at 0000:0410.
    EXPECT_EQ(pc.peekWord(0, 0x410), eq);
    EXPECT_EQ(pc.peek(0x40, 0x49), c.startMode);
  }
}

TEST(PcBios, OptionalPartsMouseVectorAndMemory) {
  FakeHost host;
  pc::Pc with(host, optionsFor("coprocessor=yes,printer=out.prn,mouse=yes,memory=639,dos=3.30"));
  EXPECT_EQ(with.equipmentWord() & 0x0002, 0x0002);
  EXPECT_EQ(with.equipmentWord() & 0xC000, 0x4000);
  EXPECT_EQ(with.memorySizeKB(), 639);
  EXPECT_EQ(with.peekWord(0x40, 0x13), 639);
  EXPECT_EQ(with.dosVersion().major, 3);
  EXPECT_EQ(with.dosVersion().minor, 30);
  pc::FarPointer v = with.interruptVector(0x33);
  EXPECT_GT(static_cast<std::int16_t>(v.segment), 0);  // found by the DOS 2 rule too
  EXPECT_NE(with.peek(v.segment, v.offset), 0xCF);
  EXPECT_EQ(with.mouseReset(), -1);
  // The vector table itself reads the same.
  EXPECT_EQ(with.peekWord(0, 0x33 * 4), v.offset);
  EXPECT_EQ(with.peekWord(0, 0x33 * 4 + 2), v.segment);

  pc::Pc without(host, optionsFor("coprocessor=no,mouse=no"));
  EXPECT_EQ(without.equipmentWord() & 0xC002, 0);
  v = without.interruptVector(0x33);
  EXPECT_EQ(v.segment, 0xF000);
  EXPECT_EQ(v.offset, 0xFF53);
  EXPECT_EQ(without.peek(v.segment, v.offset), 0xCF);  // an IRET
  EXPECT_EQ(without.mouseReset(), 0);
  EXPECT_EQ(without.interruptVector(0x10).segment, 0xF000);
}

TEST(PcBios, NumLockFlagAtStart) {
  FakeHost host;
  pc::Pc on(host, optionsFor("numlock=on"));
  EXPECT_EQ(on.peek(0x40, 0x17) & 0x20, 0x20);
  on.poke(0x40, 0x17, on.peek(0x40, 0x17) & ~0x20);
  EXPECT_FALSE(on.keyboard().numLock());
  pc::Pc off(host, optionsFor("numlock=off"));
  EXPECT_EQ(off.peek(0, 0x417) & 0x20, 0);
}

TEST(PcPorts, HerculesStatusBitToggles) {
  for (const char* machine : {"adapter=hercules", "adapter=mda", "adapter=vga"}) {
    FakeHost host;
    pc::Pc pc(host, optionsFor(machine));
    const int first = pc.inp(0x3BA) & 0x80;
    int changes = 0;
    for (int i = 0; i < 32768 && changes < 10; ++i)
      if ((pc.inp(0x3BA) & 0x80) != first) ++changes;
    EXPECT_EQ(changes >= 10, std::string(machine) == "adapter=hercules") << machine;
  }
}

TEST(PcPorts, DacRoundTripWithAutoIncrement) {
  FakeHost host;
  pc::Pc pc(host, optionsFor("adapter=vga"));
  // Read the whole table, darken it by one step, write it back, as the fade does.
  std::vector<std::uint8_t> table(768);
  pc.out(0x3C7, 0);
  for (auto& v : table) v = pc.inp(0x3C9);
  EXPECT_EQ(table[7 * 3 + 0], pc.video().dacEntry(7)[0]);
  EXPECT_EQ(table[63 * 3 + 2], 63);  // entry 63 is bright white at start
  pc.out(0x3C8, 0);
  for (auto v : table) pc.out(0x3C9, static_cast<std::uint8_t>(v > 0 ? v - 1 : 0));
  EXPECT_EQ(pc.video().dacEntry(63)[1], 62);
  EXPECT_EQ(pc.video().dacEntry(255)[2], table[255 * 3 + 2] > 0 ? table[255 * 3 + 2] - 1 : 0);
  // One entry from an index: three components, then the next index.
  pc.out(0x3C8, 5);
  for (int v : {10, 20, 30, 40, 50, 60}) pc.out(0x3C9, static_cast<std::uint8_t>(v));
  EXPECT_EQ(pc.video().dacEntry(5), (std::array<std::uint8_t, 3>{10, 20, 30}));
  EXPECT_EQ(pc.video().dacEntry(6), (std::array<std::uint8_t, 3>{40, 50, 60}));
  pc.out(0x3C7, 6);
  EXPECT_EQ(pc.inp(0x3C9), 40);
  EXPECT_EQ(pc.inp(0x3C9), 50);
  EXPECT_EQ(pc.inp(0x3C9), 60);
  EXPECT_EQ(pc.inp(0x3C9), pc.video().dacEntry(7)[0]);
  // An EGA has no DAC ports.
  pc::Pc ega(host, optionsFor("adapter=ega"));
  EXPECT_EQ(ega.inp(0x3C9), 0xFF);
}

TEST(PcClock, SleepAcrossMidnightAdvancesTheDate) {
  FakeHost host;
  pc::PcOptions o = optionsFor("");
  o.startSecondsOfDay = 23 * 3600 + 59 * 60 + 59;
  o.startDate = {12, 31, 1993};
  pc::Pc pc(host, o);
  EXPECT_EQ(pc.timeText(), "23:59:59");
  pc.sleepSeconds(2);
  EXPECT_GE(host.t, 2.0);
  EXPECT_LT(host.t, 2.01);
  EXPECT_EQ(pc.dateText(), "01-01-1994");
  EXPECT_EQ(pc.timeText(), "00:00:01");
  EXPECT_LT(pc.ticks(), 20u);
  EXPECT_LT(pc.timer(), 1.1);
}

TEST(PcClock, WaitTicksAcrossMidnightAndTheLiveTickCount) {
  FakeHost host;
  pc::PcOptions o = optionsFor("");
  o.startSecondsOfDay = 86400 - 2 * pc::kTickSeconds;
  pc::Pc pc(host, o);
  const std::uint32_t before = pc.ticks();
  EXPECT_GE(before, pc::kTicksPerDay - 3);
  pc.waitTicks(5);
  const std::uint32_t after = pc.ticks();
  EXPECT_EQ((after + pc::kTicksPerDay - before) % pc::kTicksPerDay, 5u);
  EXPECT_EQ(pc.peekWord(0x40, 0x6C), after & 0xFFFF);
  EXPECT_EQ(pc.dateText(), "01-05-1993");
}

TEST(PcIdle, PollingWithNothingHappeningLetsTheHostSleep) {
  FakeHost host;
  pc::Pc pc(host, optionsFor(""));
  host.actions.emplace(3.0,
                       [](pc::Pc& p) { pc::HostPort::push(p.keyboard(), pc::keyForChar('k')); });
  std::string k;
  int loops = 0;
  while ((k = pc.inkey()).empty()) ++loops;
  EXPECT_EQ(k, "k");
  EXPECT_GT(host.idles, 0);
  EXPECT_NEAR(host.t, 3.0, 1e-3);
  // Idle ends at the next tick at most: about 55 ticks in 3 s, a few polls each.
  EXPECT_LT(loops, 55 * 8);
  EXPECT_GT(loops, 50);
}

TEST(PcIdle, DrawingKeepsTheProgramAwake) {
  FakeHost host;
  pc::Pc pc(host, optionsFor(""));
  pc.video().setScreen(12);
  for (int i = 0; i < 200; ++i) {
    pc.video().pset(i % 640, 10, 4);
    pc.inkey();
  }
  EXPECT_EQ(host.idles, 0);
}

TEST(PcIdle, KeysAndBacklogThroughTheDataArea) {
  FakeHost host;
  pc::Pc pc(host, optionsFor(""));
  for (int i = 0; i < 14; ++i) pc::HostPort::push(pc.keyboard(), pc::keyForChar('x'));
  const int head = pc.peekWord(0x40, 0x1A), tail = pc.peekWord(0x40, 0x1C);
  EXPECT_EQ(((tail - head) % 32 + 32) % 32 / 2, 14);
  EXPECT_EQ(pc.keysWaiting(), 14);
  EXPECT_EQ(pc.inkey(), "x");
  EXPECT_EQ(pc.keysWaiting(), 13);
}

TEST(PcMouse, RangeFollowsTheScreenMode) {
  const std::tuple<const char*, int, int, int> cases[] = {{"adapter=vga", 12, 639, 479},
                                                          {"adapter=vga", 1, 639, 199},
                                                          {"adapter=vga", 9, 639, 349},
                                                          {"adapter=vga", 7, 639, 199},
                                                          {"adapter=hercules", 3, 719, 347}};
  for (const auto& [machine, mode, maxX, maxY] : cases) {
    FakeHost host;
    pc::Pc pc(host, optionsFor(machine));
    EXPECT_EQ(pc::HostPort::maxY(pc.mouse()), 199);  // text at start
    pc.video().setScreen(mode);
    pc.mouseReset();
    EXPECT_EQ(pc::HostPort::maxX(pc.mouse()), maxX) << mode;
    EXPECT_EQ(pc::HostPort::maxY(pc.mouse()), maxY) << mode;
    EXPECT_EQ(pc.mousePosition().x, (maxX + 1) / 2);
    pc.mouseSetPosition(5000, 5000);
    EXPECT_EQ(pc.mousePosition().y, maxY);
  }
}

TEST(PcMouse, ButtonPressesArriveAtThePollPoints) {
  FakeHost host;
  pc::Pc pc(host, optionsFor(""));
  pc.mouseReset();
  host.actions.emplace(0.5, [](pc::Pc& p) {
    pc::HostPort::hostMove(p.mouse(), 100, 192);
    pc::HostPort::hostButton(p.mouse(), 0, true);
    pc::HostPort::hostButton(p.mouse(), 0, false);
  });
  pc::MousePresses p;
  while ((p = pc.mousePresses(0)).count == 0) {
  }
  EXPECT_EQ(p.x, 96);  // the corner of the text cell; the motion counters keep the pixels
  EXPECT_EQ(p.y, 192);
  EXPECT_GT(host.idles, 0);
  const pc::MouseMotion m = pc.mouseMotion();
  EXPECT_EQ(m.dx, 100 - 320);
  EXPECT_EQ(m.dy, 2 * (192 - 100));
}

TEST(PcSpeaker, FullQueueMakesSoundWait) {
  FakeHost host;
  pc::Pc pc(host, optionsFor(""));
  for (int i = 0; i < 40; ++i) pc.sound(440, 1);
  EXPECT_EQ(host.notes.size(), 40u);
  EXPECT_LE(pc.soundQueueLength(), pc::Speaker::capacity);
  // Eight notes had to end before the last could be queued.
  EXPECT_GE(host.t, 8 * pc::kTickSeconds - 1e-6);
  EXPECT_DOUBLE_EQ(host.notes[1].startSeconds, host.notes[0].startSeconds + pc::kTickSeconds);
  pc.silence();
  EXPECT_EQ(pc.soundQueueLength(), 0);
  pc.beep();
  EXPECT_EQ(host.notes.back().frequencyHz, 800);
  EXPECT_NEAR(host.notes.back().durationSeconds(), 0.25, 1e-9);
  EXPECT_THROW(pc.sound(-1, 1), pc::DosError);
  EXPECT_THROW(pc.sound(440, -1), pc::DosError);
}

TEST(PcDos, CommandsSuspendTheHostAndExitHalts) {
  FakeHost host;
  pc::Pc pc(host, optionsFor(""));
  EXPECT_EQ(pc.runCommand("exit 3"), 3);
  EXPECT_EQ(host.suspends, 1);
  EXPECT_EQ(host.resumes, 1);
  pc::PcOptions o = optionsFor("");
  o.commandInterpreter = "/nonexistent/shell";
  pc::Pc broken(host, o);
  EXPECT_THROW(broken.runCommand("true"), pc::DosError);
  EXPECT_EQ(host.resumes, 2);  // given back also on failure
  try {
    pc.exit(7);
    FAIL();
  } catch (const pc::Halt& h) {
    EXPECT_EQ(h.exitCode, 7);
  }
}

}  // namespace

namespace {

// On a host whose clock is the real one the Pc sleeps only until something the program looks
// at can change; on a virtual clock it keeps waking at every tick and every pass slot.
TEST(PcRealClock, AWaitSleepsToItsEndAndAnInputWaitEndsAtTheInput) {
  struct Case {
    bool real;
    const char* input;  // "", "key" or "click" at 0.3 s
    bool ended;         // sleepSecondsOrInput's answer
    double endsAt;
  };
  const Case cases[] = {
      {true, "", false, 0.7},     {true, "key", true, 0.3},     {true, "click", true, 0.3},
      {false, "key", false, 0.7}, {false, "click", false, 0.7},
  };
  for (const Case& c : cases) {
    FakeHost host;
    host.real = c.real;
    pc::Pc pc(host, optionsFor("mouse=yes"));
    if (std::string(c.input) == "key")
      host.actions.emplace(0.3, [](pc::Pc& p) {
        pc::HostPort::push(p.keyboard(), pc::KeyCode{'b', 0x30});
      });
    if (std::string(c.input) == "click")
      host.actions.emplace(0.3, [](pc::Pc& p) { pc::HostPort::hostButton(p.mouse(), 0, true); });
    EXPECT_EQ(pc.sleepSecondsOrInput(0.7), c.ended) << c.real << c.input;
    EXPECT_NEAR(host.now(), c.endsAt, 0.001) << c.real << c.input;
    // The key is left for the program to read.
    EXPECT_EQ(pc.keysWaiting(), std::string(c.input) == "key" ? 1 : 0) << c.real << c.input;
  }
  // A plain wait asks a real-clock host for one sleep to its end, not one a tick.
  FakeHost real, virtualClock;
  real.real = true;
  pc::Pc a(real, optionsFor("mouse=yes")), b(virtualClock, optionsFor("mouse=yes"));
  a.sleepSeconds(2);
  b.sleepSeconds(2);
  EXPECT_LE(real.idles, 2);
  EXPECT_GE(virtualClock.idles, 36);
}

// A program that waits for a key without reading the clock is not woken at every tick.
TEST(PcRealClock, PollingForKeysAloneSleepsUntilInput) {
  FakeHost host;
  host.real = true;
  pc::Pc pc(host, optionsFor("mouse=yes"));
  host.actions.emplace(5.0, [](pc::Pc& p) {
    pc::HostPort::push(p.keyboard(), pc::KeyCode{'q', 0x10});
  });
  std::string key;
  while (key.empty()) key = pc.inkey();
  EXPECT_EQ(key, "q");
  EXPECT_NEAR(host.now(), 5.0, 0.001);
  EXPECT_LE(host.idles, 7);  // a sleep of a second at most, then the key
}

}  // namespace
