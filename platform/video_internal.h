// SPDX-License-Identifier: MIT
#pragma once
// Helpers shared by the files of Video (video.cpp, video_modes.cpp, video_raster.cpp); not
// part of the device's interface.
#include <string>

#include "platform/errors.h"
#include "platform/profile.h"

namespace pc::video_detail {

[[noreturn]] inline void illegal(const std::string& what) {
  throw DosError(err::illegalFunctionCall, "Illegal function call: " + what);
}

inline bool monoAdapter(Adapter a) { return a == Adapter::mda || a == Adapter::hercules; }

}  // namespace pc::video_detail
