#pragma once
// Factories of the interactive hosts. Each returns nullptr with a one-line reason in
// `whyNot` when it cannot run here (no display, not a terminal, built without SDL).
#include <memory>
#include <string>

#include "platform/host.h"

namespace pc::host {

struct InteractiveOptions {
  bool fullscreen = false;
  int scale = 0;  // window: initial integer scale of the picture, 0 = choose
  std::string programName;
};

std::unique_ptr<Host> makeWindowHost(const InteractiveOptions& options, std::string& whyNot);
std::unique_ptr<Host> makeTerminalHost(const InteractiveOptions& options, std::string& whyNot);
// Whether a window can be opened here (a display is available), for the default host choice.
bool windowAvailable();

}  // namespace pc::host
