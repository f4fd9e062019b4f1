// SPDX-License-Identifier: MIT
#include "series/time_series.h"

#include <algorithm>
#include <any>

#include "platform/ascii.h"
#include "platform/numbers.h"
#include "shell/shell.h"

namespace series {

int seriesCapacity(double freeBytes) {
  // With 256 KB of memory the pool is 65536 bytes, so 65536 / 16 - 2000 gives 2096; with 640 KB
  // the result 26672 is cut to 16382. A small pool makes this negative, which the lower bound
  // below turns into 99.
  const double wanted = std::min(static_cast<double>(kMaxCapacity), freeBytes / 16.0 - 2000.0);
  const long long rounded = pc::roundHalfEven(wanted);
  return static_cast<int>(std::max<long long>(rounded, kMinCapacity));
}

double freeMemoryBytes(int memoryKB) {
  constexpr int kResidentKB = 192;  // DOS, the program's code and its fixed data
  return std::max(0.0, (static_cast<double>(memoryKB) - kResidentKB) * 1024.0);
}

std::string seriesFileNameOf(std::string_view namePart) {
  // Only leading blanks go; a part made of blanks alone gives npos, becomes empty and so takes the
  // default name.
  const auto first = namePart.find_first_not_of(' ');
  std::string name(first == std::string_view::npos ? std::string_view{} : namePart.substr(first));
  name = pc::ascii::upper(name);
  if (name.empty()) name = kDefaultSeriesFileName;
  return name;
}

TimeSeries makeSeriesStore(int capacity, std::string fileName) {
  TimeSeries s;
  s.capacity = std::clamp(capacity, kMinCapacity, kMaxCapacity);
  s.values.assign(static_cast<std::size_t>(s.capacity) + 1, 0.0f);
  s.seriesFileName = std::move(fileName);
  makeLogisticSeries(s);
  return s;
}

void makeLogisticSeries(TimeSeries& s) {
  // The caller must supply a capacity of at least 1, because values[0] is written unconditionally;
  // makeSeriesStore guarantees 99.
  s.count = std::min(kSampleLength, s.capacity);
  if (s.values.size() < static_cast<std::size_t>(s.count)) s.values.resize(s.count);
  s.values[0] = 0.12345f;
  for (int k = 0; k + 1 < s.count; ++k) {
    // x is read back from the float just stored. Carrying a double from step to step would soon
    // give a different series, since the map magnifies tiny rounding differences. The first step
    // turns 0.12345 into about 0.43284.
    const double x = s.values[k];
    s.values[k + 1] = static_cast<float>((4.0 * x) * (1.0 - x));
  }
  s.minValue = 0;
  s.maxValue = 1;
  s.meanValue = 0.5f;
  s.axisLow = 0;
  s.axisHigh = 1;
  s.axisLowText = "0";
  s.axisHighText = "1";
}

TimeSeries& seriesOf(shell::Shell& shell) {
  // The pointer form of any_cast gives null when programState is empty or holds another type, and
  // that content is then replaced. The returned reference lasts only until programState is
  // assigned again, as prepareSeries does.
  if (auto* s = std::any_cast<TimeSeries>(&shell.programState)) return *s;
  shell.programState = makeSeriesStore(kMaxCapacity, kDefaultSeriesFileName);
  return std::any_cast<TimeSeries&>(shell.programState);
}

void exportSeries(pc::Pc& pc, const TimeSeries& series) {
  if (!pc.exporting()) return;
  static const pc::ExportColumn kColumns[] = {{"index", false}, {"value", true}};
  pc.exportBlock(kColumns);
  for (int k = 0; k < series.count; ++k) {
    const double row[] = {static_cast<double>(k + 1), series.values[static_cast<std::size_t>(k)]};
    pc.exportRow(row);
  }
}

void prepareSeries(shell::Shell& shell, std::string_view dataFileName) {
  const int capacity = seriesCapacity(freeMemoryBytes(shell.pc.memorySizeKB()));
  shell.programState = makeSeriesStore(capacity, seriesFileNameOf(dataFileName));
  exportSeries(shell.pc, std::any_cast<TimeSeries&>(shell.programState));
}

}  // namespace series
