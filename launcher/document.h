// SPDX-License-Identifier: MIT
#pragma once
// The launcher's document line buffers. Buffer 0 holds README.TXT for the whole run (its first
// 17 lines are the start screen's text); buffer 1 the document last opened from the menu.
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

inline constexpr int kMaxDocumentLines = 4998;  // 5000 slots: the lines and two blank slots

struct DocumentBuffer {
  std::vector<std::string> lines;  // line n in lines[n - 1]; at most kMaxDocumentLines
  int lineCount() const { return static_cast<int>(lines.size()); }
  // Line n, blank for every n outside 1..lineCount.
  const std::string& line(int n) const;
};

// The buffer of a text file's bytes (line ends and end of file as in the menu file). Lines
// past the 4998th are not stored.
DocumentBuffer parseDocument(std::string_view bytes);

}  // namespace launcher
