// SPDX-License-Identifier: MIT
// Runs that always end: repeat-mode scripts that the menu uses up without waiting, on colour
// and monochrome displays, end at --until, and the quit key (Ctrl+Home, then Esc) ends them.
#include <gtest/gtest.h>

#include "programs/tables.h"
#include "tests/support/headless_run.h"

namespace {

using support::HeadlessRun;

struct Tail {
  const char* program;
  const char* machine;
  const char* tail;
  double endsBy = 3.0 + 0.5 + 0.2;  // with Ctrl+Home at 3 s: the quit rule's half second,
                                    // after the next clock tick of a pass that read no key
};

pc::host::ProgramMain mainOf(const std::string& program) {
  if (program == "mirbolt") return programs::mirboltMain;
  if (program == "fenwire") return programs::fenwireMain;
  return programs::zantrellMain;
}

// Scripts whose every pass the menu takes without a timed step: "." and "X" end the pass or
// name no item, and "9" names none either, since the menu takes the script's characters at
// once on every display; and a pass
// that waits (fenwire's two-second message on a monochrome display) but never reads the
// keyboard, which takes the key when the pass ends, at 4 s.
const Tail kTails[] = {
    {"zantrell", "display=mono", "9R"},
    {"zantrell", "", "9R"},
    {"zantrell", "display=mono", "XR"},
    {"zantrell", "adapter=cga", "XR"},
    {"zantrell", "display=mono", ".R"},
    {"zantrell", "", ".R"},
    {"zantrell", "", "{LOG}.R"},
    {"fenwire", "", ".R"},
    {"fenwire", "display=mono", ".R"},
    {"fenwire", "display=mono", "AR", 4.0 + 0.6},
    {"mirbolt", "", ",.R"},
    {"mirbolt", "display=mono", ",.R"},
};

std::string nameOf(const Tail& t) {
  return std::string(t.program) + " " + t.machine + " " + t.tail;
}

TEST(RepeatRun, ScriptsTheMenuUsesUpAtOnceStillEndAtTheTimeLimit) {
  for (const Tail& t : kTails) {
    HeadlessRun run;
    run.machine = t.machine;
    run.tail = t.tail;
    run.until = 5;
    EXPECT_EQ(run.run(mainOf(t.program)), 124) << nameOf(t) << run.errors;
    EXPECT_NEAR(run.endSeconds(), 5.0, 1e-6) << nameOf(t);
  }
}

TEST(RepeatRun, QuitKeyEndsEveryRepeatRunWithANormalEnd) {
  for (const Tail& t : kTails) {
    HeadlessRun run;
    run.machine = t.machine;
    run.tail = t.tail;
    run.until = 20;
    run.events = "3 key Ctrl+Home\n3.2 key Esc\n";
    EXPECT_EQ(run.run(mainOf(t.program)), 0) << nameOf(t) << run.errors;
    EXPECT_LT(run.endSeconds(), t.endsBy) << nameOf(t);
    EXPECT_EQ(run.screen().text().find_first_not_of('\n'), std::string::npos) << nameOf(t);
  }
}

}  // namespace
