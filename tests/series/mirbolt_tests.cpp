// SPDX-License-Identifier: MIT
// mirbolt as a person meets it on the headless host: the data summary (F4), the data file
// name from the command line, the capacity from the machine's memory, the graph of data in
// its three views with Track, Initial and Final, the value records, the sound, and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/numbers.h"
#include "programs/tables.h"
#include "series/graph_of_data.h"
#include "series/time_series.h"
#include "shell/command_bar.h"
#include "shell/shell.h"
#include "tests/support/headless_run.h"

namespace {

using series::GraphOfData;
using series::TimeSeries;

// The world frame of the normal 640 x 480 screen.
constexpr int kLeft = 26, kTop = 86, kRight = 414, kBottom = 438;

// The row of a value in views 1 and 2 (single precision, as the program computes it).
int rowOf(float x, const series::GraphFrame& f) {
  // With axis limits 0 and 1 the division changes nothing, but q is formed and subtracted in
  // single precision before the rounding, so a row near a half falls the same way as on the
  // screen. x = 0 gives q = 0 and so the bottom row; larger values give smaller rows.
  const float q = (x - 0.0f) * f.H / (1.0f - 0.0f);
  return static_cast<int>(pc::roundHalfEven(static_cast<double>(static_cast<float>(f.bottom) - q)));
}

// Splits at CR LF and returns only lines that were ended: "a\r\nb" gives just "a". A last line cut
// short would therefore show up as a missing line in the caller's count.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// Reads the log as triples of seconds, frequency and ticks and keeps the frequency, cut to a whole
// number. Reading stops at the first triple that is incomplete or not numeric.
std::vector<int> tonesOf(const std::string& log) {
  std::istringstream in(log);
  std::vector<int> hz;
  double seconds, frequency, ticks;
  while (in >> seconds >> frequency >> ticks) hz.push_back(static_cast<int>(frequency));
  return hz;
}

// ---- the whole program ------------------------------------------------------------------

TEST(MirboltSummary, F4ShowsCountMinimumAverageAndMaximumCellForCell) {
  support::HeadlessRun run;
  run.key(1.0, "F4").capture(2.0, "summary").key(3.0, "F4").capture(4.0, "menu");
  run.until = 5.0;
  // The schedule never leaves the program, so the run is ended by `until`, and 124 is the code
  // expected for that.
  EXPECT_EQ(run.run(programs::mirboltMain), 124) << run.errors;
  const support::Screen& s = run.shot("summary");
  EXPECT_EQ(s.info.mode, 0);
  EXPECT_EQ(s.info.columns, 80);
  EXPECT_EQ(s.trimmedRow(1), "Summary of Data from LOGMAP.DAT:");
  EXPECT_EQ(s.trimmedRow(2), "");
  const char* labels[] = {"Number of data points", "Minimum value", "Average value",
                          "Maximum value"};
  const char* values[] = {" 2000 ", " 0 ", " .5 ", " 1 "};
  // Screen rows and columns count from 1 but the row strings from 0, so index 28 is column 29. The
  // label must be padded with blanks right up to the value.
  for (int i = 0; i < 4; ++i) {
    const std::string& row = s.row(3 + i);
    EXPECT_EQ(row.substr(0, 28),
              std::string(labels[i]) + std::string(28 - std::string(labels[i]).size(), ' '));
    EXPECT_EQ(row.substr(28, std::string(values[i]).size()), values[i]) << "row " << 3 + i;
    // Trimming removes the blank after the number, hence the minus 1: " 2000 " has 6 characters,
    // so the row is 28 + 6 - 1 = 33 long. Anything left over behind the value would make it
    // longer.
    EXPECT_EQ(s.trimmedRow(3 + i).size(), 28 + std::string(values[i]).size() - 1);
  }
  for (int r = 7; r <= 24; ++r) EXPECT_EQ(s.trimmedRow(r), "") << r;
  EXPECT_EQ(s.find("Esc: Exit"), std::make_pair(25, 5));
  EXPECT_EQ(s.trimmedRow(25), "    Esc: Exit");
  EXPECT_EQ(s.attrAt(3, 1), 0x1F);                            // bright white on the shell's blue
  EXPECT_TRUE(run.shot("menu").contains("MENU OF MIRBOLT"));  // F4 again returns
}

// Each way of leaving gets its own run, with the same harmless keys pressed first, so a summary
// that closes too early fails at "still" and one that stays open fails at "after".
TEST(MirboltSummary, EscRightClickAndAClickOnEscExitReturnButOtherKeysDoNot) {
  struct Case {
    std::string name;
    std::function<void(support::HeadlessRun&)> leave;
  };
  // The mouse case aims in pixels of 8 x 8 cells: x = 48 is column 7 and y = 192 is row 25, inside
  // "Esc: Exit", which starts at column 5 of that row.
  const std::vector<Case> cases = {
      {"Esc", [](support::HeadlessRun& r) { r.key(2.0, "Esc"); }},
      {"right click", [](support::HeadlessRun& r) { r.click(2.0, "right"); }},
      {"click on Esc: Exit", [](support::HeadlessRun& r) { r.mouse(1.9, 48, 192).click(2.0); }},
      // The summary puts the pointer on "Esc: Exit" itself.
      {"click where the pointer was put", [](support::HeadlessRun& r) { r.click(2.0); }},
  };
  for (const auto& c : cases) {
    support::HeadlessRun run;
    // The three other keys must come after F4 and before the capture at 1.8, and the leaving
    // action only at 2.0; otherwise "still" would prove nothing about them.
    run.key(1.0, "F4").key(1.5, "q").key(1.6, "F1").key(1.7, "Down").capture(1.8, "still");
    c.leave(run);
    run.capture(3.0, "after");
    run.until = 3.5;
    run.run(programs::mirboltMain);
    EXPECT_TRUE(run.shot("still").contains("Summary of Data from")) << c.name;
    EXPECT_TRUE(run.shot("after").contains("MENU OF MIRBOLT")) << c.name;
  }
}

TEST(MirboltSummary, CommandLineNamesTheFileAndHandsTheRestToTheScript) {
  support::HeadlessRun run;
  run.tail = "mydata.dat,!";  // "!" is F4 at the menu
  // No key is scheduled, so the summary can only have been opened by the script behind the comma.
  run.capture(1.0, "summary");
  run.until = 1.5;
  run.run(programs::mirboltMain);
  EXPECT_EQ(run.shot("summary").trimmedRow(1), "Summary of Data from MYDATA.DAT:");
  EXPECT_EQ(run.shot("summary").row(3).substr(28, 6), " 2000 ");  // still the built-in sample
}

TEST(MirboltSummary, LittleMemoryGivesAShorterSample) {
  struct Case {
    std::string memory;
    std::string count;
  };
  // 256 still leaves room for the full 2000 values, while 200 falls to the lower limit of the
  // capacity, 99, and the sample is cut to that count.
  for (const Case& c : {Case{"640", " 2000 "}, Case{"256", " 2000 "}, Case{"200", " 99 "}}) {
    support::HeadlessRun run;
    run.machine = "memory=" + c.memory;
    run.key(1.0, "F4").capture(2.0, "summary");
    run.until = 2.5;
    run.run(programs::mirboltMain);
    EXPECT_EQ(run.shot("summary").row(3).substr(28, c.count.size()), c.count) << c.memory;
  }
}

TEST(MirboltGraph, ScreenShowsTitleFileNameAndTheStretchWhereTheyBelong) {
  support::HeadlessRun run;
  // Two presses of V go from view 1 through view 2 to view 3. The two presses of T then switch
  // tracking off and on again, each followed by its own capture.
  run.key(1.0, "B").capture(3.0, "graph").key(4.0, "V").key(4.1, "V").capture(5.0, "view3");
  run.key(6.0, "T").capture(6.5, "untracked").key(7.0, "T").capture(7.5, "tracked");
  run.until = 8.0;
  run.run(programs::mirboltMain);
  const support::Screen& g = run.shot("graph");
  ASSERT_EQ(g.info.mode, 12);
  // Index 3 is column 4, where the title starts, and 13 is the length of the title in view 1.
  EXPECT_EQ(g.row(5).substr(3, 13), "X(t) versus t");
  EXPECT_EQ(g.find("LOGMAP.DAT"), std::make_pair(5, 43));  // ends in column 52
  EXPECT_EQ(g.find("I = 1 "), std::make_pair(24, 61));
  EXPECT_EQ(g.find("F = 2000 "), std::make_pair(25, 61));
  EXPECT_EQ(g.find("T: Untrack"), std::make_pair(11, 61));
  EXPECT_EQ(g.find("I: Initial"), std::make_pair(15, 61));
  EXPECT_EQ(g.charAt(17, 2), 'X');  // the vertical label: layout row 14 at the frame's centre
  EXPECT_EQ(g.pixel(0, 300), 3);    // the line down the left edge of the screen
  const support::Screen& v3 = run.shot("view3");
  EXPECT_EQ(v3.row(5).substr(3, 24), "X(t) vs X(t-1) vs X(t-2)");
  EXPECT_EQ(v3.row(6).substr(0, 4), "X(t)");  // the top label, layout row 5
  EXPECT_EQ(v3.find("LOGMAP.DAT"), std::make_pair(5, 43));
  EXPECT_EQ(v3.find("V: View 3"), std::make_pair(12, 61));
  EXPECT_EQ(v3.charAt(17, 2), ' ');  // the old "X" label was removed
  EXPECT_EQ(run.shot("untracked").find("T: Track  "), std::make_pair(11, 61));
  EXPECT_EQ(run.shot("tracked").find("T: Untrack"), std::make_pair(11, 61));
}

TEST(MirboltGraph, EachScreenPutsTitleNameAndStretchInItsOwnPlace) {
  using Cell = std::pair<int, int>;
  struct Case {
    std::string machine;
    int mode;
    Cell title, name, initial, finalLine, label;
    Cell view3Title;
  };
  // find gives row 0, column 0 for a text that is not on the screen, so this pair demands that the
  // file name is absent. That is the 40-column case, where the name does not fit beside the title.
  const Cell none{0, 0};
  const std::vector<Case> cases = {
      {"adapter=ega", 9, {4, 4}, {4, 43}, {20, 61}, {21, 61}, {14, 2}, {4, 4}},
      {"adapter=cga", 1, {4, 4}, none, {20, 29}, {21, 29}, {14, 2}, {4, 3}},  // 40 columns
  };
  for (const Case& c : cases) {
    support::HeadlessRun run;
    run.machine = c.machine;
    run.key(1.0, "B").capture(3.0, "view1").key(4.0, "V").key(4.1, "V").capture(5.0, "view3");
    run.until = 5.5;
    run.run(programs::mirboltMain);
    const support::Screen& v1 = run.shot("view1");
    // The mode comes first and ends the test if it is wrong, since the cell positions below hold
    // only for that screen.
    ASSERT_EQ(v1.info.mode, c.mode) << c.machine;
    EXPECT_EQ(v1.find("X(t) versus t"), c.title) << c.machine;
    EXPECT_EQ(v1.find("LOGMAP.DAT"), c.name) << c.machine;
    EXPECT_EQ(v1.find("I = 1 "), c.initial) << c.machine;
    EXPECT_EQ(v1.find("F = 2000 "), c.finalLine) << c.machine;
    EXPECT_EQ(v1.charAt(c.label.first, c.label.second), 'X') << c.machine;
    EXPECT_EQ(run.shot("view3").find("X(t) vs X(t-1) vs X(t-2)"), c.view3Title) << c.machine;
  }
}

TEST(MirboltGraph, WithoutGraphicsTheGraphRefusesAndTheMenuReturns) {
  support::HeadlessRun run;
  run.machine = "adapter=mda";
  // No key is sent between the two captures, so the menu has to come back by itself after the
  // message.
  run.key(1.0, "B").capture(1.5, "refusal").capture(4.0, "menu");
  run.until = 4.5;
  run.run(programs::mirboltMain);
  EXPECT_TRUE(run.shot("refusal").contains("This program requires at least a color graphics"));
  EXPECT_TRUE(run.shot("menu").contains("MENU OF MIRBOLT"));
}

TEST(MirboltGraph, InitialAndFinalStepBy125AndWrap) {
  support::HeadlessRun run;
  run.key(1.0, "B");
  double t = 2.0;
  for (int i = 0; i < 16; ++i, t += 0.2) {
    run.key(t, "I");
    if (i == 0) run.capture(t + 0.1, "I126");
  }
  run.capture(t, "I1");
  run.key(t + 0.2, "F").capture(t + 0.3, "F2").key(t + 0.4, "F").capture(t + 0.5, "F127");
  // On the highlighted I entry, Left steps I down: from 1 it wraps to F - 1.
  run.key(t + 0.6, "End").key(t + 0.7, "Up").key(t + 0.8, "Left").capture(t + 1.0, "down");
  run.until = t + 1.2;
  run.run(programs::mirboltMain);
  EXPECT_EQ(run.shot("I126").find("I = 126 "), std::make_pair(24, 61));
  EXPECT_EQ(run.shot("I126").row(29).substr(2, 4), "126 ");          // the time axis starts at 126
  EXPECT_EQ(run.shot("I1").find("I = 1 "), std::make_pair(24, 61));  // 16 presses: back to 1
  EXPECT_EQ(run.shot("F2").find("F = 2 "), std::make_pair(25, 61));  // F = count wraps to I + 1
  EXPECT_EQ(run.shot("F127").find("F = 127 "), std::make_pair(25, 61));
  EXPECT_EQ(run.shot("down").find("I = 126 "), std::make_pair(24, 61));
}

TEST(MirboltGraph, RecordingWritesEachValueOfOnePass) {
  support::HeadlessRun run;
  // The part before the comma is empty, so the default file name stands; {REC} turns on recording
  // to REC.DAT before B opens the graph, so the pass is recorded from its first value.
  run.tail = ",{REC}B";
  run.capture(8.0, "graph").key(9.0, "X");
  run.until = 10.0;
  run.run(programs::mirboltMain);
  const std::vector<std::string> lines = linesOf(run.dir.read("REC.DAT"));
  const TimeSeries reference = series::makeSeriesStore(16382, "LOGMAP.DAT");
  // The graph stays open until second 9, yet only one pass may be written. The assertion also
  // guards the indexing of `lines` in the loop below.
  ASSERT_EQ(lines.size(), 2000u);
  EXPECT_EQ(lines[0], ".12345");
  for (int k = 0; k < 2000; ++k) {
    std::string digits = pc::strNumber(reference.values[k]);
    // strNumber puts a blank where a minus sign would stand, and the file holds the number without
    // it, as in ".12345".
    if (digits[0] == ' ') digits.erase(0, 1);
    ASSERT_EQ(lines[k], digits) << k;
  }
  EXPECT_EQ(run.shot("graph").row(30).substr(59, 7), " 2000  ");  // the record counter
}

TEST(MirboltGraph, AFullDiskStopsTheRecordingWithAMessage) {
  support::HeadlessRun run;
  // /dev/full is a Linux device that can be opened but fails each write with "no space left", so
  // the error arises while writing and not on opening. The link must exist before the program
  // starts.
  std::filesystem::create_symlink("/dev/full", run.dir / "REC.DAT");
  run.tail = ",{REC}B";
  run.capture(3.0, "graph");
  run.until = 3.5;
  run.run(programs::mirboltMain);
  const support::Screen& g = run.shot("graph");
  EXPECT_EQ(g.row(30).substr(60, 10), "Disk full ");
  EXPECT_TRUE(g.contains("X(t) versus t"));  // the graph goes on without recording
}

TEST(MirboltGraph, BadInputKeepsItRunning) {
  // The "a," makes the first letter the file name and sends the 3000 characters that follow to the
  // script.
  std::string tail = "a,";
  // The set mixes keys, separators, blanks, a control character and a byte above 127. The "!"
  // after \xe9 is no hexadecimal digit, so it ends the escape.
  const std::string odd = "XYZ,;.-?@~ \t\x7f\xe9!%";
  for (int i = 0; i < 3000; ++i) tail += odd[static_cast<std::size_t>(i) % odd.size()];
  struct Case {
    std::string name, tail;
  };
  const std::vector<Case> cases = {
      {"a long command line", tail},
      {"a long data file name", std::string(400, 'N')},
      {"an odd script", ",B{}{}VVVVZZZTTTIIIIFFFF9S"},
  };
  for (const auto& c : cases) {
    support::HeadlessRun run;
    run.tail = c.tail;
    run.key(1.0, "Esc").key(1.2, "Esc").key(2.0, "B");
    run.type(3.0, "IFIFTVZZSSVVEPPIIFFT0123456789+-QWERTY");  // far more than the ring holds
    for (int i = 0; i < 30; ++i) {
      // Some positions lie off the 640 x 480 screen on purpose: i = 0 gives (-30, -20), and i = 16
      // gives y = 1552 % 520 - 20 = 492, below the last row.
      run.mouse(3.5 + 0.1 * i, (i * 211) % 700 - 30, (i * 97) % 520 - 20);
      run.click(3.55 + 0.1 * i, i % 5 == 4 ? "right" : "left");
    }
    run.key(8.0, "Esc").key(8.5, "Esc");
    run.until = 12.0;
    const int code = run.run(programs::mirboltMain);
    // Both ends are accepted, because the input may happen to leave the program (0) or leave it
    // running until the time is up (124). Any other code is a failure.
    EXPECT_TRUE(code == 124 || code == 0) << c.name << ": " << code << " " << run.errors;
    EXPECT_EQ(run.errors, "") << c.name;
    EXPECT_FALSE(run.screen().contains("Internal error")) << c.name;
  }
}

// ---- the graph driven batch by batch ----------------------------------------------------

struct GraphHarness {
  // The tables belong to the harness, so they outlive the Shell that drive builds from them.
  shell::ProgramTables tables = programs::mirboltTables();
  support::HeadlessRun run;

  // A mirbolt shell entering "Graph of Data" as the menu leaves it; `custom` replaces the
  // built-in series.
  void drive(const std::function<void(pc::Pc&, shell::Shell&, GraphOfData&)>& body,
             const TimeSeries* custom = nullptr) {
    // The Pc exists only during this call, so everything that looks at the screen or the state has
    // to happen inside `body`. A failed ASSERT returns from the lambda only, and the test goes on
    // after drive.
    run.run([&](pc::Pc& pc) {
      shell::Shell sh(pc, tables);
      // The menu is not run here, so the fields it would have set are filled by hand before the
      // graph is built.
      sh.state.mousePresent = pc.mouseReset() != 0;
      sh.state.lastMenuIndex = tables.lastMenuIndex;
      sh.state.menuItems = tables.menuItems;
      sh.state.explanationText = tables.explanationText;
      sh.state.currentItem = 2;
      // This has to come before seriesOf, which hands out the series prepared here.
      series::prepareSeries(sh, "");
      GraphOfData graph(sh, custom ? *custom : series::seriesOf(sh));
      ASSERT_TRUE(graph.begin());
      body(pc, sh, graph);
    });
    // Here the lambda returns by itself, so 0 is expected and not the 124 of a run that is cut
    // off.
    EXPECT_EQ(run.exitCode, 0) << run.errors;
  }
};

TEST(MirboltGraphBatches, View1RunsFromTheLeftEdgeToTheRightEdgeAndRestartsWithAPoint) {
  GraphHarness h;
  h.drive([](pc::Pc& pc, shell::Shell& sh, GraphOfData& g) {
    const auto& f = g.state.frame;
    // The frame is pinned to the constants first, because the pixel checks below read fixed
    // columns.
    ASSERT_EQ(f.left, kLeft);
    ASSERT_EQ(f.top, kTop);
    ASSERT_EQ(f.right, kRight);
    ASSERT_EQ(f.bottom, kBottom);
    const auto& values = series::seriesOf(sh).values;
    sh.state.tracking = false;
    EXPECT_EQ(g.state.index, 0);
    // One point per batch lets the test stop after an exact point and compare lastX and lastY with
    // it.
    g.state.batchSize = 1;
    g.plotBatch();
    EXPECT_EQ(g.state.lastX, kLeft);
    EXPECT_EQ(g.state.lastY, rowOf(values[0], f));
    // One point is already plotted, so 1999 more batches end on value 1999, the last of the pass,
    // which must lie on the right edge.
    for (int b = 1; b < 2000; ++b) g.plotBatch();
    EXPECT_EQ(g.state.lastX, kRight);
    EXPECT_EQ(g.state.lastY, rowOf(values[1999], f));
    EXPECT_EQ(pc.video().point(kLeft, rowOf(values[0], f)), 15);
    EXPECT_EQ(pc.video().point(kRight, rowOf(values[1999], f)), 15);
    EXPECT_EQ(g.state.index, 0);  // the pass starts again at X(0)

    // With Track on, the new pass begins with a single point, not a line from X(1999).
    sh.state.tracking = true;
    // The frame is painted black, so any white pixel found afterwards was drawn by the single
    // batch that follows.
    pc.video().line(f.left, f.top, f.right, f.bottom, 0, pc::LineKind::filledBox);
    g.plotBatch();
    EXPECT_EQ(pc.video().point(kLeft, rowOf(values[0], f)), 15);
    // A line back from the right edge would cross every column, so looking at every second one is
    // enough. The scan starts at column 40 to stay clear of the point on the left edge.
    int drawn = 0;
    for (int y = f.top; y <= f.bottom; ++y)
      for (int x = 40; x <= f.right; x += 2) drawn += pc.video().point(x, y) == 15;
    EXPECT_EQ(drawn, 0);
  });
}

TEST(MirboltGraphBatches, ViewsTwoAndThreeSkipThePointsWhosePredecessorsAreMissing) {
  GraphHarness h;
  h.drive([](pc::Pc&, shell::Shell& sh, GraphOfData& g) {
    for (int view : {1, 2}) {
      // Views count from 0 here, so 1 is view 2 and 2 is view 3; the same number says how many
      // earlier values a point needs.
      sh.state.currentView = view;
      g.initGraphView();
      EXPECT_EQ(g.state.index, view);  // starts at i = I (view 2) or I + 1 (view 3)
      g.state.batchSize = 1;
      while (g.state.index != 0) g.plotBatch();  // one whole pass, then the wrap
      const int x = g.state.lastX, y = g.state.lastY;
      // After the wrap the index is 0, where X(t-1), and in view 3 also X(t-2), does not exist.
      // View 2 therefore passes over one point and view 3 over two, leaving lastX and lastY as
      // they were.
      for (int skipped = 0; skipped < view; ++skipped) {
        g.plotBatch();
        EXPECT_EQ(std::make_pair(g.state.lastX, g.state.lastY), std::make_pair(x, y)) << view;
      }
      g.plotBatch();  // the first point of the pass is drawn
      EXPECT_NE(std::make_pair(g.state.lastX, g.state.lastY), std::make_pair(x, y)) << view;
    }
  });
}

TEST(MirboltGraphBatches, SoundPlaysOneNotePerPointAndWaitsForTheQueue) {
  TimeSeries custom = series::makeSeriesStore(99, "CUSTOM.DAT");
  const float values[] = {0.0f, 0.5f, 1.0f, 0.25f, 0.75f, 0.99f, 0.0f, 0.1f};
  // Only the count and the first eight values are replaced; the axis limits stay those of the
  // sample, 0 to 1, and the tones are reckoned from them.
  custom.count = 8;
  for (int i = 0; i < 8; ++i) custom.values[i] = values[i];
  GraphHarness h;
  // Has to be set before drive, since the whole run, log included, takes place inside it.
  h.run.tones = true;
  h.drive(
      [](pc::Pc& pc, shell::Shell& sh, GraphOfData& g) {
        sh.state.soundOn = true;
        g.initGraphView();
        EXPECT_EQ(g.state.batchSize, 1);
        for (int point = 0; point < 8; ++point) {
          const int before = g.state.index;
          g.plotBatch();
          EXPECT_EQ(g.state.index, (before + 1) % 8);
          // An empty queue after each batch shows that the batch waited for its note, so sound and
          // plot stay in step.
          EXPECT_EQ(pc.soundQueueLength(), 0);
        }
      },
      &custom);
  // After X(0): 100 Hz; 1 and .99 are above the range of tones; the wrap to X(0) has no
  // predecessor to sound.
  EXPECT_EQ(tonesOf(h.run.dir.read("tones.txt")), (std::vector<int>{100, 1700, 900, 2500, 100}));
}

TEST(MirboltGraphBatches, ZoomedViewHasNoTitleNorStretchLinesButKeepsItsLabels) {
  GraphHarness h;
  h.drive([](pc::Pc& pc, shell::Shell& sh, GraphOfData& g) {
    // The zoom must be set and the frame drawn before initGraphView, so that the view is laid out
    // for the large frame.
    sh.state.zoomed = true;
    shell::drawFrame(sh);
    g.initGraphView();
    const support::Screen s = support::capture(pc);
    EXPECT_FALSE(s.contains("X(t) versus t"));
    EXPECT_FALSE(s.contains("LOGMAP.DAT"));
    EXPECT_FALSE(s.contains("I ="));
    EXPECT_FALSE(s.contains("F ="));
    EXPECT_EQ(g.state.frame.left, 25);
    EXPECT_EQ(g.state.frame.bottom, 453);
    // Layout rows 1, 12 and 24 beside the zoomed frame, and row 25 below it, where the right
    // label ends in the very last cell without scrolling the screen.
    EXPECT_EQ(s.charAt(1, 2), '1');
    // Layout rows are stretched to the 30 text rows of this screen, which fits a factor of 1.21:
    // 12 x 1.21 = 14.52 is row 15, and 24 x 1.21 = 29.04 is row 29.
    EXPECT_EQ(s.charAt(15, 2), 'X');
    EXPECT_EQ(s.charAt(29, 2), '0');
    EXPECT_EQ(s.row(30).substr(76, 4), "2000");
    EXPECT_TRUE(s.row(30).find("time") != std::string::npos);
  });
}

TEST(MirboltGraphBatches, TrackClearsThePlotAndRestartsThePass) {
  GraphHarness h;
  h.drive([](pc::Pc& pc, shell::Shell& sh, GraphOfData& g) {
    // Fifty points are plotted first so that there is something to clear and the index has moved
    // away from 0.
    for (int b = 0; b < 50; ++b) g.plotBatch();
    g.graphKey('T', 1);
    EXPECT_FALSE(sh.state.tracking);
    EXPECT_EQ(g.state.index, 0);
    int drawn = 0;
    const auto& f = g.state.frame;
    for (int y = f.top; y < f.bottom; ++y)
      for (int x = f.left; x <= f.right; ++x) drawn += pc.video().point(x, y) == 15;
    EXPECT_EQ(drawn, 0);
    // The two blanks at the end make this label as long as "T: Untrack", so it covers the old text
    // completely.
    EXPECT_EQ(sh.state.commandLabels[6], "T: Track  ");
  });
}

}  // namespace

namespace {

TEST(MirboltGraph, SoundOnGivesOneNotePerPointInTheTonesLog) {
  support::HeadlessRun run;
  run.tones = true;
  // S turns the sound on in the middle of a pass, so R restarts it; only from there do the notes
  // follow the series from its first value.
  run.key(1.0, "B").key(2.0, "S").key(2.5, "R").key(6.0, "S");
  run.until = 7.0;
  run.run(programs::mirboltMain);
  const std::vector<int> played = tonesOf(run.dir.read("tones.txt"));
  // From the restart on: the tone of every value of the pass that lies in the tone range.
  const TimeSeries reference = series::makeSeriesStore(16382, "LOGMAP.DAT");
  std::vector<int> expected;
  // Values outside the tone range are skipped, so k can run well past 40 before forty notes are
  // collected.
  for (int k = 0; expected.size() < 40; ++k)
    if (const auto hz = series::toneFrequency(reference.values[k], 0.0f, 1.0f))
      expected.push_back(*hz);
  // The notes from before the restart stand in front, so the forty are looked for as one unbroken
  // run anywhere in the log.
  auto at = std::search(played.begin(), played.end(), expected.begin(), expected.end());
  EXPECT_NE(at, played.end()) << played.size() << " notes";
  for (int hz : played) {
    EXPECT_GE(hz, 100);
    EXPECT_LE(hz, 3201);  // round(f) for f just below the limit of 3201
  }
}

TEST(MirboltGraph, ExplainShowsTheGraphOfDataPage) {
  support::HeadlessRun run;
  run.key(1.0, "B").key(2.0, "E").capture(2.5, "page").key(3.0, "A").capture(3.5, "back");
  run.until = 4.0;
  run.run(programs::mirboltMain);
  const support::Screen& page = run.shot("page");
  EXPECT_TRUE(page.contains("Graph of Data Explanation"));
  EXPECT_EQ(page.row(2).substr(2, 40), "       This program has three views.  In");
  EXPECT_EQ(page.row(23).substr(2, 48), "  itself to the ear more easily than to the eye.");
  // The explanation is a text page, so coming back needs the graphics mode set again and the title
  // redrawn.
  EXPECT_EQ(run.shot("back").info.mode, 12);
  EXPECT_TRUE(run.shot("back").contains("X(t) versus t"));
}

}  // namespace

namespace {

TEST(MirboltKiosk, RepeatModeRunsTheAutoScriptThroughMidnight) {
  support::HeadlessRun run;
  run.tail = ",R";
  // The run starts at 23:00 and lasts two hours, so midnight falls at second 3600, where the time
  // of day drops back to 0.
  run.startSecondsOfDay = 23 * 3600;
  run.until = 2 * 3600;
  std::vector<std::string> seen;
  // Twenty samples, 10 s apart, are taken nearly an hour after midnight, so a cycle that stalled
  // at the change of day would not show the graph in them.
  for (double t = 7000; t < 7200; t += 10)
    run.at(t, [&](pc::Pc& pc) { seen.push_back(support::capture(pc).row(2)); });
  EXPECT_EQ(run.run(programs::mirboltMain), 124) << run.errors;
  EXPECT_EQ(run.errors, "");
  // Still cycling after midnight: the graph and the menu both come round.
  const auto has = [&](const std::string& text) {
    return std::any_of(seen.begin(), seen.end(),
                       [&](const std::string& r) { return r.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(has("Graph of Data"));
  EXPECT_FALSE(run.screen().contains("Internal error"));
}

}  // namespace
