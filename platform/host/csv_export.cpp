// SPDX-License-Identifier: MIT
#include "platform/host/csv_export.h"

#include <charconv>
#include <system_error>

#include "platform/errors.h"

namespace pc::host {

// Turns blocks of doubles into comma-separated lines, each built up in line_ and then handed to
// the stream whole. beginBlock opens the file on its first call and notes in singles_ which
// columns are floats; row reads those flags, so its values belong to the block begun last. The
// first error leaves its message in failure_, and from then on beginBlock and row throw Halt at
// once.
CsvExport::CsvExport(std::filesystem::path file) : file_(std::move(file)) {}

CsvExport::~CsvExport() { finish(); }

std::string CsvExport::unusable(const std::filesystem::path& file) {
  std::error_code ec;
  const std::filesystem::path folder =
      file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  // A trailing slash, as in "out/", gives an empty file name.
  if (file.filename().empty()) return "names a folder, not a file";
  if (!std::filesystem::is_directory(folder, ec)) return "is in a folder that does not exist";
  const auto status = std::filesystem::status(file, ec);
  if (std::filesystem::is_directory(status)) return "is a folder";
  // A path that does not exist yet passes, as beginBlock creates the file.
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    return "is not a regular file";
  return "";
}

void CsvExport::fail() {
  failure_ = "cannot write the export file " + file_.string();
  throw Halt{70};
}

void CsvExport::beginBlock(std::span<const ExportColumn> columns) {
  if (!failure_.empty()) throw Halt{70};
  if (!out_.is_open()) {
    out_.open(file_, std::ios::binary | std::ios::trunc);
    if (!out_) fail();
  }
  line_.clear();
  if (blocks_ > 0) line_ += '\n';
  singles_.clear();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) line_ += ',';
    line_ += columns[i].name;
    singles_ += columns[i].single ? '1' : '0';
  }
  line_ += '\n';
  out_ << line_;
  ++blocks_;
  if (!out_) fail();
}

void CsvExport::row(std::span<const double> values) {
  if (!failure_.empty()) throw Halt{70};
  if (!out_.is_open()) return;  // no block begun: nothing to put the row under
  char buffer[32];
  line_.clear();
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) line_ += ',';
    // A value beyond the header's columns has no flag and is written as a double.
    const bool single = i < singles_.size() && singles_[i] == '1';
    // A float 0.1 printed as a double would read 0.10000000149011612; the cast gives 0.1.
    const auto r =
        single ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(values[i]))
               : std::to_chars(buffer, buffer + sizeof buffer, values[i]);
    line_.append(buffer, r.ptr);
  }
  line_ += '\n';
  out_ << line_;
  ++rows_;
  if (!out_) fail();
}

bool CsvExport::finish() {
  if (out_.is_open()) {
    out_.flush();
    // An earlier message is kept.
    if (!out_ && failure_.empty()) failure_ = "cannot write the export file " + file_.string();
  }
  return failure_.empty();
}

}  // namespace pc::host
