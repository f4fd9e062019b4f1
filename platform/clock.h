// SPDX-License-Identifier: MIT
#pragma once
// The BIOS time of day: ticks since midnight, one tick = 0.05492549321979919 s (18.2 per
// second, 1573040 a day). Every reading moves in whole ticks.
#include <cstdint>
#include <string>

namespace pc {

inline constexpr double kTickSeconds = 0.05492549321979919;
inline constexpr std::uint32_t kTicksPerDay = 1573040;
inline constexpr double kSecondsPerDay = 86400;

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

// The time of day of one run: host seconds (since the run started) to seconds since midnight
// and the BIOS tick. The clock is read at every poll point, so the day and the tick last found
// are kept with the range of host time inside which they surely hold.
class TimeOfDay {
 public:
  // `startSecondsOfDay`: the clock at host time 0, within one day.
  explicit TimeOfDay(double startSecondsOfDay = 0) : start_(startSecondsOfDay) {}
  double startSecondsOfDay() const { return start_; }
  // Seconds since midnight at host time `hostSeconds` (not rounded to ticks; below 86400).
  double secondsOfDayAt(double hostSeconds);
  std::uint32_t ticksAt(double hostSeconds);
  // The host time just past the next tick after `hostSeconds` (midnight ends the last tick).
  double nextTick(double hostSeconds) const;

 private:
  double start_;
  double dayStart_ = 0, dayLow_ = 1, dayHigh_ = 0;  // empty at start
  std::uint32_t tick_ = 0;
  double tickLow_ = 1, tickHigh_ = 0;
};

}  // namespace pc
