// SPDX-License-Identifier: MIT
#pragma once
// The web host: the PC in a page. The picture goes into the page's canvas (only the rows that
// changed), keys and pointer come from the page's events, notes play through Web Audio and
// the time is the page's clock. The program's loop never blocks the page: the host gives the
// browser its turn (through Emscripten's Asyncify) whenever the program waits, and every few
// milliseconds while it computes, so a waiting program uses next to no processor time. The
// page's clock is the real one (Host::realClock).
//
// With a replay (an event file from the page's URL) the host runs on the headless host's
// virtual clock instead, so the run is the same, index for index, as a headless run of the
// same events: each "snapshot NAME" draws the screen into the canvas and keeps the canvas
// read back under NAME for the page. After the last event the clock stops and the last
// picture stays.
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/host/headless/headless_host.h"

namespace pc::web {

struct WebHostOptions {
  std::string programName;
  bool replay = false;
  std::vector<headless::Event> events;  // the replay, in time order
};

std::unique_ptr<Host> makeWebHost(WebHostOptions options);

}  // namespace pc::web
