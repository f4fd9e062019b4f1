// SPDX-License-Identifier: MIT
// The screen transition of the ";" script step: text curtain, DAC fade, line sweep.
#include <gtest/gtest.h>

#include "platform/profile.h"
#include "programs/tables.h"
#include "shell/script.h"
#include "tests/shell/shell_fixture.h"

namespace {

// Checks how long shell::screenTransition takes, what it leaves on the screen and whether it asks
// for the demonstration screen again. The fixture joins a PC set up from a machine string, the
// zantrell tables and a shell on both; run() hooks a counter into the shell, performs one
// transition and returns the host clock time it took. The tests of the three effects draw first,
// so that the clearing can be seen. The last test varies the shell's state and compares only the
// rebuild count.
struct Transition {
  explicit Transition(const std::string& machine)
      : machineOptions(optionsFor(machine)), m(machineOptions) {}
  static pc::PcOptions optionsFor(const std::string& machine) {
    pc::PcOptions o = shelltest::DirectPc::defaultOptions();
    if (!machine.empty()) o.profile = pc::parseProfile(machine);
    return o;
  }
  // Members are initialised in this order, whatever an initialiser list says: m needs
  // machineOptions, and sh needs both m.pc and tables.
  pc::PcOptions machineOptions;
  shelltest::DirectPc m;
  shell::ProgramTables tables = programs::zantrellTables();
  shell::Shell sh{m.pc, tables};
  int rebuilds = 0;
  // Runs the transition; returns its duration in seconds.
  double run() {
    sh.rebuildDemoScreen = [this] { ++rebuilds; };
    const double start = m.pc.hostNow();
    shell::screenTransition(sh);
    return m.pc.hostNow() - start;
  }
};

TEST(Transition, VgaGraphicsFadeToBlackInEightTenthsAndRestoreTheColours) {
  Transition t("");
  auto& video = t.m.pc.video();
  video.setScreen(12);
  // The box covers (200, 150), the point that must read 0 after the transition.
  video.line(100, 100, 300, 200, 4, pc::LineKind::filledBox);
  const auto red = video.dacEntry(4);
  std::array<std::uint8_t, 3> halfway{};
  // Set before run(), this callback fires inside the transition, at the middle of its 0.8 s, when
  // the red level must already be below its start.
  t.m.host.at(t.m.pc.hostNow() + 0.4, [&](pc::Pc& pc) { halfway = pc.video().dacEntry(4); });
  EXPECT_NEAR(t.run(), 0.8, 0.06);
  EXPECT_GT(red[0], 0);
  EXPECT_LT(halfway[0], red[0]);
  EXPECT_EQ(video.dacEntry(4), red);    // the saved table is written back
  EXPECT_EQ(video.point(200, 150), 0);  // after the screen was cleared
  EXPECT_EQ(t.rebuilds, 1);
}

TEST(Transition, GraphicsWithoutTheVgaCallSweepLinesDownTheScreen) {
  Transition t("adapter=cga");
  auto& video = t.m.pc.video();
  video.setScreen(2);
  video.line(0, 0, 639, 199, 1, pc::LineKind::filledBox);
  EXPECT_NEAR(t.run(), 0.816, 0.06);
  // Every row is checked at x = 0, 7, ... 637. As 7 and 8 share no factor, the samples meet every
  // position within a group of eight pixels.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 640; x += 7) ASSERT_EQ(video.pixel(x, y), 0) << x << "," << y;
}

TEST(Transition, TextScreensCloseWithACurtainInFourTenths) {
  for (const char* machine : {"", "display=mono"}) {
    Transition t(machine);
    t.sh.state.isColourDisplay = std::string(machine).empty();
    auto& video = t.m.pc.video();
    video.setScreen(0);
    video.color(15, 1);
    video.cls();  // every cell 1Fh, the bottom-right one too
    for (int r = 1; r <= 24; ++r) video.printAt(r, 1, std::string(80, 'X'));
    video.putCell(25, 80, 'X');
    EXPECT_NEAR(t.run(), 0.4, 0.06) << machine;
    // Every cell is blank afterwards, the bottom-right one included, and on a colour display
    // on background 0 (the curtain is black).
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        EXPECT_EQ(video.charAt(r, c), ' ') << machine << " " << r << "," << c;
        // The high four bits hold the background: 1Fh gives 1 before the curtain, and 0 is wanted
        // after it.
        if (t.sh.state.isColourDisplay) {
          EXPECT_EQ(video.attrAt(r, c) >> 4, 0) << r << "," << c;
        }
      }
  }
}

TEST(Transition, DemonstrationScreenIsRebuiltUnlessSuppressedOrClosing) {
  struct Case {
    const char* what;
    bool suppressed;
    const char* script;
    int rebuilds;
  } cases[] = {
      {"plain", false, "V9", 1},
      {"title screen or pager waiting", true, "V9", 0},
      {"the next step closes the screen", false, "X", 0},
      {"lower-case x too", false, "x", 0},
  };
  for (const auto& c : cases) {
    Transition t("");
    t.m.pc.video().setScreen(0);
    t.sh.state.suppressFrameRebuild = c.suppressed;
    t.sh.state.commandScript = c.script;
    t.run();
    EXPECT_EQ(t.rebuilds, c.rebuilds) << c.what;
  }
}

}  // namespace
