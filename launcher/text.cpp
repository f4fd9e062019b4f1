// SPDX-License-Identifier: MIT
#include "launcher/text.h"

#include "platform/ascii.h"

namespace launcher {

// Changes case byte by byte, searches text and cuts a file's bytes into lines, with no state
// shared between calls.
std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    const auto c = static_cast<unsigned char>(ch);
    auto u = static_cast<unsigned char>(pc::ascii::upper(ch));
    switch (c) {
      case 0x84:
        u = 0x8E;
        break;
      case 0x94:
        u = 0x99;
        break;
      case 0x81:
        u = 0x9A;
        break;
      case 0x82:
        u = 0x90;
        break;
      case 0xA4:
        u = 0xA5;
        break;
      case 0x86:
        u = 0x8F;
        break;
      case 0x87:
        u = 0x80;
        break;
      default:
        break;
    }
    ch = static_cast<char>(u);
  }
  return out;
}

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

std::vector<std::string> readTextLines(std::string_view bytes, std::size_t maxLines) {
  // Cut before splitting, so a CR after the Ctrl-Z can't produce a line.
  if (const auto z = bytes.find('\x1A'); z != std::string_view::npos) bytes = bytes.substr(0, z);
  std::vector<std::string> lines;
  std::size_t pos = 0;
  // A final CR leaves pos at the end, so no empty line follows it; empty input gives no lines.
  while (pos < bytes.size() && lines.size() < maxLines) {
    const auto cr = bytes.find('\r', pos);
    if (cr == std::string_view::npos) {
      lines.emplace_back(bytes.substr(pos));
      break;
    }
    lines.emplace_back(bytes.substr(pos, cr - pos));
    pos = cr + 1;
    // Skips one LF at most: "A", CR, LF, LF, "B" gives "A" and then a line made of LF and "B".
    if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  return lines;
}

}  // namespace launcher
