// SPDX-License-Identifier: MIT
#pragma once
// ASCII letter case, whatever the process's locale: only a-z and A-Z change (code page 437's
// own letters above 127 are left alone; the launcher's upper-casing adds its seven).
#include <string>
#include <string_view>

namespace pc::ascii {

constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}
inline std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

}  // namespace pc::ascii
