#include "platform/host/hosts.h"

namespace pc::host {

std::unique_ptr<Host> makeWindowHost(const InteractiveOptions&, std::string& whyNot) {
  whyNot = "the window host is not built yet";
  return nullptr;
}
bool windowAvailable() { return false; }

}  // namespace pc::host
