// SPDX-License-Identifier: MIT
#include "platform/mouse.h"

#include <algorithm>

namespace pc {

// Host calls move the pointer and buttons, and the program reads them back through the numbered
// driver functions. Every change of position, range or cell size here ends in updateCell, because
// function 3 returns the stored corner. The reads of presses and motion clear what they return.
int Mouse::reset(int* buttons) {
  if (!installed_) {
    if (buttons) *buttons = 0;
    return 0;
  }
  showCount_ = 0;
  // The maximum is inclusive, hence the added 1: 639 gives 320.
  x_ = (maxX_ + 1) / 2;
  y_ = (maxY_ + 1) / 2;
  updateCell();
  pressCount_ = {};
  pressX_ = {};
  pressY_ = {};
  mickeyX_ = mickeyY_ = 0;
  if (buttons) *buttons = 2;
  return -1;
}

void Mouse::show() {
  // Capped at 1, so one hide undoes repeated shows, but two hides from 1 need two shows.
  if (installed_ && showCount_ < 1) ++showCount_;
}

void Mouse::hide() {
  if (installed_) --showCount_;
}

void Mouse::setPosition(int x, int y) {
  if (!installed_) return;
  x_ = std::clamp(x, 0, maxX_);
  y_ = std::clamp(y, 0, maxY_);
  updateCell();
}

MousePresses Mouse::presses(int button) {
  if (!installed_) return {};
  MousePresses p;
  p.buttons = buttons_;
  if (button < 0 || button > 1) return p;
  const auto b = static_cast<std::size_t>(button);
  p.count = pressCount_[b];
  // Presses are stored to the pixel and cut to the current cell here: 13 with width 8 reports 8.
  p.x = cellX(pressX_[b]);
  p.y = cellY(pressY_[b]);
  pressCount_[b] = 0;
  return p;
}

MouseMotion Mouse::motion() {
  if (!installed_) return {};
  MouseMotion m{mickeyX_, mickeyY_};
  mickeyX_ = mickeyY_ = 0;
  return m;
}

void Mouse::setRange(int maxX, int maxY) {
  maxX_ = std::max(0, maxX);
  maxY_ = std::max(0, maxY);
  x_ = std::clamp(x_, 0, maxX_);
  y_ = std::clamp(y_, 0, maxY_);
  updateCell();
}

void Mouse::setCell(int width, int height) {
  cellWidth_ = std::max(1, width);
  cellHeight_ = std::max(1, height);
  updateCell();
}

void Mouse::hostMove(int x, int y) {
  const int nx = std::clamp(x, 0, maxX_);
  const int ny = std::clamp(y, 0, maxY_);
  // 8 mickeys per 8 virtual pixels across, 16 per 8 down.
  if (nx != x_ || ny != y_) ++events_;
  // Uses the clipped position, so moving from 630 to 700 with maximum 639 adds only 9.
  mickeyX_ += nx - x_;
  mickeyY_ += 2 * (ny - y_);
  x_ = nx;
  y_ = ny;
  updateCell();
}

void Mouse::hostButton(int button, bool down) {
  if (button < 0 || button > 1) return;
  const int bit = 1 << button;
  const bool wasDown = (buttons_ & bit) != 0;
  // A repeated down report adds no press.
  if (down && !wasDown) {
    const auto b = static_cast<std::size_t>(button);
    ++pressCount_[b];
    ++pressEvents_;
    pressX_[b] = x_;
    pressY_[b] = y_;
  }
  if (down != wasDown) ++events_;
  buttons_ = down ? (buttons_ | bit) : (buttons_ & ~bit);
}

}  // namespace pc
