// SPDX-License-Identifier: MIT
// The number form, the picture formats, round-half-even and VAL.
#include <gtest/gtest.h>

#include "platform/numbers.h"

namespace {

struct FloatCase {
  float value;
  const char* printed;
};

TEST(NumberForm, SingleCasesAsPrinted) {
  const FloatCase cases[] = {
      {.5f, " .5 "},
      {2000.f, " 2000 "},
      {-.25f, "-.25 "},
      {-1.5f, "-1.5 "},
      {0.f, " 0 "},
      {100.f, " 100 "},
      {1.f / 3.f, " .3333333 "},
      {123456.7f, " 123456.7 "},
      {1234567.f, " 1234567 "},
      {1e7f, " 1E+07 "},
      {12345678.f, " 1.234568E+07 "},
      {.0001f, " .0001 "},
      {1e-7f, " .0000001 "},  // 7 digits in fixed form still
      {1e-8f, " 1E-08 "},
      {1.5e-8f, " 1.5E-08 "},
      {1.234567e-3f, " 1.234567E-03 "},
      {-2.5e12f, "-2.5E+12 "},
      {0.1f, " .1 "},  // the float's binary tail does not show
  };
  for (const auto& c : cases) EXPECT_EQ(pc::formatNumber(c.value), c.printed) << c.value;
}

TEST(NumberForm, IntegersAndDigits) {
  EXPECT_EQ(pc::formatNumber(2000), " 2000 ");
  EXPECT_EQ(pc::formatNumber(-7), "-7 ");
  EXPECT_EQ(pc::strNumber(0LL), " 0");
  EXPECT_EQ(pc::strNumber(static_cast<long long>(-9223372036854775807LL - 1)),
            "-9223372036854775808");
  EXPECT_EQ(pc::numberDigits(640.f), "640");
  EXPECT_EQ(pc::numberDigits(-1.5f), "-1.5");
}

TEST(PictureFormat, Table) {
  struct Case {
    const char* picture;
    double value;
    std::string expected;
  };
  const Case cases[] = {
      {"##.#", .4, " 0.4"},
      {"##.#", .7, " 0.7"},
      {"##.#", 1.0, " 1.0"},
      {"##.#", 12.34, "12.3"},
      {"##.#", 123.4, "%123.4"},  // too wide: "%" and the whole number
      {"##.##", .05, " 0.05"},
      {"##.##", .5, " 0.50"},
      {"##.##", -.5, "-0.50"},
      {"#.##", .23, "0.23"},
      {"#.##", 1.5, "1.50"},
      {"#.##", -.5, "-.50"},  // the zero makes room for the sign
      {"#.##", 12.5, "%12.50"},
      {"#^^^^", 1234, "1E+03"},
      {"#^^^^", .00012, "1E-04"},
      {"#^^^^", 9.6, "1E+01"},  // rounding carries into the exponent
      {"#^^^^", 0, "0E+00"},
      {"############.#", 3.3, "           3.3"},
      {"############.#", 2.0, "           2.0"},
      {"############.#", 6.22, "           6.2"},
      {"A = ##.#", .4, "A =  0.4"},  // text around the field is kept
      // Halves round away from zero on the decimal value, not on its binary tail.
      {"#.#", .25, "0.3"},
      {"#.#", .15, "0.2"},
      {"#.##", 2.675, "2.68"},
      {"##.#", -0.25, "-0.3"},
      {"#.#", 9.96, "%10.0"},  // the carry widens the number
      {"#.#", .04, "0.0"},
      {"#.#", -.04, "0.0"},  // no sign on a zero
      {".##", .5, ".50"},
      {"##", 2.5, " 3"},
      {"##.##^^^^", 234.56, " 2.35E+02"},  // the first position holds the sign
      {"##.##^^^^", -234.56, "-2.35E+02"},
      {"#^^^^", -1234, "-1E+03"},
      {"#^^^^", 1e-300, "1E-300"},
      {"###.#", 1e300, "%1" + std::string(300, '0') + ".0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pc::formatUsing(c.picture, c.value), c.expected) << c.picture << " " << c.value;
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  const std::pair<double, long long> cases[] = {
      {0.5, 0},   {1.5, 2},    {2.5, 2},    {3.5, 4},   {-0.5, 0}, {-1.5, -2},
      {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.7, -3}, {7.0, 7},  {1e30, 9200000000000000000LL}};
  for (const auto& [x, r] : cases) EXPECT_EQ(pc::roundHalfEven(x), r) << x;
}

TEST(Val, LongestNumericPrefix) {
  const std::pair<const char*, double> cases[] = {
      {" 12abc", 12}, {"-3.5E2", -350}, {"", 0},           {".5", .5},
      {"abc", 0},     {"1e", 1},        {"\t\n 7", 7},     {"+4", 4},
      {"1D2", 100},   {"-", 0},         {"3.30 DOS", 3.3}, {"1e999", 1.7976931348623157e308},
      {"1e-999", 0}};
  for (const auto& [text, value] : cases) EXPECT_DOUBLE_EQ(pc::val(text), value) << text;
}

}  // namespace
