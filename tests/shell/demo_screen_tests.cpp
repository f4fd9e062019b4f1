// SPDX-License-Identifier: MIT
// zantrell's demonstration screen as a person meets it on the headless host: item A at the
// menu, then keys, mouse and virtual time; the frame, labels and views read back from text
// cells and pixels, on VGA, EGA, CGA, Hercules and MDA machines.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "programs/tables.h"
#include "tests/support/headless_run.h"

namespace {

using support::HeadlessRun;
using support::Screen;

// The text of `length` cells from (row, column).
std::string cells(const Screen& s, int row, int column, int length) {
  return s.row(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(length));
}

// How many pixels of the rectangle (physical, corners included) differ from `colour`.
int mismatches(const Screen& s, int x1, int y1, int x2, int y2, int colour) {
  int bad = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) bad += s.pixel(x, y) != colour;
  return bad;
}
int outlineMismatches(const Screen& s, int x1, int y1, int x2, int y2, int colour) {
  return mismatches(s, x1, y1, x2, y1, colour) + mismatches(s, x1, y2, x2, y2, colour) +
         mismatches(s, x1, y1, x1, y2, colour) + mismatches(s, x2, y1, x2, y2, colour);
}
int countIn(const Screen& s, int x1, int y1, int x2, int y2, int colour) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += s.pixel(x, y) == colour;
  return n;
}

// A zantrell run that enters the pendulum at 1 s.
struct Pendulum : HeadlessRun {
  // `script`: the command tail, whose first letter enters the demonstration instead of a key.
  explicit Pendulum(const std::string& profile = "", const std::string& script = "") {
    machine = profile;
    tail = script;
    if (script.empty()) key(1.0, "A");
  }
  int go() { return run(programs::zantrellMain); }
};

TEST(DemoScreen, VgaFrameBoxesShadowsAndSeparatorsPixelForPixel) {
  Pendulum run;
  run.capture(2.0, "screen");
  run.until = 3;
  run.go();
  const Screen& s = run.shot("screen");
  ASSERT_EQ(s.info.mode, 12);
  // Command box for 11 entries (n = 10), its shadows and separator.
  EXPECT_EQ(outlineMismatches(s, 444, 10, 626, 277, 3), 0);
  EXPECT_EQ(mismatches(s, 454, 279, 638, 289, 5), 0);
  EXPECT_EQ(mismatches(s, 628, 20, 638, 289, 5), 0);
  EXPECT_EQ(mismatches(s, 444, 46, 626, 46, 3), 0);
  EXPECT_EQ(s.pixel(627, 15), 0);  // the gap between box and shadow
  EXPECT_EQ(s.pixel(449, 285), 0);
  // Parameter box for three parameters.
  EXPECT_EQ(outlineMismatches(s, 444, 322, 626, 431, 3), 0);
  EXPECT_EQ(mismatches(s, 454, 433, 638, 443, 5), 0);
  EXPECT_EQ(mismatches(s, 628, 332, 638, 443, 5), 0);
  EXPECT_EQ(mismatches(s, 444, 358, 626, 358, 3), 0);
  // Screen frame of the plot, its shadows, separator; the plot frame's border.
  EXPECT_EQ(outlineMismatches(s, 0, 10, 420, 465, 3), 0);
  EXPECT_EQ(mismatches(s, 10, 467, 430, 477, 5), 0);
  EXPECT_EQ(mismatches(s, 422, 20, 430, 477, 5), 0);
  EXPECT_EQ(mismatches(s, 0, 46, 420, 46, 3), 0);
  EXPECT_EQ(outlineMismatches(s, 25, 85, 416, 439, 3), 0);
  // Texts at their rows of the 30-row screen.
  EXPECT_EQ(cells(s, 2, 20, 15), "Driven Pendulum");
  EXPECT_EQ(cells(s, 2, 63, 8), "Commands");
  EXPECT_EQ(cells(s, 22, 62, 10), "Parameters");
  const char* labels[] = {"E: Explain", "P: Pause  ", "R: Restart", "G: Graphics",
                          "C: Color",   "V: View 1",  "Z: Zoom",    "X: Exit",
                          "A: Amp A",   "B: Damp B",  "W: Freq w"};
  for (int i = 0; i < 11; ++i)
    EXPECT_EQ(cells(s, 5 + i, 61, static_cast<int>(std::string(labels[i]).size())), labels[i]) << i;
  EXPECT_EQ(cells(s, 5, 60, 1), ">");
  EXPECT_EQ(cells(s, 5, 2, 51), std::string(19, ' ') + "Real-space View" + std::string(17, ' '));
  EXPECT_EQ(cells(s, 24, 61, 7), "A = 0.4");
}

TEST(DemoScreen, ZoomGivesThePlotTheWholeScreenAndAnyForeignKeyLeavesIt) {
  Pendulum run;
  run.key(2.0, "Z").capture(3.0, "zoomed");
  run.key(3.5, "Space").capture(4.0, "space");
  run.key(4.5, "Q").capture(5.0, "back");
  run.until = 6;
  run.go();
  const Screen& z = run.shot("zoomed");
  EXPECT_EQ(outlineMismatches(z, 24, 1, 636, 454, 3), 0);  // frame (25, 2)-(634, 453)
  EXPECT_EQ(z.pixel(626, 100), 0);                         // no command box
  EXPECT_FALSE(z.contains("Commands"));
  EXPECT_FALSE(run.shot("space").contains("Commands"));
  const Screen& b = run.shot("back");
  EXPECT_TRUE(b.contains("Commands"));
  EXPECT_EQ(outlineMismatches(b, 25, 85, 416, 439, 3), 0);
}

TEST(DemoScreen, ZoomedLabelsReachTheCornersWithoutScrollingTheScreen) {
  Pendulum run;
  run.type(1.5, "VVV").key(2.0, "Z").capture(3.0, "zoomed");
  run.until = 4;
  run.go();
  const Screen& z = run.shot("zoomed");
  EXPECT_EQ(cells(z, 1, 2, 1), "5");     // top, row round(2 / 20 + 1)
  EXPECT_EQ(cells(z, 15, 2, 1), "V");    // centre 228: row 12 of 25, 15 of 30
  EXPECT_EQ(cells(z, 30, 79, 2), "pi");  // the bottom-right cells
  EXPECT_EQ(outlineMismatches(z, 24, 1, 636, 454, 3), 0);
}

TEST(DemoScreen, ViewsShowTheirTitlesLabelsAndNumberOneToNine) {
  struct View {
    const char* title;
    const char* yLabels[3];  // at rows 6, 17, 28
    int yColumns[3];
    const char* xLabels[3];  // at row 29
    int xColumns[3];
  };
  const View views[] = {
      {"Real-space View", {}, {}, {}, {}},
      {"Sin(X) versus Time", {"2", "0", "-2"}, {2, 2, 2}, {"0", "Time", "20pi"}, {4, 26, 49}},
      {"Velocity versus Time", {"5", "V", "-5"}, {2, 2, 2}, {"0", "Time", "20pi"}, {4, 26, 49}},
      {"Phase-space Plot", {"5", "V", "-5"}, {2, 2, 2}, {"-pi", "X", "pi"}, {3, 28, 51}},
      {"Poincare Section at Zero Drive Phase",
       {"5", "V", "-5"},
       {2, 2, 2},
       {"-pi", "X", "pi"},
       {3, 28, 51}},
      {"Poincare Movie", {"5", "V", "-5"}, {2, 2, 2}, {"-pi", "X", "pi"}, {3, 28, 51}},
      {"Return Map", {"5", "V(0)", "-5"}, {2, 1, 2}, {"-5", "Previous V(0)", "5"}, {3, 22, 52}},
      {"Potential Energy", {"1.2", "PE", "0"}, {1, 2, 2}, {"-pi", "X", "pi"}, {3, 28, 51}},
      {"3-D Phase-space Plot  (Use colored glasses)",
       {"5", "V", "-5"},
       {2, 2, 2},
       {"", "Drive Phase", ""},
       {4, 23, 52}},
  };
  Pendulum run;
  for (int v = 0; v <= 9; ++v) {
    if (v > 0) run.key(1.5 + v, "V");
    run.capture(2.0 + v, "view" + std::to_string(v));
  }
  run.until = 13;
  run.go();
  for (int v = 0; v <= 9; ++v) {
    const Screen& s = run.shot("view" + std::to_string(v));
    const View& expected = views[v % 9];
    SCOPED_TRACE("view " + std::to_string(v));
    EXPECT_EQ(cells(s, 10, 68, 3), " " + std::to_string(v % 9 + 1) + " ");
    const std::string title = expected.title;
    EXPECT_EQ(cells(s, 5, 2, 51).find(title), (51 - title.size()) / 2 + 1);
    const int rows[3] = {6, 17, 28};
    for (int i = 0; i < 3; ++i) {
      const std::string y = expected.yLabels[i] ? expected.yLabels[i] : "";
      if (!y.empty()) {
        EXPECT_EQ(cells(s, rows[i], expected.yColumns[i], static_cast<int>(y.size())), y);
      }
      const std::string x = expected.xLabels[i] ? expected.xLabels[i] : "";
      if (!x.empty()) {
        EXPECT_EQ(cells(s, 29, expected.xColumns[i], static_cast<int>(x.size())), x);
      }
    }
    if (v % 9 == 0) {
      EXPECT_EQ(s.trimmedRow(29), "");
    }
  }
}

TEST(DemoScreen, ThreeDViewMixesTheEyeColoursOnWhitePaper) {
  Pendulum run;
  run.type(1.5, "VVVVVVVV").capture(30.0, "3d");
  run.until = 31;
  run.go();
  const Screen& s = run.shot("3d");
  EXPECT_GT(countIn(s, 27, 87, 413, 437, 15), 100000);  // paper
  EXPECT_GT(countIn(s, 27, 87, 413, 437, 11), 50);      // cyan eye alone
  EXPECT_GT(countIn(s, 27, 87, 413, 437, 12), 50);      // red eye alone
  EXPECT_GT(countIn(s, 27, 87, 413, 437, 8), 50);       // both
}

// The mode reached on each adapter, its frame colour, and the point colour of the
// phase-space view (view 3).
// Section points stored in the phase-space view appear at once in the Poincare section after
// V, and are gone after Restart (paused, so that no new point comes in between).
TEST(DemoScreen, SectionShowsTheStoredHistoryAfterViewButNotAfterRestart) {
  struct Case {
    const char* keys;
    bool pointsShown;
  };
  for (const Case c : {Case{"V", true}, Case{"VR", false}}) {
    Pendulum run;
    run.type(1.5, "VVVAA");  // phase space, A = 0.6: chaotic motion
    run.key(30.0, "P").type(30.5, c.keys).capture(31.5, "section");
    run.until = 32;
    run.go();
    const Screen& s = run.shot("section");
    EXPECT_TRUE(s.contains("Poincare Section")) << c.keys;
    EXPECT_EQ(countIn(s, 40, 87, 413, 437, 15) > 5, c.pointsShown) << c.keys;
  }
}

TEST(DemoScreen, OtherAdaptersFallBackToTheirBestModeWithItsColours) {
  struct Case {
    const char* machine;
    int mode;
    int frameX, frameY;  // a physical pixel of the plot frame's top border
    int axisColour;
    int pointColour;
    const char* commands;  // where "Commands" starts (row, column) as text
    int commandsRow, commandsColumn;
  };
  const Case cases[] = {
      {"adapter=ega", 9, 200, 62, 3, 13, "Commands", 2, 63},      // y 85 of 480 -> 62 of 350
      {"adapter=cga", 1, 100, 35, 1, 2, "Commands", 2, 30},       // 40 columns
      {"adapter=hercules", 3, 200, 62, 1, 1, "Commands", 2, 63},  // 80 cells of 9 pixels
      {"adapter=vga,display=mono", 11, 200, 85, 1, 1, "Commands", 2, 63},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.machine);
    Pendulum run(c.machine);
    run.capture(2.0, "frame");
    run.type(2.5, "VVV").capture(20.0, "phase");
    run.until = 21;
    run.go();
    const Screen& f = run.shot("frame");
    EXPECT_EQ(f.info.mode, c.mode);
    EXPECT_EQ(f.pixel(c.frameX, c.frameY), c.axisColour);
    EXPECT_EQ(cells(f, c.commandsRow, c.commandsColumn, 8), c.commands);
    const Screen& p = run.shot("phase");
    const int w = p.info.width, h = p.info.height;
    EXPECT_GT(countIn(p, w / 10, h / 5, w / 2, h * 4 / 5, c.pointColour), 100);
  }
}

TEST(DemoScreen, GraphicsOnCgaGoesFromModeOneToModeTwoAndBack) {
  Pendulum run("adapter=cga");
  run.capture(2.0, "one");
  run.key(2.5, "G").capture(3.5, "two");
  run.key(4.0, "G").capture(5.0, "three");
  run.until = 6;
  run.go();
  EXPECT_EQ(run.shot("one").info.mode, 1);
  const Screen& two = run.shot("two");
  EXPECT_EQ(two.info.mode, 2);
  EXPECT_EQ(two.pixel(300, 35), 1);  // the frame in the one foreground colour
  // The highlight stays on G, shown inverted: the cell background of its label is lit.
  // Entry 3: world rows 115.6 .. 132.6, pixel rows 48 .. 55 of 200.
  EXPECT_GT(countIn(two, 452, 49, 620, 54, 1), 600);
  EXPECT_LT(countIn(run.shot("one"), 226, 19, 310, 21, 3), 10);  // mode 1 before: not lit
  EXPECT_EQ(run.shot("three").info.mode, 1);                     // 2 -> 12, refused down to 1
}

TEST(DemoScreen, AfterATransitionOrADosCommandOnlyModesBelowThreeGetTheHighlightBack) {
  // "3;": a screen transition at about 3 s; "[...]3": a DOS command whose screen stays 3 s.
  for (const char* script : {"A3;9X", "A[echo hi>O.TXT]3"}) {
    // Mode 12: the frame comes back without the ">" before the highlighted entry.
    Pendulum vga("", script);
    vga.capture(5.0, "after");
    vga.until = 6;
    vga.go();
    const Screen& after = vga.shot("after");
    ASSERT_EQ(after.info.mode, 12) << script;
    EXPECT_EQ(cells(after, 5, 60, 11), " E: Explain") << script;
    // Mode 1 (CGA): the highlighted entry is inverted again, its rectangle lit.
    Pendulum cga("adapter=cga", script);
    cga.capture(5.0, "after");
    cga.until = 6;
    cga.go();
    ASSERT_EQ(cga.shot("after").info.mode, 1) << script;
    // Entry 0: world rows 58 .. 75, pixel rows 24 .. 31 of 200.
    EXPECT_GT(countIn(cga.shot("after"), 226, 25, 310, 30, 3), 300) << script;
  }
}

TEST(DemoScreen, ModeTwoCarriesItsColoursBackToTheMenuUnchanged) {
  // Mode 1, then G to mode 2 and back to the menu twice: the colour carried from mode 2 is
  // the one it got, never one below it, and the menu draws itself in it.
  Pendulum run("adapter=cga", "AXAGXAX");
  run.capture(3.0, "menu");
  run.until = 4;
  EXPECT_EQ(run.go(), 124);
  EXPECT_TRUE(run.shot("menu").contains(" MENU OF ZANTRELL "));
  EXPECT_FALSE(run.shot("menu").contains("Internal error"));
}

TEST(DemoScreen, MdaShowsTheColourGraphicsMessageAndReturnsToTheMenu) {
  Pendulum run("adapter=mda");
  run.capture(2.0, "message");
  run.capture(4.0, "menu");
  run.until = 5;
  run.go();
  EXPECT_TRUE(run.shot("message").contains(
      "This program requires at least a color graphics adapter and monitor"));
  EXPECT_EQ(run.shot("menu").info.mode, 0);
  EXPECT_TRUE(run.shot("menu").contains("Driven Pendulum"));
  EXPECT_FALSE(run.shot("menu").contains("requires at least"));
}

TEST(CommandPoll, HighlightMovesWrapsAndStepsParameters) {
  Pendulum run;
  run.key(2.0, "Up").capture(2.5, "last");
  run.key(3.0, "Down").capture(3.5, "first");
  run.key(4.0, "Right").capture(4.5, "parameter");
  run.key(5.0, "Right").capture(5.5, "up");
  run.key(6.0, "Left").key(6.2, "Left").capture(6.5, "down");
  run.until = 7;
  run.go();
  const auto markRow = [](const Screen& s) {
    for (int r = 1; r <= 30; ++r)
      if (cells(s, r, 60, 1) == ">") return r;
    return 0;
  };
  EXPECT_EQ(markRow(run.shot("last")), 26);       // W, the last entry: its value row
  EXPECT_EQ(markRow(run.shot("first")), 5);       // E
  EXPECT_EQ(markRow(run.shot("parameter")), 24);  // the A value row
  EXPECT_EQ(cells(run.shot("parameter"), 24, 61, 7), "A = 0.4");
  EXPECT_EQ(cells(run.shot("up"), 24, 61, 7), "A = 0.5");
  EXPECT_EQ(cells(run.shot("down"), 24, 61, 7), "A = 0.3");
  EXPECT_EQ(markRow(run.shot("down")), 24);
}

TEST(CommandPoll, PauseFreezesThePictureAndForeignKeysBeep) {
  Pendulum run;
  run.tones = true;
  run.type(1.5, "VVV");
  run.key(5.0, "P").capture(5.5, "paused").capture(9.0, "still");
  run.key(9.5, "S");
  run.key(10.0, "P").capture(12.0, "moving");
  run.until = 13;
  run.go();
  const Screen& a = run.shot("paused");
  const Screen& b = run.shot("still");
  EXPECT_EQ(cells(a, 6, 61, 10), "P: Proceed");
  EXPECT_EQ(a.pixels, b.pixels);
  EXPECT_EQ(cells(run.shot("moving"), 6, 61, 10), "P: Pause  ");
  EXPECT_NE(run.shot("moving").pixels, b.pixels);
  const std::string tones = run.dir.read("tones.txt");
  EXPECT_NE(tones.find(" 1000 "), std::string::npos) << tones;
  EXPECT_NE(tones.find(" 750 "), std::string::npos) << tones;
}

TEST(CommandPoll, ColorMovesTheBackgroundAndPlusMinusCycleThePalette) {
  {
    Pendulum run;
    run.tones = true;
    run.at(1.5, [](pc::Pc& pc) {
      EXPECT_EQ(pc.video().paletteRegister(0), 1);  // blue background
      EXPECT_EQ(pc.video().paletteRegister(5), 0);  // shadows black on a coloured background
    });
    run.key(2.0, "C");
    run.at(2.5, [](pc::Pc& pc) { EXPECT_EQ(pc.video().paletteRegister(0), 2); });  // green
    run.key(3.0, "+");
    run.at(3.5, [](pc::Pc& pc) {
      EXPECT_EQ(pc.video().paletteRegister(7), 8);
      EXPECT_EQ(pc.video().paletteRegister(15), 0);  // 63 + 1 wraps
    });
    run.key(4.0, "-").key(4.2, "-");
    run.until = 5;
    run.go();
    EXPECT_EQ(run.pc().video().paletteRegister(7), 6);
    EXPECT_EQ(run.dir.read("tones.txt"), "");  // consumed, not refused
  }
  {
    Pendulum run("adapter=cga");
    run.at(1.5, [](pc::Pc& pc) { EXPECT_EQ(pc.video().background(), 1); });
    run.key(2.0, "C").key(2.5, "C");
    run.until = 3;
    run.go();
    EXPECT_EQ(run.pc().video().background(), 3);
  }
}

TEST(CommandPoll, MoreThanTwelveWaitingKeysAreDiscarded) {
  struct Case {
    int typed;
    const char* shownView;
  };
  const Case cases[] = {{13, " 5 "}, {14, " 2 "}};  // 13 % 9 = 4 -> view 5; or only the first
  for (const auto& c : cases) {
    Pendulum run;
    run.type(2.0, std::string(static_cast<std::size_t>(c.typed), 'V')).capture(3.0, "after");
    run.until = 4;
    run.go();
    EXPECT_EQ(cells(run.shot("after"), 10, 68, 3), c.shownView) << c.typed;
  }
}

TEST(CommandPoll, MouseButtonsAndMotionDriveTheCommandBar) {
  Pendulum run;
  run.mouse(2.0, 320, 300).capture(2.5, "down");  // downwards, far beyond 16 mickeys: one Down
  run.click(3.0, "left").capture(3.5, "enter");   // Enter on P: pause
  run.click(4.0, "right").capture(5.0, "menu");   // Esc: exit
  run.until = 6;
  run.go();
  EXPECT_EQ(cells(run.shot("down"), 6, 60, 1), ">");
  EXPECT_EQ(cells(run.shot("enter"), 6, 61, 10), "P: Proceed");
  EXPECT_EQ(run.shot("menu").info.mode, 0);
}

TEST(Explanation, PageStaysForArrowsAndSpaceAndClosesOnALetter) {
  Pendulum run;
  run.key(2.0, "E").capture(2.5, "page");
  run.key(3.0, "Down").key(3.2, "Space").capture(3.5, "still");
  run.key(4.0, "Q").capture(4.5, "back");
  run.until = 5;
  run.go();
  const Screen& p = run.shot("page");
  ASSERT_EQ(p.info.mode, 0);
  EXPECT_EQ(p.row(1).substr(0, 2), std::string(" ") + "\xC9");
  EXPECT_EQ(cells(p, 1, 26, 29), " Driven Pendulum Explanation ");
  EXPECT_EQ(cells(p, 2, 10, 66),
            "In this driven pendulum the restoring force is proportional to the");
  EXPECT_EQ(cells(p, 24, 5, 52), "each parameter change to allow the damping to occur.");
  EXPECT_EQ(cells(p, 24, 79, 1), "\xBA");
  EXPECT_EQ(cells(p, 25, 19, 43), " Press any key or mouse button to continue ");
  EXPECT_EQ(run.shot("still").info.mode, 0);
  const Screen& b = run.shot("back");
  EXPECT_EQ(b.info.mode, 12);
  EXPECT_TRUE(b.contains("Real-space View"));
}

TEST(DataRecording, RecordsFollowThePenAndAFullDiskStopsThem) {
  {
    Pendulum run;
    run.tail = "{REC}";
    run.type(1.5, "VV").capture(5.0, "counting").key(6.0, "X");
    run.until = 7;
    run.go();
    // The record counter beside the command bar, in number form.
    const std::string counter = cells(run.shot("counting"), 30, 60, 8);
    EXPECT_EQ(counter[0], ' ');
    EXPECT_GT(std::stoi(counter), 100) << counter;
    const std::string data = run.dir.read("REC.DAT");
    std::istringstream lines(data);
    std::string line;
    int count = 0, nonZero = 0;
    while (std::getline(lines, line)) {
      ASSERT_FALSE(line.empty());
      ASSERT_EQ(line.back(), '\r');
      const int value = std::stoi(line);
      EXPECT_LE(std::abs(value), 176);  // within the frame's half height
      nonZero += value != 0;
      ++count;
    }
    EXPECT_GT(count, 100);  // one per batch since the last view change
    EXPECT_GT(nonZero, count / 2);
  }
  {
    Pendulum run;
    std::filesystem::create_symlink("/dev/full", run.dir / "FULL.DAT");
    run.tail = "{FULL}";
    run.capture(3.0, "full");
    run.until = 4;
    run.go();
    EXPECT_EQ(cells(run.shot("full"), 30, 61, 9), "Disk full");
  }
  {
    // The file cannot be made anew at the next view: "Disk error", and no more records.
    Pendulum run;
    run.tail = "{GONE}";
    run.at(2.0, [&run](pc::Pc&) {
      std::filesystem::remove(run.dir / "GONE.DAT");
      std::filesystem::create_directory(run.dir / "GONE.DAT");
    });
    run.key(2.5, "V").capture(3.5, "error").capture(5.0, "later");
    run.until = 6;
    run.go();
    EXPECT_EQ(cells(run.shot("error"), 30, 61, 10), "Disk error");
    EXPECT_EQ(run.shot("error").row(30), run.shot("later").row(30));
  }
}

TEST(Lifecycle, LeadingScriptViewsAndTheDefaultsOfEveryNewVisit) {
  Pendulum run("", "AVVV");  // item A, then three views ahead before the first picture
  run.capture(2.0, "start");
  run.key(2.5, "A").key(2.6, "W").capture(3.0, "changed");
  run.key(3.5, "X").capture(4.0, "menu");
  run.key(4.5, "A").capture(5.0, "again");
  run.until = 6;
  run.go();
  EXPECT_EQ(cells(run.shot("start"), 10, 68, 3), " 4 ");
  EXPECT_TRUE(run.shot("start").contains("Phase-space Plot"));
  EXPECT_EQ(cells(run.shot("changed"), 24, 61, 7), "A = 0.5");
  EXPECT_EQ(cells(run.shot("changed"), 26, 61, 7), "w = 0.8");
  EXPECT_EQ(run.shot("menu").info.mode, 0);
  const Screen& again = run.shot("again");
  EXPECT_EQ(again.info.mode, 12);
  EXPECT_EQ(cells(again, 24, 61, 7), "A = 0.4");
  EXPECT_EQ(cells(again, 26, 61, 7), "w = 0.7");
  EXPECT_EQ(cells(again, 10, 68, 3), " 1 ");  // a new visit starts in the real-space view
}

TEST(Lifecycle, GraphicsDoesNothingOnAMonochromeDisplay) {
  Pendulum run("adapter=hercules");
  run.key(2.0, "G").capture(3.0, "after");
  run.until = 4;
  run.go();
  EXPECT_EQ(run.shot("after").info.mode, 3);
  EXPECT_TRUE(run.shot("after").contains("Commands"));
}

TEST(Explanation, SpaceClosesThePageWhileAScriptRuns) {
  Pendulum run("", "AE5X");  // the E at the script's head opens the page at the start
  run.capture(1.5, "page");
  run.key(2.0, "Space").capture(2.5, "closed");
  run.until = 3;
  run.go();
  EXPECT_EQ(run.shot("page").info.mode, 0);
  EXPECT_TRUE(run.shot("page").contains(" Driven Pendulum Explanation "));
  EXPECT_EQ(run.shot("closed").info.mode, 12);
}

TEST(AutoScript, FFiveRunsThroughAllNineViewsUnattendedAndBackToTheMenu) {
  HeadlessRun run;
  run.key(1.0, "F5");
  std::set<std::string> seen;
  for (int t = 2; t < 160; ++t)
    run.at(t, [&seen](pc::Pc& pc) {
      const Screen s = support::capture(pc);
      if (s.info.mode == 12 && s.contains("Commands")) seen.insert(cells(s, 10, 68, 3));
    });
  run.capture(170, "end");
  run.until = 171;
  run.run(programs::zantrellMain);
  EXPECT_EQ(seen.size(), 9u);
  for (int v = 1; v <= 9; ++v) EXPECT_TRUE(seen.count(" " + std::to_string(v) + " ")) << v;
  EXPECT_EQ(run.shot("end").info.mode, 0);
}

}  // namespace
