// SPDX-License-Identifier: MIT
// fenwire's reaction-time demonstration reached through the whole program: from the menu,
// from a script, and under bad input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/tables.h"
#include "tests/support/headless_run.h"

namespace {

TEST(Fenwire, MenuLetterAStartsTheDemonstrationAndXReturnsToTheMenu) {
  support::HeadlessRun run;
  run.key(1.0, "a").capture(1.5, "demo").key(2.0, "x").capture(2.5, "menu");
  // The script never quits the program, so the run lasts until this limit and the expected code is
  // 124, not 0.
  run.until = 3.0;
  EXPECT_EQ(run.run(programs::fenwireMain), 124) << run.errors;
  const support::Screen& demo = run.shot("demo");
  EXPECT_EQ(demo.info.mode, 1);
  EXPECT_EQ(demo.trimmedRow(1), "REACTION TIME");
  EXPECT_EQ(demo.trimmedRow(25), "X: Exit demo");
  EXPECT_TRUE(run.shot("menu").contains("MENU OF FENWIRE"));
}

TEST(Fenwire, AutoScriptWatchesOneTrialAndComesBack) {
  support::HeadlessRun run;
  // The two captures straddle the end of the trial: at 9 s the demonstration must still be
  // showing, by 20 s the menu must be back.
  run.key(1.0, "F5").capture(9.0, "demo").capture(20.0, "menu");
  run.until = 21.0;
  run.run(programs::fenwireMain);
  EXPECT_EQ(run.shot("demo").trimmedRow(1), "REACTION TIME");
  EXPECT_TRUE(run.shot("menu").contains("MENU OF FENWIRE"));
}

TEST(Fenwire, BadCommandLinesAndInputKeepItRunning) {
  std::string longLine;
  const std::string odd = "AEX,;.-?@~ {}[]()!%\x01\xfe";
  // Cycles through the 21 characters of odd, control and high bytes included, to fill 4000.
  for (int i = 0; i < 4000; ++i) longLine += odd[static_cast<std::size_t>(i) % odd.size()];
  const std::vector<std::string> tails = {
      longLine, std::string(300, 'A'), "[echo hi]{DATA}A", "(((", "-", ";;;;;;;;"};
  for (const std::string& tail : tails) {
    support::HeadlessRun run;
    run.tail = tail;
    run.key(0.5, "Esc").key(0.7, "Esc").key(1.0, "A");
    run.type(1.5, "CDIRACCDDIIEAAAAXQ");
    for (int i = 0; i < 20; ++i) {
      // x spans -30 to 669 and y -20 to 239, so some moves aim off the screen: i = 4 gives (662,
      // 216).
      run.mouse(2.0 + 0.1 * i, (i * 173) % 700 - 30, (i * 59) % 260 - 20);
      run.click(2.05 + 0.1 * i, i % 4 == 3 ? "right" : "left");
    }
    run.until = 8.0;
    const int code = run.run(programs::fenwireMain);
    // The random-looking input may or may not leave the program, so both endings pass.
    EXPECT_TRUE(code == 124 || code == 0) << tail.substr(0, 20) << ": " << code << run.errors;
    EXPECT_EQ(run.errors, "") << tail.substr(0, 20);
  }
}

}  // namespace

namespace {

TEST(FenwireKiosk, RepeatModeKeepsMeasuringThroughMidnight) {
  support::HeadlessRun run;
  run.tail = "R";
  // Starting at 23:00 puts midnight 3600 s into the two-hour run.
  run.startSecondsOfDay = 23 * 3600;
  run.until = 2 * 3600;
  int demoSightings = 0;
  // Samples every 5 s from 00:40 to just before 01:00, 240 in all, so sightings can only come from
  // after midnight.
  for (double t = 6000; t < 7200; t += 5)
    run.at(t, [&](pc::Pc& pc) { demoSightings += support::capture(pc).contains("REACTION TIME"); });
  EXPECT_EQ(run.run(programs::fenwireMain), 124) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_GT(demoSightings, 10);
}

}  // namespace
