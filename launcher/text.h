// SPDX-License-Identifier: MIT
#pragma once
// Text rules shared by the launcher's files and screens: the line reading of its text files
// and the upper-casing of code page 437 text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// Upper-cases code page 437 text: a-z, and the seven letters 84h->8Eh, 94h->99h, 81h->9Ah,
// 82h->90h, A4h->A5h, 86h->8Fh, 87h->80h. All other codes are unchanged.
std::string upperCase(std::string_view text);
bool contains(std::string_view text, std::string_view part);

// Splits the bytes of a text file into lines. A line ends at CR LF or at a CR alone (an LF
// directly after a CR belongs to that line end; an LF elsewhere is an ordinary character).
// A Ctrl-Z byte (1Ah) or the physical end ends the file; a line end right before the end
// starts no further line. At most `maxLines` lines are returned; the rest is not read.
std::vector<std::string> readTextLines(std::string_view bytes, std::size_t maxLines);

}  // namespace launcher
