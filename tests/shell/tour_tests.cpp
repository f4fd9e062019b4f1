// SPDX-License-Identifier: MIT
// The built-in tours (repeat mode with nothing else on the command line) end to end on every
// kind of display a visitor may find: each opens with its title screen, runs its
// demonstration through the script's steps, backs out and starts over, and --until ends it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "programs/tables.h"
#include "tests/support/headless_run.h"

namespace {

using support::HeadlessRun;
using support::Screen;

// What the screen shows at one moment of the tour.
struct Look {
  double at;
  const char* text;  // found somewhere on the screen
  bool graphics;     // a graphics mode (else text)
};

struct Tour {
  const char* program;
  const char* tail;
  double seconds;
  std::vector<Look> looks;
};

pc::host::ProgramMain mainOf(const std::string& program) {
  if (program == "mirbolt") return programs::mirboltMain;
  if (program == "fenwire") return programs::fenwireMain;
  return programs::zantrellMain;
}

// zantrell "@6;XAAA94;V94;V94;V94;V94;V94;V94;V94;V94;X": the title for 6 s and its curtain,
// the pendulum with A twice (A = 0.6) in its nine views, 13 s each, then the next pass.
Tour zantrellTour() {
  Tour t{"zantrell", "R", 135, {{3, "IBM PC Version 2.0", false}, {9, "A = 0.6", true}}};
  const char* views[] = {"Real-space View",  "Sin(X) versus Time", "Velocity versus Time",
                         "Phase-space Plot", "Poincare Section",   "Poincare Movie",
                         "Return Map",       "Potential Energy",   "3-D Phase-space Plot"};
  for (int k = 0; k < 9; ++k) t.looks.push_back({6 + 13.0 * k + 6.5, views[k], true});
  t.looks.push_back({127, "IBM PC Version 2.0", false});
  t.looks.push_back({133, "Real-space View", true});
  return t;
}

// mirbolt "@5;XB9;VT9;V9;X!95;.": the title for 5 s, the graph of data in three views, the
// summary of the series for 14 s, then the next pass.
Tour mirboltTour() {
  return {"mirbolt",
          ",R",
          60,
          {{2.5, "MIRBOLT", false},
           {10, "X(t) versus t", true},
           {19.5, "X(t) versus X(t-1)", true},
           {29, "X(t) vs X(t-1) vs X(t-2)", true},
           {40, "Summary of Data from LOGMAP.DAT", false},
           {49.5, "MIRBOLT", false},
           {58, "X(t) versus t", true}}};
}

// fenwire "@6XA9X": the title for 6 s, the reaction test for 9 s, again and again.
Tour fenwireTour() {
  return {"fenwire",
          "R",
          28,
          {{3, "MS-DOS Version 1.2", false},
           {10, "REACTION TIME", true},
           {18, "MS-DOS Version 1.2", false},
           {25, "REACTION TIME", true}}};
}

// fenwire on a monochrome display: the reaction test refuses it for 2 s, and the tour goes on.
Tour fenwireMonoTour() {
  return {"fenwire",
          "R",
          20,
          {{3, "MS-DOS Version 1.2", false},
           {7, "requires at least a color graphics adapter", false},
           {11, "MS-DOS Version 1.2", false},
           {15, "requires at least a color graphics adapter", false}}};
}

const char* const kMachines[] = {"", "adapter=cga", "adapter=ega", "adapter=mcga",
                                 "adapter=vga,display=mono"};

TEST(Tours, EveryBuiltInTourRunsEndToEndOnEveryDisplay) {
  for (const char* machine : kMachines) {
    const bool mono = std::string(machine).find("mono") != std::string::npos;
    for (const Tour& tour :
         {zantrellTour(), mirboltTour(), mono ? fenwireMonoTour() : fenwireTour()}) {
      SCOPED_TRACE(std::string(tour.program) + " " + tour.tail + " on '" + machine + "'");
      HeadlessRun run;
      run.machine = machine;
      run.tail = tour.tail;
      run.until = tour.seconds;
      for (std::size_t i = 0; i < tour.looks.size(); ++i)
        run.capture(tour.looks[i].at, std::to_string(i));
      EXPECT_EQ(run.run(mainOf(tour.program)), 124) << run.errors;
      EXPECT_EQ(run.errors, "");
      for (std::size_t i = 0; i < tour.looks.size(); ++i) {
        const Look& look = tour.looks[i];
        const Screen& s = run.shot(std::to_string(i));
        EXPECT_TRUE(s.contains(look.text))
            << "at " << look.at << " s, no '" << look.text << "' in:\n"
            << s.text();
        EXPECT_EQ(!s.info.text, look.graphics) << "at " << look.at << " s";
        EXPECT_FALSE(s.contains("MENU OF")) << "at " << look.at << " s";
        EXPECT_FALSE(s.contains("Internal error")) << "at " << look.at << " s";
        // The title block of a colour display is 15 on 1, in the first pass and after it.
        if (!mono && !look.graphics &&
            std::string(look.text).find("Version") != std::string::npos) {
          const auto [row, column] = s.find(look.text);
          EXPECT_EQ(s.attrAt(row, column), 0x1F) << "at " << look.at << " s";
        }
      }
    }
  }
}

}  // namespace
