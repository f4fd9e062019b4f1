// SPDX-License-Identifier: MIT
// The colours a person sees around a visit to a demonstration: the menu, notice, directory
// listing and explanation page keep their own colours after a screen whose foreground colour
// is the screen's own (the four- and two-colour modes), the four-colour screen's colour waits
// for the next visit, the border of mode 1 is its background, and entering and leaving a
// demonstration leaves the colours as they were.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "programs/tables.h"
#include "tests/support/headless_run.h"

namespace {

using support::HeadlessRun;
using support::Screen;

pc::host::ProgramMain mainOf(const std::string& program) {
  if (program == "mirbolt") return programs::mirboltMain;
  if (program == "fenwire") return programs::fenwireMain;
  return programs::zantrellMain;
}

// The attribute most cells of the screen have.
int commonAttribute(const Screen& s) {
  std::map<int, int> counts;
  for (int r = 1; r <= s.info.rows; ++r)
    for (int c = 1; c <= s.info.columns; ++c) ++counts[s.attrAt(r, c)];
  int best = -1, most = 0;
  for (const auto& [attr, n] : counts)
    if (n > most) best = attr, most = n;
  return best;
}

// Cells of the screen whose attribute is not `attr`.
int cellsNotIn(const Screen& s, int attr) {
  int n = 0;
  for (int r = 1; r <= s.info.rows; ++r)
    for (int c = 1; c <= s.info.columns; ++c) n += s.attrAt(r, c) != attr;
  return n;
}

TEST(ColoursAfterAVisit, MenuNoticeAndDirectoryKeepTheirColoursAfterAFourColourScreen) {
  struct Case {
    const char* what;
    const char* program;
    const char* machine;
    const char* visit;  // event lines of the visit, over by 5 s
    int attr = 0x1F;    // the text screens' colours after it
  } cases[] = {
      {"zantrell on a CGA", "zantrell", "adapter=cga", "1 key A\n2 key X\n"},
      {"mirbolt on a CGA", "mirbolt", "adapter=cga", "1 key B\n2 key X\n"},
      {"zantrell on a CGA after C", "zantrell", "adapter=cga", "1 key A\n2 key C\n3 key X\n"},
      {"zantrell on a CGA in mode 2", "zantrell", "adapter=cga", "1 key A\n2 key G\n3 key X\n"},
      {"zantrell on a VGA after five G (mode 1)", "zantrell", "",
       "1 key A\n1.5 key G\n2 key G\n2.5 key G\n3 key G\n3.5 key G\n4 key X\n"},
      {"zantrell on an MCGA (mode 11)", "zantrell", "adapter=mcga", "1 key A\n2 key X\n"},
      {"zantrell on an EGA (mode 9)", "zantrell", "adapter=ega", "1 key A\n2 key X\n"},
      // C in a 16-colour mode is the user's choice of background, kept by the text screens.
      {"zantrell on a VGA after C", "zantrell", "", "1 key A\n2 key C\n3 key X\n", 0x2F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessRun run;
    run.machine = c.machine;
    run.events = c.visit;
    run.capture(6.0, "menu");
    run.key(6.5, "F1").capture(7.5, "notice").key(8.0, "Esc");
    run.key(9.0, "F2").capture(10.0, "directory").key(10.5, "Esc");
    run.until = 11;
    EXPECT_EQ(run.run(mainOf(c.program)), 124) << run.errors;
    const Screen& menu = run.shot("menu");
    ASSERT_TRUE(menu.contains(" MENU OF ")) << menu.text();
    // Every cell but the highlight's (the mouse cursor is the host's).
    EXPECT_LE(cellsNotIn(menu, c.attr), 1);
    EXPECT_EQ(menu.border, c.attr >> 4);
    EXPECT_EQ(commonAttribute(run.shot("notice")), c.attr);
    EXPECT_EQ(commonAttribute(run.shot("directory")), c.attr);
  }
}

TEST(ColoursAfterAVisit, TheFourColourScreensColourWaitsForTheNextVisit) {
  // C twice on the CGA: background 1 -> 2 -> 3. The menu between is 15 on 1; the next visit
  // opens in colour 3, which is also its border.
  HeadlessRun run;
  run.machine = "adapter=cga";
  run.key(1, "A").key(2, "C").key(2.5, "C").key(3, "X");
  run.capture(4, "menu").key(5, "A").capture(6, "again");
  std::vector<int> background;
  run.at(6, [&](pc::Pc& pc) { background.push_back(pc.video().background()); });
  run.until = 7;
  run.run(programs::zantrellMain);
  EXPECT_LE(cellsNotIn(run.shot("menu"), 0x1F), 1);
  EXPECT_EQ(run.shot("again").info.mode, 1);
  EXPECT_EQ(background, std::vector<int>{3});
  EXPECT_EQ(run.shot("again").border, 3);
}

TEST(ColoursAfterAVisit, EnteringAndLeavingWithoutColorLeavesTheColoursAsTheyWere) {
  // Without C, the explanation page of the visit and the menu after it are 15 on 1 on every
  // colour adapter, whatever mode the demonstration got.
  for (const char* machine : {"", "adapter=ega", "adapter=mcga", "adapter=cga"}) {
    SCOPED_TRACE(machine);
    HeadlessRun run;
    run.machine = machine;
    run.key(1, "A").key(2, "E").capture(3, "explanation").key(3.5, "Q");
    run.key(4.5, "X").capture(5.5, "menu");
    run.until = 6;
    run.run(programs::zantrellMain);
    const Screen& explanation = run.shot("explanation");
    ASSERT_TRUE(explanation.info.text);
    // On the CGA (mode 1) the page stands on the screen's own colour: 1 as well.
    EXPECT_EQ(commonAttribute(explanation), 0x1F);
    EXPECT_LE(cellsNotIn(run.shot("menu"), 0x1F), 1);
  }
}

TEST(ColoursAfterAVisit, ModeOneShowsItsBackgroundInTheBorder) {
  // zantrell's C on a CGA and fenwire's C on every colour adapter change the background of
  // mode 1, which is the border too.
  struct Case {
    const char* program;
    const char* machine;
    int before, after;
  } cases[] = {
      {"zantrell", "adapter=cga", 1, 2}, {"fenwire", "", 1, 2},
      {"fenwire", "adapter=ega", 1, 2},  {"fenwire", "adapter=mcga", 1, 2},
      {"fenwire", "adapter=cga", 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.machine);
    HeadlessRun run;
    run.machine = c.machine;
    run.key(1, "A").capture(2, "before").key(2.5, "C").capture(3.5, "after");
    run.until = 4;
    run.run(mainOf(c.program));
    ASSERT_EQ(run.shot("before").info.mode, 1);
    EXPECT_EQ(run.shot("before").border, c.before);
    EXPECT_EQ(run.shot("after").border, c.after);
  }
}

TEST(ColoursAfterAVisit, ModeOneSnapshotsShowTheBrightPaletteOfTheModeSet) {
  // The pendulum on a CGA, snapshot: colour 0 the blue background, 1..3 light cyan, light
  // magenta, white.
  HeadlessRun run;
  run.machine = "adapter=cga";
  run.key(1, "A").snapshot(2, "cga");
  run.until = 3;
  run.run(programs::zantrellMain);
  const support::PngImage png = support::readPng(run.dir / "cga.png");
  ASSERT_GE(png.palette.size(), 4u);
  EXPECT_EQ(png.palette[0], (pc::Rgb{0, 0, 170}));
  EXPECT_EQ(png.palette[1], (pc::Rgb{85, 255, 255}));
  EXPECT_EQ(png.palette[2], (pc::Rgb{255, 85, 255}));
  EXPECT_EQ(png.palette[3], (pc::Rgb{255, 255, 255}));
}

}  // namespace
