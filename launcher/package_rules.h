// SPDX-License-Identifier: MIT
#pragma once
// The package's rules around the launcher, kept in this one place: which program a menu
// entry runs, with which command tail, and how the launcher starts again after it (the
// short-menu rule). The web page calls them (runPackage); the start script brakemoor asks
// them through `launcher --entry N`. Neither re-implements them.
#include <functional>
#include <string>

#include "launcher/menu_file.h"

namespace launcher {

// The programs an entry may run: the package's own, never the launcher, nothing else.
inline constexpr const char* kPackagePrograms[] = {"zantrell", "mirbolt", "fenwire"};

struct EntryRun {
  // zantrell, mirbolt or fenwire; empty when the entry runs no program (then `refusal` says
  // why).
  std::string program;
  // The program's DOS command tail: the words of the target after the program's name, the
  // blanks around them removed.
  std::string tail;
  // One line, without a program name in front: "entry A of BRKDRVR.MNU names no program".
  std::string refusal;
  // The launcher's command tail after the program (or the refusal): "R", its menu at once,
  // when the menu has two entries or more; otherwise "", the start screen, since with fewer
  // entries `launcher R` would choose entry 1 again at once and the package could never be
  // left (program, launcher, program, ... for ever).
  std::string launcherTailAfter;
};

// What choosing entry `entry` (the launcher's exit code, 1 to 26) of `menu` runs. The
// target's first word (blanks are space and tab), upper-cased as the launcher does and
// without .EXE, .COM or .BAT, must name a program of the package with no path part. A target
// with control characters runs nothing: its tail could not be handed on as one line.
EntryRun entryRun(const MenuTable& menu, int entry);

// The package's run as the start script runs it, without the kiosk's restarts: the
// launcher, the program of the chosen entry, the launcher again (entryRun's tail), until the
// launcher ends with anything but an entry number; that code is returned. The web page runs
// its package so.
struct PackageCalls {
  // Runs a program ("launcher" too) with a command tail and returns its exit code.
  std::function<int(const std::string& program, const std::string& tail)> run;
  // The menu file as the launcher found it, read afresh after each launcher run.
  std::function<MenuTable()> menu;
  // A one-line message (an entry that runs no program), with "brakemoor: " in front.
  std::function<void(const std::string& line)> say;
};
int runPackage(const PackageCalls& calls);

}  // namespace launcher
