// SPDX-License-Identifier: MIT
// A build without SDL2 (BRAKEMOOR_WINDOW=OFF): there is no window host, and the default host
// choice never picks one.
#include "platform/host/hosts.h"

namespace pc::host {

std::unique_ptr<Host> makeWindowHost(const InteractiveOptions&, std::string& whyNot) {
  whyNot = "this build has no window host (SDL2)";
  return nullptr;
}

bool windowAvailable() { return false; }

}  // namespace pc::host
