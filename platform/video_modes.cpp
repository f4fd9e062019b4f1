// SPDX-License-Identifier: MIT
// The mode tables of Video: which modes each adapter offers, the size, colours and text grid
// of every mode, and the mode number the BIOS reports for it.
#include <algorithm>
#include <initializer_list>

#include "platform/video.h"
#include "platform/video_internal.h"

namespace pc {

using video_detail::monoAdapter;

namespace {

bool adapterOffers(const Profile& p, int mode) {
  auto in = [mode](std::initializer_list<int> modes) {
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
  };
  switch (p.adapter) {
    case Adapter::mda:
      return mode == 0;
    case Adapter::hercules:
      return in({0, 3});
    case Adapter::cga:
      return in({0, 1, 2});
    case Adapter::ega:
      return p.colourDisplay ? in({0, 1, 2, 7, 8, 9}) : in({0, 10});
    case Adapter::mcga:
      return in({0, 1, 2, 11});
    case Adapter::vga:
      return p.colourDisplay ? in({0, 1, 2, 7, 8, 9, 11, 12}) : in({0, 10, 11});
  }
  return false;
}

// The graphics modes, the same on every adapter that offers them.
struct GraphicsMode {
  int mode;
  int width, height, colours;  // physical pixels, pixel colours
  int columns, rows;           // text grid
  int cellWidth, cellHeight;   // pixels per text cell
  int bios;                    // the BIOS video mode number
};

constexpr GraphicsMode kGraphicsModes[] = {
    {1, 320, 200, 4, 40, 25, 8, 8, 4},     {2, 640, 200, 2, 80, 25, 8, 8, 6},
    {3, 720, 348, 2, 80, 25, 9, 14, 7},    {7, 320, 200, 16, 40, 25, 8, 8, 13},
    {8, 640, 200, 16, 80, 25, 8, 8, 14},   {9, 640, 350, 16, 80, 25, 8, 14, 16},
    {10, 640, 350, 4, 80, 25, 8, 14, 15},  {11, 640, 480, 2, 80, 30, 8, 16, 17},
    {12, 640, 480, 16, 80, 30, 8, 16, 18},
};

const GraphicsMode* graphicsMode(int mode) {
  for (const GraphicsMode& g : kGraphicsModes)
    if (g.mode == mode) return &g;
  return nullptr;
}

// The text mode's cell on each adapter: 8 x 16 on VGA and MCGA, 8 x 14 on EGA, 8 x 8 on CGA,
// 9 x 14 on the monochrome adapters.
void textCell(Adapter adapter, ModeInfo& m) {
  switch (adapter) {
    case Adapter::vga:
    case Adapter::mcga:
      m.cellWidth = 8, m.cellHeight = 16;
      break;
    case Adapter::ega:
      m.cellWidth = 8, m.cellHeight = 14;
      break;
    case Adapter::cga:
      m.cellWidth = 8, m.cellHeight = 8;
      break;
    case Adapter::mda:
    case Adapter::hercules:
      m.cellWidth = 9, m.cellHeight = 14;
      break;
  }
}

}  // namespace

std::optional<ModeInfo> modeInfo(const Profile& profile, int mode, int textColumns) {
  if (!adapterOffers(profile, mode)) return std::nullopt;
  ModeInfo m;
  m.mode = mode;
  if (mode == 0) {
    if (textColumns != 40 && textColumns != 80) return std::nullopt;
    // Monochrome text of the MDA, Hercules and EGA on a mono display is 80 columns only.
    if (textColumns == 40 && (monoAdapter(profile.adapter) ||
                              (profile.adapter == Adapter::ega && !profile.colourDisplay)))
      return std::nullopt;
    m.text = true;
    m.colours = 16;
    m.columns = textColumns;
    m.rows = 25;
    textCell(profile.adapter, m);
    m.width = m.columns * m.cellWidth;
    m.height = m.rows * m.cellHeight;
    return m;
  }
  const GraphicsMode* g = graphicsMode(mode);
  if (!g) return std::nullopt;
  m.text = false;
  m.width = g->width;
  m.height = g->height;
  m.colours = g->colours;
  m.columns = g->columns;
  m.rows = g->rows;
  m.cellWidth = g->cellWidth;
  m.cellHeight = g->cellHeight;
  return m;
}

bool Video::offersMode(int mode) const {
  return modeInfo(profile_, mode, textColumns_).has_value();
}

int Video::biosMode() const {
  if (info_.text) {
    if (info_.columns == 40) return colourBurst_ ? 1 : 0;
    if (monoAdapter(profile_.adapter) ||
        (!profile_.colourDisplay && profile_.adapter != Adapter::cga))
      return 7;
    return colourBurst_ ? 3 : 2;
  }
  const GraphicsMode* g = graphicsMode(info_.mode);
  return g ? g->bios : 3;
}

}  // namespace pc
