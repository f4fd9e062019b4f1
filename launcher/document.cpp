// SPDX-License-Identifier: MIT
#include "launcher/document.h"

#include "launcher/text.h"

namespace launcher {

// Keeps a text file's lines and lends them out by number from 1, with one lasting blank string for
// the rest.
const std::string& DocumentBuffer::line(int n) const {
  static const std::string blank;
  if (n < 1 || n > lineCount()) return blank;
  return lines[static_cast<std::size_t>(n - 1)];
}

DocumentBuffer parseDocument(std::string_view bytes) {
  return DocumentBuffer{readTextLines(bytes, kMaxDocumentLines)};
}

}  // namespace launcher
