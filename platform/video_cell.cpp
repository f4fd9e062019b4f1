// Video::putCell: one character written at a cell without cursor movement or scrolling.
#include <cstddef>

#include "platform/video.h"

namespace pc {

// Checks the position through locate(), undoes its cursor move, then stores code and colour as one
// 16-bit cell, drawing the glyph too in graphics modes.
void Video::putCell(int row, int column, std::uint8_t code) {
  const int savedRow = cursorRow_, savedColumn = cursorColumn_;
  locate(row, column);  // validates the position
  cursorRow_ = savedRow;
  cursorColumn_ = savedColumn;
  ++drawCount_;
  // Cells run row by row from 0: row 2, column 3 of 80 columns is cell 82.
  const auto cell = static_cast<std::size_t>((row - 1) * info_.columns + column - 1);
  if (info_.text) {
    std::uint16_t& old = textPages_[static_cast<std::size_t>(activePage_)][cell];
    const auto written = static_cast<std::uint16_t>(textAttribute() << 8 | code);
    if (old != written) {
      old = written;
      markTextRow(row);
    }
  } else {
    const auto colour = static_cast<std::uint8_t>(drawColour(-1));
    drawGlyph(row, column, code, colour);
    // Pixels alone don't tell which character was drawn, so it is recorded: colour 2 with code 65
    // gives 0x0241.
    graphicsText_[cell] = static_cast<std::uint16_t>(colour << 8 | code);
  }
}

}  // namespace pc
