// SPDX-License-Identifier: MIT
// The explanation text's section form and the body the viewer prints from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "pendulum/pendulum_demo.h"
#include "shell/explanation.h"

namespace {

// Checks the raw section, a title line, CR LF line ends and a closing form feed, and then the body
// that explanationBody cuts out of a text holding several sections.
TEST(ExplanationText, PendulumSectionHasItsTwentyFiveLinesAndClosingFormFeed) {
  const std::string text = pendulum::explanationSection();
  EXPECT_EQ(text.rfind("   Driven Pendulum\r\n", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 7), ".\r\n   \f");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
  EXPECT_NE(text.find("\r\n                        x'' + Bx' + sin(x) = A sin wt\r\n\r\n"),
            std::string::npos);
}

TEST(ExplanationText, BodyRunsFromTheEmptyFirstLineToTheLastTextLine) {
  const std::string text = "   Other\r\n\r\n x\r\n   \f" + pendulum::explanationSection();
  const std::string body = shell::explanationBody(text, "Driven Pendulum");
  EXPECT_EQ(body.rfind("\r\n        In this driven pendulum", 0), 0u);
  EXPECT_EQ(body.back(), '.');
  EXPECT_EQ(std::count(body.begin(), body.end(), '\r'), 23);  // 24 body lines
  // The title line and the closing CR LF, blanks and form feed are dropped, while the empty first
  // line stays as a leading CR LF. An unknown title, or a section without its form feed, gives an
  // empty string.
  EXPECT_EQ(shell::explanationBody(text, "Other"), "\r\n x");
  EXPECT_EQ(shell::explanationBody(text, "Lorenz Attractor"), "");
  EXPECT_EQ(shell::explanationBody("   Broken\r\nno end", "Broken"), "");
}

}  // namespace
