// SPDX-License-Identifier: MIT
#pragma once
// --export FILE.csv: the program's numbers (pc::DataExport) as a comma-separated file for a
// spreadsheet. Each block begins with its header line of column names; blocks after the first
// are set apart by one empty line. Numbers are written in the shortest form that reads back
// exactly (a float column as that float), with "." decimals whatever the locale; lines end
// with "\n". The file is created (or emptied) when the first block begins, so a program
// that offers no numbers leaves it alone.
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "platform/data_export.h"

namespace pc::host {

class CsvExport final : public DataExport {
 public:
  explicit CsvExport(std::filesystem::path file);
  ~CsvExport() override;

  // Why `file` cannot be an export file, as words after "it" (its folder is missing, it is
  // a folder or not a regular file), or "" when it may be. Nothing is created.
  static std::string unusable(const std::filesystem::path& file);

  // Throws Halt{70} when the file cannot be created or written (failure() then says why).
  void beginBlock(std::span<const ExportColumn> columns) override;
  void row(std::span<const double> values) override;
  // Writes out what is buffered; returns false (failure() says why) when that failed.
  bool finish();

  // "cannot write the export file FILE", or "" while all is well.
  const std::string& failure() const { return failure_; }
  // Blocks and rows written so far.
  int blocks() const { return blocks_; }
  long long rows() const { return rows_; }

 private:
  [[noreturn]] void fail();

  std::filesystem::path file_;
  std::ofstream out_;
  std::string line_;
  std::string singles_;  // per column of the current block: 1 for a float column
  int blocks_ = 0;
  long long rows_ = 0;
  std::string failure_;
};

}  // namespace pc::host
