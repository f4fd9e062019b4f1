// SPDX-License-Identifier: MIT
#pragma once
// The terminal host: the emulated PC in the terminal it was started from.
//
// The terminal is put in raw mode on the alternate screen with SGR mouse reports on; the PC's
// screen is drawn through terminal_screen.h (text as text, graphics as half blocks), only the
// cells that changed, at most 30 times a second; keys and the mouse come through
// terminal_input.h; a mouse report moves the driver to the text cell under it (graphics: the
// middle of the picture there). While the driver shows its cursor in a text mode, the cell
// under it is drawn with its attribute inverted, as the driver draws it. A terminal smaller
// than the screen needs (terminal_screen.h) shows the size message instead of a part of the
// screen, and the program is held until a resize (SIGWINCH) makes room; Ctrl+C there ends
// it (exit code 130). Colours are truecolour when COLORTERM says so, else the 256-colour
// palette. The terminal is given back as it was on every way out: the destructor, exit(),
// and the signals SIGINT, SIGTERM, SIGHUP, SIGQUIT and the fatal ones (restored, then the
// signal is raised again with its default action). A job control stop (SIGTSTP) gives the
// terminal back first, and SIGCONT takes it again (raw mode, mouse reports, the alternate
// screen) and draws everything anew. A terminal that hangs up (its end of input, POLLHUP)
// ends the program as SIGHUP does: exit code 129 with one line. The terminal is one per
// process, so at most one terminal host runs at a time.
//
// Keys the terminal cannot send as such: Ctrl+\ gives Ctrl+Break.
#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/host/hosts.h"

namespace pc::host {

std::unique_ptr<Host> openTerminalHost(const InteractiveOptions& options, std::string& whyNot,
                                       int inputFd = 0, int outputFd = 1);

}  // namespace pc::host
