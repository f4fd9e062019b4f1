#include "platform/host/hosts.h"

namespace pc::host {

std::unique_ptr<Host> makeTerminalHost(const InteractiveOptions&, std::string& whyNot) {
  whyNot = "the terminal host is not built yet";
  return nullptr;
}

}  // namespace pc::host
