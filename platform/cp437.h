// SPDX-License-Identifier: MIT
#pragma once
// Code page 437: glyphs (generated at configure time from the console fonts) and the Unicode
// character of every code, for the terminal host and the .txt snapshots.
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

extern const unsigned char kGlyphs8[256 * 8];    // 8 x 8 cells: 200-line modes
extern const unsigned char kGlyphs14[256 * 14];  // 8 x 14 cells: 350-line modes, EGA text
extern const unsigned char kGlyphs16[256 * 16];  // 8 x 16 cells: 480-line modes, VGA text

// Row `row` of the glyph of `code` in a cell `cellHeight` high (8, 14 or 16); bit 7 = left.
std::uint8_t glyphRow(std::uint8_t code, int cellHeight, int row);

// The Unicode scalar of a code (0 shows as a blank, 1..31 as the classic symbols).
char32_t cp437ToUnicode(std::uint8_t code);
// Appends the UTF-8 form of a Unicode scalar.
void appendUtf8(std::string& out, char32_t u);
// A code page 437 text as UTF-8.
std::string cp437ToUtf8(std::string_view text);
// UTF-8 to code page 437; characters without a code become '?'.
std::string utf8ToCp437(std::string_view text);

}  // namespace pc
