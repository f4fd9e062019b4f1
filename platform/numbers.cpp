// SPDX-License-Identifier: MIT
#include "platform/numbers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace pc {

long long roundHalfEven(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9.2e18) return 9200000000000000000LL;
  if (x <= -9.2e18) return -9200000000000000000LL;
  const double lower = std::floor(x);
  const double diff = x - lower;
  double r = lower;
  if (diff > 0.5) {
    r = lower + 1;
  } else if (diff == 0.5) {
    r = std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
  }
  return static_cast<long long>(r);
}

namespace {

// The 7 significant digits of |v| (trailing zeros removed) and the decimal exponent of the
// first digit, as single precision prints them.
void significantDigits(double magnitude, std::string& digits, int& exponent) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6e", magnitude);
  // buf: d.dddddde[+-]XX
  digits.clear();
  digits.push_back(buf[0]);
  const char* p = buf + 2;
  while (*p != 'e') digits.push_back(*p++);
  exponent = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

std::string exponentText(int exponent) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return buf;
}

std::string unsignedSingle(float value) {
  const double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude == 0) return "0";
  if (std::isinf(magnitude)) return "3.402823E+38";  // overflow shows the largest single
  if (std::isnan(magnitude)) return "0";
  std::string digits;
  int e = 0;
  significantDigits(magnitude, digits, e);
  const int n = static_cast<int>(digits.size());
  const bool fixed = e >= 0 ? e + 1 <= 7 : (-e - 1) + n <= 7;
  if (!fixed) {
    std::string out(1, digits[0]);
    if (n > 1) out += "." + digits.substr(1);
    return out + exponentText(e);
  }
  if (e >= 0) {
    std::string intPart = digits.substr(0, std::min(n, e + 1));
    while (static_cast<int>(intPart.size()) < e + 1) intPart.push_back('0');
    std::string frac = n > e + 1 ? digits.substr(static_cast<std::size_t>(e + 1)) : "";
    return frac.empty() ? intPart : intPart + "." + frac;
  }
  return "." + std::string(static_cast<std::size_t>(-e - 1), '0') + digits;
}

}  // namespace

std::string strNumber(float value) {
  const std::string body = unsignedSingle(value);
  return (value < 0 && body != "0" ? "-" : " ") + body;
}

std::string strNumber(long long value) {
  if (value < 0) {
    // Negate in unsigned arithmetic so the smallest value is printed correctly.
    const unsigned long long magnitude = 0ULL - static_cast<unsigned long long>(value);
    return "-" + std::to_string(magnitude);
  }
  return " " + std::to_string(value);
}

std::string formatNumber(float value) { return strNumber(value) + " "; }
std::string formatNumber(long long value) { return strNumber(value) + " "; }

std::string numberDigits(float value) {
  std::string s = strNumber(value);
  if (!s.empty() && s[0] == ' ') s.erase(0, 1);
  return s;
}

namespace {

// The numeric field of a picture: '#' before the point, the point, '#' after, "^^^^".
struct Field {
  std::size_t begin = 0, end = 0;  // [begin, end) within the picture
  int intDigits = 0, decimals = 0;
  bool point = false, exponent = false;
};

Field findField(std::string_view picture) {
  Field f;
  std::size_t i = 0;
  while (i < picture.size() && picture[i] != '#' &&
         !(picture[i] == '.' && i + 1 < picture.size() && picture[i + 1] == '#'))
    ++i;
  f.begin = i;
  while (i < picture.size() && picture[i] == '#') ++f.intDigits, ++i;
  if (i < picture.size() && picture[i] == '.') {
    f.point = true;
    ++i;
    while (i < picture.size() && picture[i] == '#') ++f.decimals, ++i;
  }
  if (picture.substr(i, 4) == "^^^^") {
    f.exponent = true;
    i += 4;
  }
  f.end = i;
  return f;
}

// The decimal digits of a magnitude to 15 significant digits, which drops the binary tail of
// a double (0.15 is 0.15 here, not 0.1499...): magnitude = d0.d1d2... x 10^exponent.
void decimalDigits(double magnitude, std::string& digits, int& exponent) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", magnitude);
  digits.clear();
  const char* p = buf;
  for (; *p != 'e'; ++p)
    if (*p != '.') digits.push_back(*p);
  exponent = std::atoi(p + 1);
}

// Keeps `keep` significant digits, rounding halves away from zero as the picture formats do;
// a carry out of the first digit raises the exponent. An empty result means zero.
std::string roundDigits(std::string digits, int& exponent, int keep) {
  if (keep < 0) return "";
  if (keep == 0) {
    if (digits[0] < '5') return "";
    ++exponent;
    return "1";
  }
  if (static_cast<std::size_t>(keep) >= digits.size()) {
    digits.resize(static_cast<std::size_t>(keep), '0');
    return digits;
  }
  const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
  digits.resize(static_cast<std::size_t>(keep));
  if (!up) return digits;
  int i = keep - 1;
  while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
    digits[static_cast<std::size_t>(i--)] = '0';
  if (i < 0) {
    digits.insert(digits.begin(), '1');
    digits.pop_back();
    ++exponent;
  } else {
    ++digits[static_cast<std::size_t>(i)];
  }
  return digits;
}

std::string fixedField(const Field& f, double value) {
  const double magnitude = std::fabs(value);
  if (!std::isfinite(magnitude)) return "%" + strNumber(static_cast<float>(value));
  const auto decimals = static_cast<std::size_t>(f.decimals);
  std::string intPart = "0", frac(decimals, '0');
  if (magnitude > 0) {
    std::string digits;
    int e = 0;
    decimalDigits(magnitude, digits, e);
    digits = roundDigits(digits, e, e + 1 + f.decimals);
    if (!digits.empty()) {
      digits.resize(static_cast<std::size_t>(std::max(1, e + 1 + f.decimals)),
                    '0');  // after a carry
      if (e >= 0) {
        intPart = digits.substr(0, static_cast<std::size_t>(e + 1));
        frac = digits.substr(static_cast<std::size_t>(e + 1));
      } else {
        frac = std::string(static_cast<std::size_t>(-e - 1), '0') + digits;
      }
    }
  }
  const bool allZero = intPart == "0" && frac.find_first_not_of('0') == std::string::npos;
  std::string text = f.intDigits == 0 && intPart == "0" ? "" : intPart;
  if (f.point) text += "." + frac;
  if (value < 0 && !allZero) text = "-" + text;
  const std::size_t width = static_cast<std::size_t>(f.intDigits + (f.point ? 1 : 0) + f.decimals);
  // A negative number gives up the zero before the point for its sign when it must.
  if (text.size() > width && text.rfind("-0.", 0) == 0) text.erase(1, 1);
  if (text.size() > width) return "%" + text;
  return std::string(width - text.size(), ' ') + text;
}

// With two or more positions before the point, the first holds the sign (a blank or "-"), as
// in " 2.35E+02" of "##.##^^^^"; "#^^^^" has its one digit and shows a "-" in front.
std::string exponentField(const Field& f, double value) {
  const bool signPosition = f.intDigits >= 2;
  const int intDigits = signPosition ? f.intDigits - 1 : 1;
  const int total = intDigits + f.decimals;
  const double magnitude = std::fabs(value);
  std::string digits(static_cast<std::size_t>(total), '0');
  int e = 0;
  if (!std::isfinite(magnitude)) {
    digits.assign(static_cast<std::size_t>(total), '9');
    e = 38 + intDigits - 1;
  } else if (magnitude > 0) {
    decimalDigits(magnitude, digits, e);
    digits = roundDigits(digits, e, total);
  } else {
    e = intDigits - 1;
  }
  std::string text = digits.substr(0, static_cast<std::size_t>(intDigits));
  if (f.point) text += "." + digits.substr(static_cast<std::size_t>(intDigits));
  text += exponentText(e - (intDigits - 1));
  if (signPosition) return (value < 0 ? "-" : " ") + text;
  if (value < 0) text = "-" + text;
  return text;
}

}  // namespace

std::string formatUsing(std::string_view picture, double value) {
  const Field f = findField(picture);
  if (f.intDigits == 0 && f.decimals == 0)
    return std::string(picture) + strNumber(static_cast<float>(value));
  std::string out(picture.substr(0, f.begin));
  out += f.exponent ? exponentField(f, value) : fixedField(f, value);
  out += picture.substr(f.end);
  return out;
}

double val(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number.push_back(text[i++]);
  bool anyDigit = false;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    number.push_back(text[i++]);
    anyDigit = true;
  }
  if (i < text.size() && text[i] == '.') {
    number.push_back(text[i++]);
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      number.push_back(text[i++]);
      anyDigit = true;
    }
  }
  if (!anyDigit) return 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent.push_back(text[j++]);
    bool expDigit = false;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
      exponent.push_back(text[j++]);
      expDigit = true;
    }
    if (expDigit) number += exponent;
  }
  // from_chars does not look at the locale; it refuses a leading '+'.
  const char* first = number.data();
  if (*first == '+') ++first;
  double result = 0;
  const auto [ptr, ec] = std::from_chars(first, number.data() + number.size(), result);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    // Too small: 0; too large: the largest finite value of the sign.
    const bool tiny = number.find('-', 1) != std::string::npos;
    if (tiny) return 0;
    return number[0] == '-' ? -1.7976931348623157e308 : 1.7976931348623157e308;
  }
  return result;
}

}  // namespace pc
