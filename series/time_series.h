// SPDX-License-Identifier: MIT
#pragma once
// mirbolt's series store: the one time series X(t) under analysis, held for the whole run.
// The analysed series is always the built-in sample of the logistic map; the data file name
// only names it on the screens. The summary screen and the graph of data only read it.
#include <string>
#include <string_view>
#include <vector>

namespace pc {
class Pc;
}
namespace shell {
struct Shell;
}

namespace series {

struct TimeSeries {
  std::vector<float> values;  // indices 0..capacity; value k on screen is values[k - 1]
  int capacity = 0;           // highest index of values, fixed at start-up
  int count = 0;              // values in use
  float minValue = 0, maxValue = 0, meanValue = 0;
  float axisLow = 0, axisHigh = 0;  // the value range of every plot scaling
  std::string axisLowText, axisHighText;
  std::string seriesFileName;
};

inline constexpr int kMaxCapacity = 16382;
inline constexpr int kMinCapacity = 99;
inline constexpr int kSampleLength = 2000;
inline constexpr const char* kDefaultSeriesFileName = "LOGMAP.DAT";

// The capacity rule: min(16382, freeBytes / 16 - 2000), rounded to the nearest integer, and
// never below 99.
int seriesCapacity(double freeBytes);

// The free memory pool the capacity rule sees on a machine with `memoryKB` of conventional
// memory: what is left after DOS and the program itself, taken as a fixed 192 KB.
double freeMemoryBytes(int memoryKB);

// The data file name from the part of the command line before the first comma: leading
// blanks dropped, upper-cased, "LOGMAP.DAT" when empty.
std::string seriesFileNameOf(std::string_view namePart);

// A store of the given capacity named `fileName`, filled with the built-in sample.
TimeSeries makeSeriesStore(int capacity, std::string fileName);

// Fills the store with the built-in sample: count = min(2000, capacity) values of the
// logistic map x' = 4x(1 - x) from x = 0.12345, each step computed in double precision from
// the stored single-precision value and stored in single precision; the summary values and
// the axis range are the map's nominal range 0 .. 1 (mean .5).
void makeLogisticSeries(TimeSeries& series);

// The run's store, kept in the shell's program state. Creates an empty-named store with the
// built-in sample if start-up has not prepared one (so a reader never finds no series).
TimeSeries& seriesOf(shell::Shell& shell);

// The series for a spreadsheet when the run exports its numbers (Pc::exporting): one block
// "index,value", a row per value in use, index counted from 1 as on the screens.
void exportSeries(pc::Pc& pc, const TimeSeries& series);

// Start-up: fixes the capacity from the machine's free memory, names the store and generates
// the built-in sample, keeping it in the shell's program state for the whole run; exports
// the series (exportSeries).
void prepareSeries(shell::Shell& shell, std::string_view dataFileName);

}  // namespace series
