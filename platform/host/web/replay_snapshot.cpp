// The snapshot calls of the headless host's event replay, as the page has them: snapshot
// names follow the headless rule, and the page keeps each snapshot as the canvas read back
// (the web host turns every "snapshot NAME" event into that before the replay starts), so no
// snapshot files are written here.
#include <algorithm>
#include <stdexcept>

#include "platform/host/headless/snapshot.h"

namespace pc::headless {

bool validSnapshotName(const std::string& name) {
  if (name.empty() || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  });
}

void writeSnapshot(const Video&, const std::filesystem::path&, const std::string& name) {
  throw std::runtime_error("snapshot " + name + ": the page keeps snapshots in the canvas");
}

void writeSnapshot(const Pc&, const std::filesystem::path&, const std::string& name) {
  throw std::runtime_error("snapshot " + name + ": the page keeps snapshots in the canvas");
}

}  // namespace pc::headless
