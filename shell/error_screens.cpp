// SPDX-License-Identifier: MIT
// The error screens: see shell/error_screens.h.
#include "shell/error_screens.h"

#include <new>
#include <stdexcept>

#include "platform/errors.h"
#include "platform/numbers.h"

namespace shell {

namespace {

// An 80-column text screen, page 0, cleared, in the colours of DOS.
void plainTextScreen(pc::Pc& pc) {
  auto& video = pc.video();
  video.setScreen(0);
  video.setPages(0, 0);
  if (video.info().columns != 80) video.setWidth(80);
  video.color(7, 0, 0);
  video.cls();
}

// Waits until a key is waiting; the key is left in the buffer.
void waitForKeyPress(pc::Pc& pc) {
  while (pc.keysWaiting() == 0) pc.sleepSeconds(pc::kTickSeconds);
}

}  // namespace

// Returns by itself after two seconds without reading a key, so the caller can carry on;
// showFatalMessage waits for a key instead.
void showLocalError(Shell& shell, const std::string& message) {
  plainTextScreen(shell.pc);
  shell.pc.video().printAt(1, 1, message);
  shell.pc.video().newline();
  shell.pc.sleepSeconds(2);
}

// Rethrows the stored exception so that the catch clauses sort it by type; the last clause takes
// whatever is left. The pointer must not be null, since rethrowing a null one is undefined.
int errorCodeOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const pc::DosError& e) {
    return e.code();
  } catch (const std::bad_alloc&) {
    return pc::err::outOfMemory;
  } catch (const std::length_error&) {
    return pc::err::outOfStringSpace;
  } catch (const std::out_of_range&) {
    return 9;
  } catch (...) {
    return pc::err::illegalFunctionCall;
  }
}

void generalErrorHandler(Shell& shell, int code, int where) {
  // This reference hides the namespace pc for ordinary use, but a name before :: skips variables,
  // so pc::err and pc::formatNumber still resolve.
  auto& pc = shell.pc;
  // Stored before the screen is touched, so both values stand even if a video call throws.
  shell.state.lastErrorCode = code;
  shell.state.lastErrorLocation = where;
  auto& video = pc.video();
  video.setScreen(0);
  video.setPages(0, 0);
  video.cls();
  if (code == pc::err::outOfMemory || code == pc::err::outOfStringSpace) {
    video.print("You have insufficient free memory to run this program.");
    video.newline();
  } else {
    pc.beep();
    if (video.info().columns != 80) video.setWidth(80);
    // The literals have no blanks beside the numbers, so any spacing there comes from
    // formatNumber.
    video.print("Internal error" + pc::formatNumber(code) + "at address" + pc::formatNumber(where));
    video.newline();
    video.print("Please notify the program author.");
    video.newline();
  }
  waitForKeyPress(pc);
}

void showFatalMessage(Shell& shell, const std::string& message) {
  plainTextScreen(shell.pc);
  shell.pc.video().print(message);
  shell.pc.video().newline();
  waitForKeyPress(shell.pc);
}

}  // namespace shell
