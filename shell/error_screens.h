// SPDX-License-Identifier: MIT
#pragma once
// The error screens and handlers of the shell: the general handler that ends a program after
// an unexpected failure, the fatal message a program may show in its place
// (ProgramTables::fatalError), and the places (lastErrorLocation) that name where a failure
// happened. Local handlers are try blocks at the risky operations; they show their message
// through showLocalError (shell/shell.h). The error types themselves are platform/errors.h.
#include <exception>
#include <string>

#include "shell/shell.h"

namespace shell {

// Stable numbers for lastErrorLocation: the activity the shell was in.
namespace location {
inline constexpr int startUp = 110;
inline constexpr int titleScreen = 115;
inline constexpr int menuDrawing = 120;
inline constexpr int menuWaiting = 121;
inline constexpr int directoryListing = 125;
inline constexpr int pager = 130;
inline constexpr int f4Action = 140;
inline constexpr int dosCommand = 160;
inline constexpr int demonstration = 1000;  // + the menu item
}  // namespace location

// The error number of an exception that reached the general handler: a DosError's own code;
// 7 for std::bad_alloc; 14 for std::length_error (a string or array beyond its limit); 9 for
// std::out_of_range (subscript out of range); 5 for anything else.
int errorCodeOf(const std::exception_ptr& failure);

// The general handler: the memory message (codes 7 and 14) or "Internal error" with the code
// and the location, then a wait for a key. The program then ends with exit code 0; the
// keyboard flags are not restored on this path.
void generalErrorHandler(Shell& shell, int code, int where);

// A one-line fatal message on a cleared 80-column text screen in the colours of DOS, then a
// wait for a key (the key is left in the buffer).
void showFatalMessage(Shell& shell, const std::string& message);

}  // namespace shell
