// SPDX-License-Identifier: MIT
#pragma once
// Factories of the interactive hosts. Each returns nullptr with a one-line reason in
// `whyNot` when it cannot run here (no display, not a terminal, built without SDL).
#include <memory>
#include <string>

#include "platform/host.h"

namespace pc::host {

struct InteractiveOptions {
  bool fullscreen = false;
  int scale = 0;          // window: initial integer scale of the picture, 0 = choose
  bool scaleFit = false;  // window: --scale fit, any scale that fits (no whole-number steps)
  // --kiosk: fullscreen, the host keys off; the pointer is hidden when the machine has no mouse.
  bool kiosk = false;
  bool machineHasMouse = true;
  std::string programName;
  // A file through which one window hands its size and fullscreen state on to the next
  // program of a brakemoor run ("width = N", "height = N", "fullscreen = yes|no" lines); read
  // when the window opens, written when it closes. Empty: none (BRAKEMOOR_SESSION unset).
  std::string sessionFile;
  // window: --record, a clip (GifClip) of the whole run; empty: none (Shift+F12 records).
  std::string recordFile;
};

std::unique_ptr<Host> makeWindowHost(const InteractiveOptions& options, std::string& whyNot);
std::unique_ptr<Host> makeTerminalHost(const InteractiveOptions& options, std::string& whyNot);
// Whether a window can be opened here (a display is available), for the default host choice.
bool windowAvailable();

}  // namespace pc::host
