// SPDX-License-Identifier: MIT
#include "launcher/menu_file.h"

#include "launcher/text.h"
#include "platform/dos.h"
#include "platform/errors.h"

namespace launcher {

// Turns the bytes of the menu file into a MenuTable. readMenuFile fetches them and hands them to
// parseMenuFile, which takes the first line as the requirement and passes the others to
// parseMenuEntry.
MenuEntry parseMenuEntry(std::string_view line) {
  MenuEntry e;
  if (const auto comma = line.find(','); comma != std::string_view::npos) {
    e.entryName = std::string(line.substr(0, comma));
    auto target = line.substr(comma + 1);
    while (!target.empty() && target.front() == ' ') target.remove_prefix(1);
    e.entryTarget = std::string(target);
  } else {
    e.entryName = std::string(line);
  }
  e.entryWidth = static_cast<int>(e.entryName.size()) + 5;
  return e;
}

MenuTable parseMenuFile(std::string_view bytes) {
  MenuTable table;
  // One requirement line plus 26 entries is the most that is read, which keeps n inside the
  // entries array below.
  const auto lines = readTextLines(bytes, 1 + kMaxEntries);
  if (lines.empty()) return table;
  table.requirementLine = upperCase(lines[0]);
  int n = 0;
  for (std::size_t i = 1; i < lines.size(); ++i)
    table.entries[static_cast<std::size_t>(n++)] = parseMenuEntry(lines[i]);
  // Only the name is tested, so a last line such as ",X" is dropped too, and the reset clears its
  // target.
  if (n > 0 && table.entries[static_cast<std::size_t>(n - 1)].entryName.empty()) {
    table.entries[static_cast<std::size_t>(n - 1)] = MenuEntry{};
    --n;
  }
  table.entryCount = n;
  return table;
}

MenuTable readMenuFile(const pc::Dos& dos) {
  try {
    return parseMenuFile(dos.readFile(kMenuFileName));
  } catch (const pc::DosError&) {
    return MenuTable{};
  }
}

bool isDocumentTarget(std::string_view target) {
  const std::string upper = upperCase(target);
  return contains(upper, ".TXT") || contains(upper, ".DOC");
}

}  // namespace launcher
