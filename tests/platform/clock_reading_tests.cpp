// SPDX-License-Identifier: MIT
// The tick count read at the poll points, which keeps the day and tick it last found, against
// the tick of the time of day computed afresh: around tick edges, in small and large steps,
// and across midnight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/pc.h"

namespace {

class SetClockHost : public pc::Host {
 public:
  double t = 0;
  double now() override { return t; }
  void idle(pc::Pc&, double until) override { t = std::max(t, until); }
};

std::uint32_t tickAt(double start, double hostSeconds) {
  const double abs = start + hostSeconds;
  const double sod = abs - std::floor(abs / 86400) * 86400;
  return pc::ticksOf(std::clamp(sod, 0.0, std::nextafter(86400.0, 0.0)));
}

TEST(ClockReading, TicksAgreeWithTheTimeOfDayAtEveryReading) {
  for (const double start : {0.0, 9 * 3600.0, 86399.5}) {
    SetClockHost host;
    pc::PcOptions options;
    options.startSecondsOfDay = start;
    pc::Pc pc(host, options);
    double t = 0;
    for (int i = 0; i < 4000; ++i) {
      // The last double before and the first at or after the next tick edge, then steps of
      // a poll, of about a tick and of several ticks.
      const double edge =
          (std::floor((start + t) / pc::kTickSeconds) + 1) * pc::kTickSeconds - start;
      switch (i % 5) {
        case 0:
          t = std::max(t, std::nextafter(edge, 0.0));
          break;
        case 1:
          t = std::max(t, edge);
          break;
        case 2:
          t += 2e-5;
          break;
        case 3:
          t += 0.06;
          break;
        default:
          t += 0.5;
          break;
      }
      host.t = t;
      ASSERT_EQ(pc.ticks(), tickAt(start, host.t)) << start << " " << host.t;
    }
  }
}

}  // namespace
