// SPDX-License-Identifier: MIT
#include "platform/clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace pc {

namespace {

// The last instant before midnight: nextafter(86400, 0) (the spacing of doubles there is 2^-36).
constexpr double kLastInstantOfDay = kSecondsPerDay - 0x1p-36;

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int month, int year) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && leapYear(year)) return 29;
  // The month must be 1 to 12, since it indexes the table; both callers test it first.
  return days[month - 1];
}

// Parses exactly `width` decimal digits at text[pos].
bool digitsAt(const std::string& text, std::size_t pos, std::size_t width, int& out) {
  // Signs and spaces are refused. On failure out may hold a partial value, so callers must not use
  // it.
  if (pos + width > text.size()) return false;
  out = 0;
  for (std::size_t i = pos; i < pos + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

Date nextDay(Date d) {
  // An invalid month is returned unchanged, as it has no length to look up. Otherwise 12-31-1999
  // becomes 01-01-2000.
  if (d.month < 1 || d.month > 12) return d;
  if (++d.day > daysInMonth(d.month, d.year)) {
    d.day = 1;
    if (++d.month > 12) {
      d.month = 1;
      ++d.year;
    }
  }
  return d;
}

std::string dateText(Date d) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", d.month, d.day, d.year);
  return buf;
}

Date parseDate(const std::string& text) {
  Date d;
  if (text.size() != 10 || text[2] != '-' || text[5] != '-' || !digitsAt(text, 0, 2, d.month) ||
      !digitsAt(text, 3, 2, d.day) || !digitsAt(text, 6, 4, d.year))
    throw std::invalid_argument("bad date '" + text + "' (expected MM-DD-YYYY)");
  // DOS keeps dates from 1980 to 2099.
  if (d.year < 1980 || d.year > 2099)
    throw std::invalid_argument("bad date '" + text + "' (the year must be 1980 to 2099)");
  // The month tests come first, so daysInMonth is not reached with a bad month.
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.month, d.year))
    throw std::invalid_argument("bad date '" + text + "' (no such day)");
  return d;
}

std::string timeText(std::uint32_t ticks) {
  if (ticks >= kTicksPerDay) ticks = kTicksPerDay - 1;
  // The end of the tick: a clock set to a whole second reads back as that second (the tick
  // that holds it starts up to a tick earlier).
  const auto seconds =
      std::min(86399L, static_cast<long>(std::floor((ticks + 1.0) * kTickSeconds)));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", seconds / 3600 % 24, seconds / 60 % 60,
                seconds % 60);
  return buf;
}

double parseTimeOfDay(const std::string& text) {
  int h = 0, m = 0, s = 0;
  const auto bad = [&text](const char* why) {
    return std::invalid_argument("bad time '" + text + "' (" + why + ")");
  };
  // The length test comes first so that the characters at 2 and 5 exist.
  if (text.size() < 8 || text[2] != ':' || text[5] != ':' || !digitsAt(text, 0, 2, h) ||
      !digitsAt(text, 3, 2, m) || !digitsAt(text, 6, 2, s))
    throw bad("expected HH:MM:SS[.ss]");
  if (h > 23 || m > 59 || s > 59) throw bad("out of range");
  double fraction = 0;
  if (text.size() > 8) {
    // A size of 9 means a point with no digits after it. Any number of digits may follow:
    // 01:02:03.25 gives 3723.25.
    if (text[8] != '.' || text.size() == 9) throw bad("expected HH:MM:SS[.ss]");
    double scale = 0.1;
    for (std::size_t i = 9; i < text.size(); ++i) {
      if (text[i] < '0' || text[i] > '9') throw bad("expected HH:MM:SS[.ss]");
      fraction += (text[i] - '0') * scale;
      scale /= 10;
    }
  }
  return h * 3600.0 + m * 60.0 + s + fraction;
}

std::uint32_t ticksOf(double secondsSinceMidnight) {
  // Written as a negated comparison so that NaN also gives 0.
  if (!(secondsSinceMidnight > 0)) return 0;
  const double t = std::floor(secondsSinceMidnight / kTickSeconds);
  // Tested before the cast, because converting a double too large for the integer type is
  // undefined.
  if (t >= kTicksPerDay) return kTicksPerDay - 1;
  return static_cast<std::uint32_t>(t);
}

// ---- the time of day of a run -----------------------------------------------------------------

double TimeOfDay::secondsOfDayAt(double hostSeconds) {
  const double abs = start_ + hostSeconds;
  // The day is taken from the range it was last found in, which lies a whole second inside
  // that day (floor(abs / day) cannot differ there).
  if (!(abs >= dayLow_ && abs <= dayHigh_)) {
    dayStart_ = std::floor(abs / kSecondsPerDay) * kSecondsPerDay;
    dayLow_ = dayStart_ + 1;
    dayHigh_ = dayStart_ + kSecondsPerDay - 1;
  }
  return std::clamp(abs - dayStart_, 0.0, kLastInstantOfDay);
}

std::uint32_t TimeOfDay::ticksAt(double hostSeconds) {
  const double sod = secondsOfDayAt(hostSeconds);
  // Likewise the tick: within a microsecond of its edges the division decides; inside, the
  // quotient is far from a whole number and the tick is the one last computed.
  if (sod >= tickLow_ && sod <= tickHigh_) return tick_;
  // A new tick: the estimate by multiplication holds when the time lies well inside it.
  const auto estimate = static_cast<std::uint32_t>(sod * (1 / kTickSeconds));
  const double low = estimate * kTickSeconds + 1e-6, high = (estimate + 1) * kTickSeconds - 1e-6;
  if (sod >= low && sod <= high && estimate < kTicksPerDay) {
    tick_ = estimate;
  } else {
    tick_ = ticksOf(sod);
  }
  tickLow_ = tick_ * kTickSeconds + 1e-6;
  tickHigh_ = (tick_ + 1) * kTickSeconds - 1e-6;
  return tick_;
}

double TimeOfDay::nextTick(double hostSeconds) const {
  const double abs = start_ + hostSeconds;
  const double day = std::floor(abs / kSecondsPerDay);
  const std::uint32_t t = ticksOf(abs - day * kSecondsPerDay);
  double nextTickOfDay = (t + 1) * kTickSeconds;
  if (t + 1 >= kTicksPerDay) nextTickOfDay = kSecondsPerDay;
  // A hair past the boundary, so the tick count has surely moved when the host returns.
  return day * kSecondsPerDay + nextTickOfDay - start_ + 1e-9;
}

}  // namespace pc
