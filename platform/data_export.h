// SPDX-License-Identifier: MIT
#pragma once
// The numbers a program offers for a spreadsheet (--export FILE.csv): blocks of rows under a
// header of column names. A program hands them to the Pc (Pc::exporting, exportBlock,
// exportRow); where they go is the host side's business (platform/host/csv_export.h), so a
// program never learns of files or formats, and costs nothing more than one test a row when
// nobody asked for them.
#include <span>
#include <string>

namespace pc {

struct ExportColumn {
  std::string name;
  // The value is a single-precision number: written in the shortest form that reads back as
  // that float (otherwise as that double).
  bool single = false;
};

class DataExport {
 public:
  virtual ~DataExport() = default;
  // A new block: what follows belongs to a new stretch of the run (new parameters, a
  // restart), under these columns.
  virtual void beginBlock(std::span<const ExportColumn> columns) = 0;
  // One row of the current block, a value for each of its columns. May throw Halt (the file
  // cannot be written: the run ends with the host's message).
  virtual void row(std::span<const double> values) = 0;
};

}  // namespace pc
