// SPDX-License-Identifier: MIT
// The pure rules of the reaction-time demonstration: histogram bins, the fall, the key mark
// and the fixed-start random generator.
#include <gtest/gtest.h>

#include <vector>

#include "platform/keys.h"
#include "reaction/reaction_demo.h"
#include "reaction/reaction_random.h"

namespace {

TEST(ReactionRules, BinIsNearestIntegerOfSixteenTimesPlusHalfWithHalvesToEven) {
  struct Case {
    float elapsed;
    int bin;
  };
  const Case cases[] = {
      {0.0f, 0},    {0.01f, 1}, {0.23f, 4},  // 16 x 0.23 + 0.5 = 4.18
      {0.0625f, 2},                          // 1.5 -> 2
      {0.125f, 2},                           // 2.5 -> 2
      {0.1875f, 4},                          // 3.5 -> 4
      {0.41f, 7},   {0.5f, 8},               // 8.5 -> 8: the last bin
  };
  for (const auto& c : cases) EXPECT_EQ(reaction::reactionBin(c.elapsed), c.bin) << c.elapsed;
}

TEST(ReactionRules, NoteFallsAsABodyInFreeFall) {
  EXPECT_EQ(reaction::fallTop(0.0f), 1);
  EXPECT_EQ(reaction::fallTop(0.1f), 11);    // 9.8 + 1
  EXPECT_EQ(reaction::fallTop(0.41f), 166);  // still on the screen (<= 167)
  EXPECT_GT(reaction::fallTop(0.42f), 167);  // its lower edge would pass y = 199
  EXPECT_LE(reaction::fallTop(1.0f), 1000);
  EXPECT_GT(reaction::fallTop(1.011f), 1000);  // the next trial starts about 1.01 s on
}

TEST(ReactionRules, KeyMarkMovesAndWrapsWithinTheKeyList) {
  using namespace pc::key;
  struct Case {
    int row, scan, expected;
  };
  const Case cases[] = {{19, down, 20}, {25, down, 19}, {19, up, 25}, {22, up, 21},
                        {23, home, 19}, {20, end, 25},  {21, f1, 21}};
  for (const auto& c : cases)
    EXPECT_EQ(reaction::moveKeyMark(c.row, c.scan), c.expected) << c.row << " " << c.scan;
  EXPECT_EQ(reaction::keyLetterOfRow(19), 'A');
  EXPECT_EQ(reaction::keyLetterOfRow(25), 'X');
  EXPECT_EQ(reaction::keyLetterOfRow(18), 0);
}

TEST(ReactionRandom, EveryStartGivesTheSameUniformSequence) {
  reaction::ReactionRandom a, b;
  std::vector<float> first;
  double sum = 0;
  for (int i = 0; i < 10000; ++i) {
    const float r = a.next();
    ASSERT_EQ(r, b.next());
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
    if (i < 3) first.push_back(r);
    sum += r;
  }
  EXPECT_NE(first[0], first[1]);
  EXPECT_NEAR(sum / 10000, 0.5, 0.02);
}

}  // namespace
