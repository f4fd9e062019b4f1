// SPDX-License-Identifier: MIT
// The plot frame's rules (edges by screen and zoom, the title field, label form and
// placement), its two ways of removing old labels, and the anaglyph line's colour mixing,
// pixel by pixel.
#include <gtest/gtest.h>

#include <functional>

#include "platform/host_port.h"
#include "platform/keys.h"
#include "programs/tables.h"
#include "shell/command_bar.h"
#include "shell/plot_frame.h"
#include "tests/support/headless_run.h"

namespace {

TEST(PlotFrameRules, EdgesCentreAndSizeByScreenAndZoom) {
  struct Case {
    int width, height;
    bool zoomed;
    int left, top, right, bottom, cx, cy;
    float W, H;
  };
  const Case cases[] = {
      {640, 480, false, 26, 86, 414, 438, 220, 262, 388, 352},
      {640, 480, true, 25, 2, 634, 453, 330, 228, 609, 451},  // centre 329.5 -> 330
      {320, 200, false, 50, 86, 414, 438, 232, 262, 364, 352},
      {640, 350, true, 25, 3, 634, 453, 330, 228, 609, 450},
      {720, 348, false, 27, 87, 414, 438, 220, 262, 387, 351},  // one unit in on wide screens
  };
  for (const auto& c : cases) {
    const shell::PlotFrame f = shell::plotFrameEdges(c.width, c.height, c.zoomed);
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                 (c.zoomed ? " zoomed" : ""));
    EXPECT_EQ(f.left, c.left);
    EXPECT_EQ(f.top, c.top);
    EXPECT_EQ(f.right, c.right);
    EXPECT_EQ(f.bottom, c.bottom);
    EXPECT_EQ(f.cx, c.cx);
    EXPECT_EQ(f.cy, c.cy);
    EXPECT_EQ(f.W, c.W);
    EXPECT_EQ(f.H, c.H);
    EXPECT_EQ(f.depthScale, c.W / 5);
  }
}

TEST(PlotFrameRules, TitleFieldCentresPadsAndCuts) {
  const std::string threeD = "3-D Phase-space Plot  (Use colored glasses)";
  ASSERT_EQ(threeD.size(), 43u);
  EXPECT_EQ(shell::titleField(threeD, 640), std::string(5, ' ') + threeD + std::string(3, ' '));
  EXPECT_EQ(shell::titleField(threeD, 320), threeD.substr(0, 25));
  EXPECT_EQ(shell::titleField("Return Map", 640).size(), 51u);
  EXPECT_EQ(shell::titleField("Return Map", 640).find("Return"), 21u);  // (51 - 10) / 2 + 1
}

TEST(PlotFrameRules, LabelFormAndColumns) {
  struct Form {
    const char* text;
    const char* shown;
  };
  const Form forms[] = {{"Time", "Time"},     {"-pi", "-pi"},         {"20pi", "20pi"},
                        {"1.2", "1.2"},       {"1E+00", "1E+00"},     {"123456", "123456"},
                        {"1234567", "1E+06"}, {"-1234567", "-1E+06"}, {"2.5E+00", "3E+00"}};
  for (const auto& f : forms) EXPECT_EQ(shell::labelForm(f.text), f.shown) << f.text;
  EXPECT_EQ(shell::trimLabel(" 5"), "5");
  EXPECT_EQ(shell::trimLabel(" 0"), " 0");
  // The normal frame of a 640-pixel screen: left 26, centre 220, right 414.
  EXPECT_EQ(shell::xLabelColumn("20pi", 414, 414, 640), 49);
  EXPECT_EQ(shell::xLabelColumn("pi", 414, 414, 640), 51);
  EXPECT_EQ(shell::xLabelColumn("-pi", 26, 414, 640), 3);
  EXPECT_EQ(shell::xLabelColumn("10pi", 414, 414, 320), 23);  // 16 units per column
}

using FrameBody = std::function<void(shell::Shell&, shell::PlotFrame&, pc::Video&)>;

// A shell on a VGA screen (mode 12) with its plot frame set up in `style`.
void onFrame(const shell::PlotStyle& style, const FrameBody& body) {
  support::HeadlessRun run;
  run.run([&](pc::Pc& pc) {
    const shell::ProgramTables tables = programs::zantrellTables();
    shell::Shell sh(pc, tables);
    sh.state.commandKeys = "EX";
    sh.state.highestModeUsed = 12;
    shell::drawFrame(sh);
    shell::PlotFrame frame;
    frame.style = style;
    shell::setupPlotFrame(sh, frame);
    body(sh, frame, pc.video());
  });
  ASSERT_TRUE(run.errors.empty()) << run.errors;
}

// An anaglyph line on the 3-D view's paper (colour 15).
void onPaper(const FrameBody& body) {
  onFrame({}, [&](shell::Shell& sh, shell::PlotFrame& frame, pc::Video& video) {
    video.line(frame.left, frame.top, frame.right, frame.bottom, 15, pc::LineKind::filledBox);
    body(sh, frame, video);
  });
}

TEST(AnaglyphLine, SkipsTheStartPointAndMixesLikeInks) {
  onPaper([](shell::Shell& sh, shell::PlotFrame& f, pc::Video& video) {
    ASSERT_EQ(f.cyanEye, 11);
    ASSERT_EQ(f.redEye, 12);
    shell::anaglyphLine(sh, f, 100, 100, 100, 100, f.cyanEye);
    EXPECT_EQ(video.pixel(100, 100), 15);  // a zero-length line draws nothing
    shell::anaglyphLine(sh, f, 100, 100, 103, 101, f.cyanEye);
    EXPECT_EQ(video.pixel(100, 100), 15);
    EXPECT_EQ(video.pixel(101, 100), 11);
    EXPECT_EQ(video.pixel(102, 100), 11);
    EXPECT_EQ(video.pixel(103, 101), 11);
    EXPECT_EQ(video.pixel(103, 100), 15);
    // A red-eye line across the cyan one: the crossing takes the overlap colour, and stays so
    // when the red line is drawn again; the cyan line drawn again leaves its pixels.
    shell::anaglyphLine(sh, f, 102, 95, 102, 105, f.redEye);
    EXPECT_EQ(video.pixel(102, 100), 8);
    EXPECT_EQ(video.pixel(102, 99), 12);
    shell::anaglyphLine(sh, f, 102, 95, 102, 105, f.redEye);
    EXPECT_EQ(video.pixel(102, 100), 8);
    EXPECT_EQ(video.pixel(102, 99), 12);
    shell::anaglyphLine(sh, f, 100, 100, 103, 101, f.cyanEye);
    EXPECT_EQ(video.pixel(101, 100), 11);
    // Nothing outside the plot area, not even on its edge.
    shell::anaglyphLine(sh, f, f.left - 5, 200, f.left + 2, 200, f.cyanEye);
    EXPECT_NE(video.pixel(f.left, 200), 11);
    EXPECT_EQ(video.pixel(f.left + 1, 200), 11);
  });
}

// Old vertical-axis labels go either with the four blanks each label prints first (the usual
// style) or at the set-up, which blanks columns 1 to 6 of every row beside the frame holding a
// label (mirbolt's graph).
TEST(PlotFrameStyle, OldLabelsGoWithEachLabelOrAtTheSetUp) {
  struct Case {
    const char* what;
    shell::PlotStyle style;
    const char* afterLabel;  // columns 1 to 6 of the centre label's row
    const char* afterSetUp;
  };
  const Case cases[] = {
      {"usual", {}, " X  ef", " X  ef"},
      {"cleared at the set-up", {.setUpClearsLabels = true}, "aXcdef", "      "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    onFrame(c.style, [&](shell::Shell& sh, shell::PlotFrame& frame, pc::Video& video) {
      const int row = shell::scaledRow(sh.state, 14);  // the row of the centre label
      const auto columns1to6 = [&] {
        std::string t;
        for (int col = 1; col <= 6; ++col) t += static_cast<char>(video.charAt(row, col));
        return t;
      };
      video.printAt(row, 1, "abcdef");
      shell::labelYAxis(sh, frame, frame.cy, "X");
      EXPECT_EQ(columns1to6(), c.afterLabel);
      shell::setupPlotFrame(sh, frame);
      EXPECT_EQ(columns1to6(), c.afterSetUp);
    });
  }
}

}  // namespace

namespace {

// A demonstration that declares the Sound command (as mirbolt's graph does): S toggles the
// sound and its label, the speaker is silenced when the sound goes off, and T, a letter
// before "X" that is no shell command, goes to the demonstration's parameterKey hook.
TEST(CommandBar, SoundTogglesItsLabelAndOtherLettersGoToTheDemonstration) {
  support::HeadlessRun run;
  run.run([](pc::Pc& pc) {
    const shell::ProgramTables tables = programs::mirboltTables();
    shell::Shell sh(pc, tables);
    sh.state.commandKeys = "EPRGCSTVZXIF";
    sh.state.commandLabels.assign(sh.state.commandKeys.size(), "");
    sh.state.commandLabels[10] = "I: Initial";
    sh.state.commandLabels[11] = "F: Final";
    sh.state.demoTitle = "Graph of Data";
    int initViews = 0;
    std::string handed;
    sh.initView = [&initViews] { ++initViews; };
    sh.parameterKey = [&sh, &handed] {
      handed += sh.state.lastKey + std::to_string(sh.state.parameterDirection) + " ";
    };
    shell::startDemoScreen(sh);
    ASSERT_EQ(initViews, 1);
    auto& video = pc.video();
    const auto label = [&video](int entry) {
      std::string t;
      for (int c = 61; c < 71; ++c) t += static_cast<char>(video.charAt(5 + entry, c));
      return t;
    };
    EXPECT_EQ(label(5), "S: Sound  ");
    EXPECT_EQ(label(6), "T: Track  ");
    std::string heading;
    for (int c = 62; c < 72; ++c) heading += static_cast<char>(video.charAt(22, c));
    EXPECT_EQ(heading, "Parameters");
    const auto press = [&](const std::string& name) {
      pc::HostPort::push(pc.keyboard(), *pc::keyFromName(name));
      shell::pollCommands(sh);
    };
    press("S");
    EXPECT_TRUE(sh.state.soundOn);
    EXPECT_EQ(label(5), "S: Silence");
    pc.sound(440, 18);
    press("S");
    EXPECT_FALSE(sh.state.soundOn);
    EXPECT_EQ(label(5), "S: Sound  ");
    EXPECT_EQ(pc.soundQueueLength(), 0);
    press("T");
    press("End");   // the highlight to the last entry, F
    press("Left");  // a highlighted parameter steps down
    press("i");
    EXPECT_EQ(handed, "T1 F-1 I1 ");
    EXPECT_EQ(initViews, 1);
    press("Esc");
    EXPECT_TRUE(sh.state.exitRequested);
  });
  ASSERT_TRUE(run.errors.empty()) << run.errors;
}

}  // namespace
