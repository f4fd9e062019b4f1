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

std::string fixedField(const Field& f, double value) {
  const bool negative = value < 0;
  char buf[512];
  const double magnitude = std::fabs(value);
  if (!std::isfinite(magnitude) || magnitude >= 1e300) return "%" + strNumber(static_cast<float>(value));
  std::snprintf(buf, sizeof buf, "%.*f", f.decimals, magnitude);
  std::string text = buf;
  if (f.intDigits == 0 && text.rfind("0", 0) == 0 && text.size() > 1) text.erase(0, 1);
  if (f.intDigits == 0 && text == "0") text = "";
  if (f.point && f.decimals == 0) text += ".";
  const bool allZero = text.find_first_not_of("0.") == std::string::npos;
  if (negative && !allZero) text = "-" + text;
  const std::size_t width =
      static_cast<std::size_t>(f.intDigits + (f.point ? 1 : 0) + f.decimals);
  if (text.size() > width && negative && text.rfind("-0.", 0) == 0) text.erase(1, 1);
  if (text.size() > width) return "%" + text;
  return std::string(width - text.size(), ' ') + text;
}

std::string exponentField(const Field& f, double value) {
  const int intDigits = std::max(1, f.intDigits);
  const int total = intDigits + f.decimals;
  const double magnitude = std::fabs(value);
  std::string digits;
  int e = 0;
  if (magnitude == 0 || !std::isfinite(magnitude)) {
    digits.assign(static_cast<std::size_t>(total), '0');
    e = 0;
    if (!std::isfinite(magnitude)) digits.assign(static_cast<std::size_t>(total), '9'), e = 38;
  } else {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", total - 1, magnitude);
    const char* p = buf;
    while (*p != 'e') {
      if (*p != '.') digits.push_back(*p);
      ++p;
    }
    e = std::atoi(p + 1) - (intDigits - 1);
  }
  std::string text = digits.substr(0, static_cast<std::size_t>(intDigits));
  if (f.point) text += "." + digits.substr(static_cast<std::size_t>(intDigits));
  text += exponentText(e);
  if (value < 0) text = "-" + text;
  return text;
}

}  // namespace

std::string formatUsing(std::string_view picture, double value) {
  const Field f = findField(picture);
  if (f.intDigits == 0 && f.decimals == 0) return std::string(picture) + strNumber(static_cast<float>(value));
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
