// SPDX-License-Identifier: MIT
// --export FILE.csv: the programs' numbers for a spreadsheet, through the command line and the
// settings file, and the file's form (blocks, precision, failures).
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <sstream>

#include "platform/errors.h"
#include "platform/host/csv_export.h"
#include "programs/tables.h"
#include "series/time_series.h"
#include "tests/support/headless_run.h"

namespace {

// from_chars ignores the locale and rounds to the nearest float. The whole text has to be used up,
// so a stray character behind the number fails the test.
float parseFloat(const std::string& text) {
  float v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  EXPECT_TRUE(ec == std::errc() && p == text.data() + text.size()) << text;
  return v;
}

TEST(CsvExport, BlocksUnderTheirHeadersWithNumbersThatReadBackExactly) {
  support::TempDir dir;
  {
    pc::host::CsvExport csv(dir / "out.csv");
    EXPECT_FALSE(dir.exists("out.csv"));  // nothing before the first block
    // The flag marks a column of floats, written in the shortest form that gives the same float
    // again. Without it 0.1f, widened to double, would come out as 0.10000000149011612. n and t
    // are written as doubles.
    const pc::ExportColumn columns[] = {{"n", false}, {"x", true}, {"t", false}};
    csv.beginBlock(columns);
    const double first[] = {1, 0.1f, 0.1};
    const double second[] = {2, -3.0831853f, 1e-300};
    csv.row(first);
    csv.row(second);
    // Starting a block again, even with the same columns, writes an empty line and the header once
    // more.
    csv.beginBlock(columns);
    const double third[] = {3, 0, 2.5};
    csv.row(third);
    EXPECT_TRUE(csv.finish());
    EXPECT_EQ(csv.blocks(), 2);
    EXPECT_EQ(csv.rows(), 3);
  }
  // Floats in their shortest exact form, doubles in theirs; "." whatever the locale.
  EXPECT_EQ(dir.read("out.csv"), "n,x,t\n1,0.1,0.1\n2,-3.0831852,1e-300\n\nn,x,t\n3,0,2.5\n");
  // Floats near 3 lie about 2.4e-7 apart, so both spellings name the same one, and the written
  // digits may differ from those in the source.
  EXPECT_EQ(parseFloat("-3.0831852"), -3.0831853f);
}

TEST(CsvExport, AFileThatCannotBeWrittenEndsTheRunWith70) {
  pc::host::CsvExport csv("/dev/full");
  const pc::ExportColumn columns[] = {{"value", false}};
  const double row[] = {0.123456789012345};
  int exitCode = 0;
  try {
    csv.beginBlock(columns);
    // Output is buffered, so the error may appear only after many rows: 100000 rows of 18 bytes
    // come to 1.8 MB. If no Halt were thrown, exitCode would stay 0 and fail the check below.
    for (int k = 0; k < 100000; ++k) csv.row(row);  // more than any buffer holds
  } catch (const pc::Halt& halt) {
    exitCode = halt.exitCode;
  }
  EXPECT_EQ(exitCode, 70);
  EXPECT_EQ(csv.failure(), "cannot write the export file /dev/full");
  // The failure is remembered: finish() still reports it after the exception has been caught.
  EXPECT_FALSE(csv.finish());
}

TEST(CsvExport, WhatCannotBeAnExportFileIsRefusedBeforeTheRunWithExitCode2) {
  support::TempDir dir;
  std::filesystem::create_directories(dir / "folder");
  // /dev/null could be opened and written without an error, yet it is refused for not being a
  // regular file.
  struct Case {
    std::string file;
    std::string reason;
  } cases[] = {
      {(dir / "missing" / "x.csv").string(), "it is in a folder that does not exist"},
      {(dir / "folder").string(), "it is a folder"},
      {"/dev/null", "it is not a regular file"},
  };
  for (const Case& c : cases) {
    bool ran = false;
    auto r = support::runCli({"--display", "headless", "--until", "1", "--export", c.file},
                             [&](pc::Pc&) { ran = true; });
    EXPECT_EQ(r.exitCode, 2) << c.file;
    EXPECT_FALSE(ran);
    EXPECT_EQ(r.err, "testprog: cannot export to " + c.file + ": " + c.reason + "\n");
  }
  auto none = support::runCli({"--display", "headless", "--export"}, [](pc::Pc&) {});
  EXPECT_EQ(none.err, "testprog: option --export needs a value\n");
}

// An independent logistic series: x' = 4x(1 - x) in double from the float before, as floats.
std::vector<float> logistic(int count) {
  // The start value has to be the program's own, or no later value would agree.
  std::vector<float> x{0.12345f};
  while (static_cast<int>(x.size()) < count) {
    const double v = x.back();
    // Each step is rounded back to float before the next one. The map is chaotic, so keeping the
    // double would soon lead to a quite different series.
    x.push_back(static_cast<float>(4 * v * (1 - v)));
  }
  return x;
}

TEST(MirboltExport, TheSeriesIsOneBlockOfIndexAndValue) {
  support::TempDir dir;
  const std::string file = (dir / "series.csv").string();
  auto r = support::runCli({"--display", "headless", "--until", "2", "--export", file},
                           programs::mirboltMain, "mirbolt");
  EXPECT_EQ(r.exitCode, 124) << r.err;
  const auto rows = support::linesOf(dir.read("series.csv"));
  // The header and 2000 samples. rows[k] is therefore sample k, while the two vectors count from 0
  // and are read at k - 1.
  ASSERT_EQ(rows.size(), 2001u);
  EXPECT_EQ(rows[0], "index,value");
  const series::TimeSeries store = series::makeSeriesStore(series::kMaxCapacity, "LOGMAP.DAT");
  const std::vector<float> independent = logistic(2000);
  for (int k = 1; k <= 2000; ++k) {
    const std::string& row = rows[static_cast<std::size_t>(k)];
    const std::size_t comma = row.find(',');
    ASSERT_NE(comma, std::string::npos) << row;
    EXPECT_EQ(row.substr(0, comma), std::to_string(k));
    const float value = parseFloat(row.substr(comma + 1));
    // Exact equality is right here because the written form reads back as the same float.
    EXPECT_EQ(value, store.values[static_cast<std::size_t>(k - 1)]) << "row " << k;
    EXPECT_EQ(value, independent[static_cast<std::size_t>(k - 1)]) << "row " << k;
  }
}

TEST(MirboltExport, TheSettingsKeyNamesTheFileAndTheCommandLineOverridesIt) {
  support::TempDir dir;
  dir.write("brakemoor.conf", "export = " + (dir / "from-settings.csv").string() + "\n");
  ::setenv("BRAKEMOOR_CONFIG", (dir / "brakemoor.conf").string().c_str(), 1);
  // The runs that need the variable all come before unsetenv, and no ASSERT stands between, since
  // its early return would leave the variable set for later tests.
  auto bySettings =
      support::runCli({"--display", "headless", "--until", "1"}, programs::mirboltMain, "mirbolt");
  auto byOption = support::runCli(
      {"--display", "headless", "--until", "1", "--export", (dir / "from-option.csv").string()},
      programs::mirboltMain, "mirbolt");
  // A program without numbers leaves the file alone.
  std::filesystem::remove(dir / "from-settings.csv");
  // The file was removed just before, so if it exists at the end, this run has made it.
  auto fenwire =
      support::runCli({"--display", "headless", "--until", "1"}, programs::fenwireMain, "fenwire");
  ::unsetenv("BRAKEMOOR_CONFIG");
  EXPECT_EQ(bySettings.exitCode, 124) << bySettings.err;
  EXPECT_EQ(byOption.exitCode, 124) << byOption.err;
  EXPECT_EQ(fenwire.exitCode, 124) << fenwire.err;
  EXPECT_EQ(support::linesOf(dir.read("from-option.csv")).size(), 2001u);
  EXPECT_FALSE(dir.exists("from-settings.csv"));
}

}  // namespace
