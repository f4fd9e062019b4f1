#pragma once
// The PC's visible screen as terminal cells, and the escape output that brings a terminal
// from one grid of cells to the next (only the cells that differ are written).
//
// Text modes are shown as text: each cell's code page 437 character as Unicode in its
// foreground and background colours, blinking where attribute bit 7 says so. Graphics
// modes are shown with upper-half blocks, two picture rows per terminal cell, scaled down to
// the terminal at 4:3 (a terminal cell being about twice as high as wide); each half cell
// takes the most frequent colour other than 0 in its area of the picture, so one-pixel lines
// survive the scaling. When the terminal has room for the PC's text grid (80 x 25 or 80 x 30)
// the graphics take exactly that grid, and the characters printed there whose glyphs are
// still intact on the screen are shown as text, so menus, command boxes and values stay
// readable.
#include <cstdint>
#include <string>
#include <vector>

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
  bool textGrid = false;  // blocks on the PC's text grid, printed characters shown as text
  int cellColumns = 1;    // terminal columns per PC text column (2 in 40-column modes)
  bool operator==(const TermLayout&) const = default;
};

TermLayout layoutFor(const ModeInfo& mode, int terminalColumns, int terminalRows);

// Fills the cells of `grid` (layout.columns x layout.rows) from the visible screen; with
// `pictureRows` (one flag per row of the picture), only the cells that cover a flagged row.
// `blinkOff`: blinking characters of text modes are shown in their background.
void buildGrid(const Video& video, const TermLayout& layout, std::vector<TermCell>& grid,
               const std::vector<bool>* pictureRows = nullptr);

// The escape output that turns the terminal showing `shown` into `wanted` (both of
// `layout`); `shown` becomes `wanted`.
std::string drawDiff(std::vector<TermCell>& shown, const std::vector<TermCell>& wanted,
                     const TermLayout& layout, ColourDepth depth);

// The xterm 256-colour index nearest to a colour (the 6x6x6 cube and the grey ramp).
int nearest256(Rgb c);

}  // namespace pc::host
