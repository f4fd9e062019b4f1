// SPDX-License-Identifier: MIT
#pragma once
// Numbers as the programs print them.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// Nearest integer, halves to the even neighbour (CINT): 2.5 -> 2, 3.5 -> 4, -2.5 -> -2.
long long roundHalfEven(double x);

// The same rounding kept as a double, for hot drawing paths: nearbyint in the default rounding
// mode without the library call. Adding and taking away 2^52 leaves the magnitude rounded by
// the addition itself; magnitudes from 2^52 on (and NaN, infinities) are integral already, and
// the sign is put back, so -0.4 gives -0 like nearbyint.
inline double nearestEven(double x) {
  constexpr double kTwo52 = 4503599627370496.0;
  const double a = std::fabs(x);
  if (!(a < kTwo52)) return x;
  return std::copysign((a + kTwo52) - kTwo52, x);
}

// The standard text of a single-precision number without the trailing blank: a blank or "-"
// before the digits, no leading zero before the point, up to 7 significant digits, exponent
// form ("1.5E-08", "1E+07") where fixed form would need more than 7 digits.
// strNumber(2000) == " 2000", strNumber(.5f) == " .5", strNumber(-1.5f) == "-1.5".
std::string strNumber(float value);
std::string strNumber(long long value);

// The printed form: strNumber followed by one blank: " 2000 ", " .5 ", "-1.5 ".
std::string formatNumber(float value);
std::string formatNumber(long long value);
inline std::string formatNumber(int value) { return formatNumber(static_cast<long long>(value)); }

// The digits alone: strNumber without the leading blank of positive numbers ("2000", "-1.5").
std::string numberDigits(float value);

// Numeric picture formats: "#" digit positions (leading zeros blank, except the single digit
// before the point), "." the point, "^^^^" a four-character exponent ("E+03"). Right-aligned,
// rounded to the positions given. A value too wide for the field is printed with a leading
// "%" and its full digits. formatUsing("##.#", .4) == " 0.4", formatUsing("#^^^^", 1234) ==
// "1E+03", formatUsing("############.#", 3.3) == "           3.3".
std::string formatUsing(std::string_view picture, double value);

// The numeric value of a text (VAL): leading blanks, tabs and line feeds skipped, then the
// longest prefix of optional sign, digits, optional point and fraction, optional exponent
// (E or D); 0 when there is none.
double val(std::string_view text);

}  // namespace pc
