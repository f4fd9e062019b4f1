// SPDX-License-Identifier: MIT
#pragma once
// The PC's visible screen as terminal cells, and the escape output that brings a terminal
// from one grid of cells to the next (only the cells that differ are written).
//
// Every screen needs a terminal of at least its text grid: 80 x 25 (40 x 25 for 40-column
// text); graphics modes take 80 x 25 as well, also those of 30 text rows. In a smaller
// terminal the grid is a message that says so, the terminal's size and the size needed.
//
// Text modes are shown as text: each cell's code page 437 character as Unicode in its
// foreground and background colours, blinking where attribute bit 7 says so. Graphics
// modes are shown with upper-half blocks on the PC's text grid (two terminal columns a
// character in 40-column modes), two bands of the picture per terminal cell; each half cell
// takes the most frequent colour other than 0 in its area of the picture, so one-pixel lines
// survive the scaling. The characters printed on the graphics screen whose glyphs are still
// intact are shown as text in their colour. When the terminal has fewer rows than the PC's
// text grid (a 640 x 480 screen of 30 rows in 25 to 29 terminal rows), the picture is
// scaled down to the terminal's rows and the rows holding printed characters are placed on
// terminal rows of their own, in their order and as near their place as the room allows, so
// that no label is lost while at most as many rows hold text as the terminal has.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/mouse.h"
#include "platform/video.h"

namespace pc::host {

enum class ColourDepth { palette256, truecolour };

struct TermCell {
  char32_t ch = U' ';
  Rgb fg{170, 170, 170};
  Rgb bg{};
  bool blink = false;
  bool operator==(const TermCell&) const = default;
};

// Where the PC's screen sits in the terminal: a grid of `columns` x `rows` cells whose top
// left cell is (originColumn, originRow), 0-based.
struct TermLayout {
  int columns = 0, rows = 0;
  int originColumn = 0, originRow = 0;
  bool blocks = false;    // graphics mode drawn with half blocks
  int cellColumns = 1;    // terminal columns per PC text column (2 in 40-column graphics)
  bool tooSmall = false;  // the grid is the whole terminal, holding the size message
  int neededColumns = 0, neededRows = 0;
  bool operator==(const TermLayout&) const = default;
};

TermLayout layoutFor(const ModeInfo& mode, int terminalColumns, int terminalRows);

// Fills the cells of `grid` (layout.columns x layout.rows) from the visible screen; with
// `pictureRows` (one flag per row of the picture), only the cells that cover a flagged row.
// `printedKept`, kept by the caller from call to call, holds which graphics cells show their
// printed character; with `pictureRows` only the text rows over a flagged row are looked at
// again.
// With `pictureColumns` as well (the changed columns of each row of the picture, as
// Video::Changes holds them), only the cells over the changed columns of a flagged row, and
// those whose printed character came or went, are made again.
void buildGrid(const Video& video, const TermLayout& layout, std::vector<TermCell>& grid,
               const std::vector<bool>* pictureRows = nullptr,
               std::vector<std::uint8_t>* printedKept = nullptr,
               const std::vector<Video::ColumnSpan>* pictureColumns = nullptr);

// For each text row of the PC's screen (0-based), the terminal row of the grid (0-based)
// where its printed characters are shown, -1 for a row that shows none (graphics layouts).
std::vector<int> textRowPlacement(const Video& video, const TermLayout& layout);

// The mouse driver's text cursor drawn into `grid` as the driver draws it in text modes:
// the attribute of the cell under the pointer inverted (AND 77h, XOR 77h: colours inverted,
// no blink, no intensity), while the driver shows its cursor. Nothing in graphics modes.
void drawTextPointer(const Video& video, const Mouse& mouse, const TermLayout& layout,
                     std::vector<TermCell>& grid);

// The escape output that turns the terminal showing `shown` into `wanted` (both of
// `layout`); `shown` becomes `wanted`.
std::string drawDiff(std::vector<TermCell>& shown, const std::vector<TermCell>& wanted,
                     const TermLayout& layout, ColourDepth depth);

// The xterm 256-colour index nearest to a colour (the 6x6x6 cube and the grey ramp).
int nearest256(Rgb c);

}  // namespace pc::host
