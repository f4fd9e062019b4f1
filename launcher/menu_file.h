// SPDX-License-Identifier: MIT
#pragma once
// The launcher's menu file BRKDRVR.MNU: line 1 states what the package needs of the machine,
// every further line is one menu entry "name,target". Read once at start-up, never written.
#include <array>
#include <string>
#include <string_view>

namespace pc {
class Dos;
}

namespace launcher {

inline constexpr int kMaxEntries = 26;  // one per letter A..Z
inline constexpr const char* kMenuFileName = "BRKDRVR.MNU";

struct MenuEntry {
  std::string entryName;    // the line before the first comma
  std::string entryTarget;  // after the first comma, leading blanks removed; case as in the file
  int entryWidth = 5;       // length of entryName + 5: the entry's cell on the menu screen
};

struct MenuTable {
  std::string requirementLine;  // line 1, upper-cased; empty when the file is missing or empty
  int entryCount = 0;           // 0..26
  std::array<MenuEntry, kMaxEntries> entries{};  // entry n is entries[n - 1]

  const MenuEntry& entry(int n) const { return entries.at(static_cast<std::size_t>(n - 1)); }
};

// One entry line split at its first comma.
MenuEntry parseMenuEntry(std::string_view line);

// The table of a menu file's bytes. Lines past the 26th entry are ignored; one trailing entry
// with an empty name (a trailing empty line) is dropped.
MenuTable parseMenuFile(std::string_view bytes);

// readMenuFile: reads BRKDRVR.MNU from the current directory. A missing or unreadable file
// gives an empty table, silently.
MenuTable readMenuFile(const pc::Dos& dos);

// Whether choosing an entry with this target opens the document viewer: the upper-cased
// target contains ".TXT" or ".DOC".
bool isDocumentTarget(std::string_view target);

}  // namespace launcher
