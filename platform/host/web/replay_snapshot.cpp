// SPDX-License-Identifier: MIT
// The snapshot calls of the headless host's event replay, as the page has them: the page
// keeps each snapshot as the canvas read back (the web host turns every "snapshot NAME"
// event into that before the replay starts), so no snapshot files are written here.
#include <stdexcept>

#include "platform/host/headless/snapshot.h"

namespace pc::headless {

void writeSnapshot(const Video&, const std::filesystem::path&, const std::string& name) {
  throw std::runtime_error("snapshot " + name + ": the page keeps snapshots in the canvas");
}

void writeSnapshot(const Pc&, const std::filesystem::path&, const std::string& name) {
  throw std::runtime_error("snapshot " + name + ": the page keeps snapshots in the canvas");
}

}  // namespace pc::headless
