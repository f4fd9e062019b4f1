// SPDX-License-Identifier: MIT
#pragma once
// Snapshots of the visible screen, as the headless host writes them for "snapshot NAME":
//   NAME.txt   the text grid, one line per row, each exactly as wide as the screen, code page
//              437 as UTF-8 (graphics modes: the characters last printed, blanks elsewhere);
//   NAME.attr  the same grid, two upper-case hex digits per cell (text modes: background x 16
//              + foreground, blink in bit 7; graphics modes: the colour the character was
//              printed in);
//   NAME.png   the visible screen at its physical resolution, an 8-bit indexed PNG whose index
//              is the colour number of each pixel and whose palette is what the person sees;
//   NAME.json  mode, columns, rows, width, height, page, border, cursor {row, column, visible}.
// Every file ends with a line end (but the PNG) and holds nothing that varies between
// identical runs.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/host/headless/events.h"
#include "platform/video.h"

namespace pc {
class Pc;
}

namespace pc::headless {

std::string snapshotText(const Video& video);
std::string snapshotAttributes(const Video& video);
std::string snapshotJson(const Video& video);
// The colour numbers of the visible picture, info().width x info().height, row by row.
std::vector<std::uint8_t> snapshotIndices(const Video& video);
// The PNG file contents of the visible picture.
std::vector<std::uint8_t> snapshotPng(const Video& video);

// Writes NAME.txt, NAME.attr, NAME.png and NAME.json into `directory` (created when missing).
// Throws std::runtime_error with a one-line reason when a file cannot be written or the
// name is not valid.
void writeSnapshot(const Pc& pc, const std::filesystem::path& directory, const std::string& name);
void writeSnapshot(const Video& video, const std::filesystem::path& directory,
                   const std::string& name);

}  // namespace pc::headless
