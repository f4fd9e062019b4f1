#pragma once
// The failure handling of the shell: the general handler that ends zantrell and mirbolt after
// an unexpected failure, fenwire's own fatal message, and the places (lastErrorLocation) that
// name where a failure happened. Local handlers are try blocks at the risky operations; they
// show their message through showLocalError (shell/shell.h).
#include <exception>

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

// fenwire has no general handler: an unexpected failure ends it with a short message naming
// the error number and the location, after a key (exit code 1).
void fenwireFatalMessage(Shell& shell, int code, int where);

}  // namespace shell
