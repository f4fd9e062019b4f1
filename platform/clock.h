#pragma once
// The BIOS time of day: ticks since midnight, one tick = 0.05492549321979919 s (18.2 per
// second, 1573040 a day). Every reading moves in whole ticks.
#include <cstdint>
#include <string>

namespace pc {

inline constexpr double kTickSeconds = 0.05492549321979919;
inline constexpr std::uint32_t kTicksPerDay = 1573040;

struct Date {
  int month = 1, day = 4, year = 1993;
  bool operator==(const Date&) const = default;
};

// The day after `d` (leap years of the Gregorian calendar).
Date nextDay(Date d);
// "MM-DD-YYYY" (DATE$), and parsing of the same form; parseDate throws std::invalid_argument.
std::string dateText(Date d);
Date parseDate(const std::string& text);
// "HH:MM:SS" (TIME$) of a tick count.
std::string timeText(std::uint32_t ticks);
// "HH:MM:SS[.ss]" to seconds since midnight; throws std::invalid_argument.
double parseTimeOfDay(const std::string& text);
// The tick count of a time of day in seconds (0 <= seconds < 86400).
std::uint32_t ticksOf(double secondsSinceMidnight);

}  // namespace pc
