// SPDX-License-Identifier: MIT
#pragma once
// Exists because the C++ library of Debian's Emscripten has only the integer from_chars/to_chars.
// The floating-point ones for the web build, included ahead of every source of a web build;
// they behave as the standard's: the C locale, no leading blanks or '+', the shortest form
// that reads back exactly.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace brakemoor_web_charconv {

inline std::from_chars_result parse(const char* first, const char* last, double& value,
                                    std::chars_format fmt) {
  // strtod would skip a leading blank and accept a plus, so these are turned away before it sees
  // them.
  if (first >= last || *first == ' ' || *first == '\t' || *first == '+' || *first == '\n')
    return {first, std::errc::invalid_argument};
  // strtod needs a terminated string, which the caller's range need not be.
  std::string s(first, last);
  // The general and fixed forms stop at an "x", where strtod would read hexadecimal.
  const std::size_t x = s.find_first_of("xX");
  // With the tail cut, "0x1F" reads as 0 and the returned pointer stands on the x.
  if (x != std::string::npos && fmt != std::chars_format::hex) s.erase(x);
  if (fmt == std::chars_format::fixed) {
    const std::size_t e = s.find_first_of("eE");
    if (e != std::string::npos) s.erase(e);
  }
  // strtod sets errno on a range error but never clears it, so an old ERANGE would reject a good
  // number.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end == s.c_str()) return {first, std::errc::invalid_argument};
  // The cuts above only shorten the tail, so an offset in the copy is the same offset in the
  // caller's range.
  const char* ptr = first + (end - s.c_str());
  if (errno == ERANGE) return {ptr, std::errc::result_out_of_range};
  value = v;
  return {ptr, std::errc()};
}

inline std::to_chars_result put(char* first, char* last, const std::string& s) {
  // Nothing is written when the text does not fit, and no terminating zero is added when it does.
  if (static_cast<std::size_t>(last - first) < s.size()) return {last, std::errc::value_too_large};
  std::memcpy(first, s.data(), s.size());
  return {first + s.size(), std::errc()};
}

// The shortest of the fixed and scientific forms that reads back as `v` (fixed on a tie).
inline std::string shortest(double v) {
  if (std::isnan(v)) return std::signbit(v) ? "-nan" : "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  char buf[64];
  int precision = 1;
  // Tries 1 to 16 significant digits until one reads back equal; 17 are enough for every double,
  // so that case needs no test.
  for (; precision < 17; ++precision) {
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, v);
  std::string t(buf);
  const bool negative = t[0] == '-';
  if (negative) t.erase(0, 1);
  const std::size_t e = t.find('e');
  std::string digits = t.substr(0, e);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exponent = std::atoi(t.c_str() + e + 1);
  std::string sci = digits.substr(0, 1);
  if (digits.size() > 1) sci += "." + digits.substr(1);
  char ex[16];
  std::snprintf(ex, sizeof ex, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  sci += ex;
  std::string fixed;
  const int n = static_cast<int>(digits.size());
  if (exponent >= 0) {
    // The digits end at or before the units place, so zeros fill up: "12" with exponent 3 gives
    // "1200". Otherwise the point falls inside, as "12345" with exponent 3 gives "1234.5".
    if (exponent + 1 >= n) {
      fixed = digits + std::string(static_cast<std::size_t>(exponent + 1 - n), '0');
    } else {
      fixed = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
              digits.substr(static_cast<std::size_t>(exponent + 1));
    }
  } else {
    fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  // 100000 becomes "1e+05" (5 characters against 6), while 0.001 ties with "1e-03" and stays
  // fixed.
  const std::string& best = fixed.size() <= sci.size() ? fixed : sci;
  return (negative ? "-" : "") + best;
}

}  // namespace brakemoor_web_charconv

#include <algorithm>

namespace std {

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format fmt = chars_format::general) {
  return brakemoor_web_charconv::parse(first, last, value, fmt);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format fmt = chars_format::general) {
  double d = 0;
  from_chars_result r = brakemoor_web_charconv::parse(first, last, d, fmt);
  if (r.ec == errc()) value = static_cast<float>(d);
  return r;
}
inline to_chars_result to_chars(char* first, char* last, double value) {
  return brakemoor_web_charconv::put(first, last, brakemoor_web_charconv::shortest(value));
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt,
                                int precision) {
  // In fixed form the largest double has 309 digits before the point.
  char buf[400];
  const char* form = fmt == chars_format::fixed        ? "%.*f"
                     : fmt == chars_format::scientific ? "%.*e"
                     : fmt == chars_format::hex        ? "%.*a"
                                                       : "%.*g";
  std::snprintf(buf, sizeof buf, form, precision, value);
  return brakemoor_web_charconv::put(first, last, buf);
}

}  // namespace std
