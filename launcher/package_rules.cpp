// SPDX-License-Identifier: MIT
#include "launcher/package_rules.h"

#include <string_view>

#include "launcher/text.h"

namespace launcher {

namespace {

// Decides which program a chosen menu entry starts, and drives the cycle of launcher and program.
// entryRun turns an entry into either a program with its tail or a refusal, and runPackage acts on
// that between two launcher runs.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view withoutBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool hasControlCharacters(std::string_view s) {
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 32 && c != '\t') || u == 127) return true;
  }
  return false;
}

bool endsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

}  // namespace

EntryRun entryRun(const MenuTable& menu, int entry) {
  EntryRun run;
  // Set before the checks, so that refusals carry the launcher's next tail too.
  run.launcherTailAfter = menu.entryCount >= 2 ? "R" : "";
  const std::string entryName =
      "entry " + std::string(1, static_cast<char>('A' + entry - 1)) + " of " + kMenuFileName;
  if (entry < 1 || entry > menu.entryCount) {
    run.refusal =
        std::string(kMenuFileName) + " has no entry " +
        (entry >= 1 && entry <= kMaxEntries ? std::string(1, static_cast<char>('A' + entry - 1))
                                            : std::to_string(entry));
    return run;
  }
  const std::string_view target = withoutBlanks(menu.entry(entry).entryTarget);
  if (hasControlCharacters(target)) {
    run.refusal = entryName + " has control characters in its target";
    return run;
  }
  std::size_t end = 0;
  while (end < target.size() && !isBlank(target[end])) ++end;
  const std::string_view word = target.substr(0, end);
  if (word.empty()) {
    run.refusal = entryName + " names no program";
    return run;
  }
  std::string name = upperCase(word);
  for (const char* extension : {".EXE", ".COM", ".BAT"}) {
    // The length test keeps a bare ".EXE" from becoming an empty name. One extension at most is
    // removed.
    if (endsWith(name, extension) && name.size() > 4) {
      name.erase(name.size() - 4);
      break;
    }
  }
  for (const char* program : kPackagePrograms) {
    // The whole name must match, so a path in front of it leads to the refusal. "Zantrell.exe  /x"
    // becomes ZANTRELL and runs zantrell with the tail "/x".
    if (name == upperCase(program)) {
      run.program = program;
      run.tail = std::string(withoutBlanks(target.substr(end)));
      return run;
    }
  }
  run.refusal = entryName + " runs " + std::string(word) +
                ", which is not a program of the package (zantrell, mirbolt, fenwire)";
  return run;
}

int runPackage(const PackageCalls& calls) {
  int code = calls.run("launcher", "");
  while (code >= 1 && code <= kMaxEntries) {
    const EntryRun entry = entryRun(calls.menu(), code);
    // A refusal is reported and the cycle goes on; it does not end the run.
    if (entry.program.empty()) {
      calls.say("brakemoor: " + entry.refusal);
    } else {
      // The program's exit code is ignored; only the launcher's code decides whether the loop
      // continues.
      calls.run(entry.program, entry.tail);
    }
    code = calls.run("launcher", entry.launcherTailAfter);
  }
  return code;
}

}  // namespace launcher
