// SPDX-License-Identifier: MIT
// The series store, the stepping of I and F, the tone rule, the title placement and the
// explanation section of the graph of data.
#include <gtest/gtest.h>

#include <string>

#include "series/graph_of_data.h"
#include "series/time_series.h"

namespace {

TEST(SeriesStore, CapacityFollowsFreeMemoryBetween99And16382) {
  struct Case {
    double freeBytes;
    int capacity;
  };
  const Case cases[] = {
      {1e9, 16382},  // capped
      {16.0 * (16382 + 2000), 16382},
      {16.0 * (2000 + 2000), 2000},
      {16.0 * 2000 + 8.0 * 3001, 1500},  // 1500.5: halves go to the even neighbour
      {16.0 * (2000 + 99), 99},
      {0, 99},  // never below 99
  };
  for (const auto& c : cases)
    EXPECT_EQ(series::seriesCapacity(c.freeBytes), c.capacity) << c.freeBytes;
}

TEST(SeriesStore, LogisticSampleIsComputedInDoubleAndStoredInSingle) {
  const series::TimeSeries s = series::makeSeriesStore(16382, "LOGMAP.DAT");
  ASSERT_EQ(s.count, 2000);
  ASSERT_EQ(s.values.size(), 16383u);
  EXPECT_EQ(s.values[0], 0.12345f);
  float x = 0.12345f;
  for (int k = 1; k < 2000; ++k) {
    const double d = x;
    x = static_cast<float>((4.0 * d) * (1.0 - d));
    ASSERT_EQ(s.values[k], x) << k;
  }
  EXPECT_EQ(s.minValue, 0.0f);
  EXPECT_EQ(s.maxValue, 1.0f);
  EXPECT_EQ(s.meanValue, 0.5f);
  EXPECT_EQ(s.axisLow, 0.0f);
  EXPECT_EQ(s.axisHigh, 1.0f);
  EXPECT_EQ(s.axisLowText, "0");
  EXPECT_EQ(s.axisHighText, "1");
}

TEST(SeriesStore, SmallCapacityLimitsTheSample) {
  const series::TimeSeries s = series::makeSeriesStore(150, "X");
  EXPECT_EQ(s.count, 150);
  EXPECT_EQ(s.values.size(), 151u);
  EXPECT_EQ(series::makeSeriesStore(series::seriesCapacity(0), "X").count, 99);
}

TEST(SeriesStore, FileNameIsUpperCasedWithDefault) {
  EXPECT_EQ(series::seriesFileNameOf(""), "LOGMAP.DAT");
  EXPECT_EQ(series::seriesFileNameOf("   "), "LOGMAP.DAT");
  EXPECT_EQ(series::seriesFileNameOf("  mydata.dat"), "MYDATA.DAT");
}

TEST(GraphKeys, InitialStepsBy125AndWraps) {
  int I = 1;
  for (int press = 1; press < 16; ++press) {
    I = series::stepInitialPoint(I, 2000, 2000, +1);
    ASSERT_EQ(I, 1 + 125 * press);
  }
  EXPECT_EQ(series::stepInitialPoint(I, 2000, 2000, +1), 1);     // the 16th press
  EXPECT_EQ(series::stepInitialPoint(1, 2000, 2000, -1), 1999);  // below 1: F - 1
  EXPECT_EQ(series::stepInitialPoint(126, 500, 2000, -1), 1);
  EXPECT_EQ(series::stepInitialPoint(450, 500, 2000, +1), 1);  // at or past F
}

TEST(GraphKeys, FinalWrapsToTheStartAndClimbsBackToCount) {
  int F = 2000;
  F = series::stepFinalPoint(1, F, 2000, +1);
  EXPECT_EQ(F, 2);  // I + 1
  for (int press = 1; press <= 15; ++press) {
    F = series::stepFinalPoint(1, F, 2000, +1);
    ASSERT_EQ(F, 2 + 125 * press) << press;
  }
  EXPECT_EQ(series::stepFinalPoint(1, F, 2000, +1), 2000);  // 2002 is capped
  EXPECT_EQ(series::stepFinalPoint(1, 2000, 2000, -1), 1875);
  EXPECT_EQ(series::stepFinalPoint(500, 600, 2000, -1), 2000);  // F <= I gives count
  EXPECT_EQ(series::stepFinalPoint(251, 252, 2000, +1), 377);
}

TEST(GraphSound, RangeMapsTo100Through3300HzWithTheTopSilent) {
  EXPECT_EQ(series::toneFrequency(0.0f, 0.0f, 1.0f), 100);
  EXPECT_EQ(series::toneFrequency(0.5f, 0.0f, 1.0f), 1700);
  EXPECT_EQ(series::toneFrequency(3099.0f / 3200.0f, 0.0f, 1.0f), 3199);
  EXPECT_EQ(series::toneFrequency(3101.0f / 3200.0f, 0.0f, 1.0f), std::nullopt);  // f = 3201
  EXPECT_EQ(series::toneFrequency(1.0f, 0.0f, 1.0f), std::nullopt);
  EXPECT_EQ(series::toneFrequency(-0.01f, 0.0f, 1.0f), std::nullopt);
  EXPECT_EQ(series::toneFrequency(0.3f, 2.0f, 2.0f), std::nullopt);
}

TEST(GraphTitle, TitleAndFileNameStandWhereTheScreenWidthPutsThem) {
  // 80 columns: the name ends in column 52.
  auto p = series::placeTitle("X(t) vs X(t-1) vs X(t-2)", "LOGMAP.DAT", 640, 1.21);
  EXPECT_EQ(p.row, 5);
  EXPECT_EQ(p.blanks, 51);
  EXPECT_EQ(p.titleColumn, 4);
  EXPECT_EQ(p.nameColumn, 43);
  // 40 columns: a long title moves left (at most 2) and the name no longer fits.
  p = series::placeTitle("X(t) vs X(t-1) vs X(t-2)", "LOGMAP.DAT", 320, 1.0);
  EXPECT_EQ(p.row, 4);
  EXPECT_EQ(p.blanks, 25);
  EXPECT_EQ(p.titleColumn, 3);
  EXPECT_EQ(p.nameColumn, std::nullopt);
  EXPECT_EQ(series::placeTitle("X(t) versus t", "A.DAT", 320, 1.0).nameColumn, 22);
  // A name of any length that does not fit is left out.
  EXPECT_EQ(series::placeTitle("X(t) versus t", std::string(5000, 'N'), 640, 1.0).nameColumn,
            std::nullopt);
}

TEST(GraphExplanation, SectionHas23BodyLinesEndedByAFormFeed) {
  const std::string text = series::graphExplanationText();
  const std::string title = "Graph of Data";
  const auto p = text.find(title);
  ASSERT_NE(p, std::string::npos);
  EXPECT_EQ(text.substr(0, p), "\r\n   ");
  // The viewer's rule: the body runs from after the title's line end to 5 before the form feed.
  const auto start = p + title.size() + 2;
  const auto end = text.find('\f', start) - 5;
  const std::string body = text.substr(start, end - start);
  int lines = 1;
  for (char c : body) lines += c == '\r';
  EXPECT_EQ(lines, 23);
  EXPECT_EQ(body.substr(0, 2), "\r\n");  // the first body line is empty
  EXPECT_EQ(body.substr(body.size() - 16), "than to the eye.");
  EXPECT_EQ(text.substr(text.size() - 4), "   \f");
}

}  // namespace
