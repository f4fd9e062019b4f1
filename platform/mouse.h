// SPDX-License-Identifier: MIT
#pragma once
// The mouse driver (interrupt 33h), functions 0-5 and 11, in the driver's virtual
// coordinates: 640 x 200 in text modes (80 columns: cell = pixel / 8 + 1), physical pixels in
// graphics modes with x doubled in 320-pixel modes. In text modes, as a standard driver does,
// every position it reports is the corner of a whole cell (x a multiple of 8 in 80 columns,
// of 16 in 40 columns; y a multiple of 8), wherever in the cell the pointer is. Motion
// counters in mickeys: 8 per 8 pixels across, 16 per 8 pixels down.
#include <array>
#include <cstdint>

namespace pc {

class HostPort;
class Pc;

struct MouseState {
  int buttons = 0;  // bit 0 left, bit 1 right
  int x = 0, y = 0;
};
struct MousePresses {
  int buttons = 0;   // current button state
  int count = 0;     // presses of the button since the last call for it
  int x = 0, y = 0;  // position at the last press
};
struct MouseMotion {
  int dx = 0, dy = 0;  // mickeys since the last call
};

class Mouse {
 public:
  // Function 0: resets the driver (pointer hidden, centred, counters cleared) and answers the
  // status: -1 (FFFFh) when a driver is installed, 0 when none; `buttons` gets 2.
  int reset(int* buttons = nullptr);
  void show();                   // function 1
  void hide();                   // function 2
  MouseState position() const {  // function 3
    if (!installed_) return {};
    return {buttons_, cellX_, cellY_};
  }
  void setPosition(int x, int y);    // function 4 (clipped to the range)
  MousePresses presses(int button);  // function 5: 0 left, 1 right
  MouseMotion motion();              // function 11
  // The presses function 5 would count for a button (0 left, 1 right), left waiting: a program
  // that polls can tell there is nothing to read without a call that clears the count.
  int pressesWaiting(int button) const {
    if (!installed_ || button < 0 || button > 1) return 0;
    return pressCount_[static_cast<std::size_t>(button)];
  }

 private:
  // The host side (platform/host_port.h) and the set-up Pc makes.
  friend class HostPort;
  friend class Pacer;
  friend class Pc;
  bool visible() const { return showCount_ > 0; }
  void setInstalled(bool installed) { installed_ = installed; }
  bool installed() const { return installed_; }
  // The virtual coordinate range of the current screen mode (maxX, maxY inclusive).
  void setRange(int maxX, int maxY);
  // The cell that positions are reported in: 1 x 1 in graphics modes, a text cell in driver
  // coordinates in text modes (8 x 8 in 80 columns, 16 x 8 in 40).
  void setCell(int width, int height);
  int maxX() const { return maxX_; }
  int maxY() const { return maxY_; }
  // The pointer moved to driver coordinates (x, y) (clipped); motion counters follow.
  void hostMove(int x, int y);
  void hostButton(int button, bool down);
  // Counts the host's moves and button changes, so a poll can tell that something happened.
  std::uint64_t eventCount() const { return events_; }
  // Counts the presses of either button alone (a click, as a wait that input ends sees it).
  std::uint64_t pressEvents() const { return pressEvents_; }

  bool installed_ = false;
  int showCount_ = 0;  // the driver's cursor flag: visible when > 0
  // The corner of the cell of a position.
  int cellX(int x) const { return x - x % cellWidth_; }
  int cellY(int y) const { return y - y % cellHeight_; }
  // The pointer's position moved or the cell changed: the corner function 3 reports.
  void updateCell() {
    cellX_ = cellX(x_);
    cellY_ = cellY(y_);
  }

  int x_ = 0, y_ = 0, maxX_ = 639, maxY_ = 199;  // where the pointer is, to the pixel
  int cellWidth_ = 1, cellHeight_ = 1;
  int cellX_ = 0, cellY_ = 0;  // the corner of the pointer's cell (kept by updateCell)
  int buttons_ = 0;
  std::array<int, 2> pressCount_{};
  std::array<int, 2> pressX_{}, pressY_{};
  int mickeyX_ = 0, mickeyY_ = 0;
  std::uint64_t events_ = 0;
  std::uint64_t pressEvents_ = 0;
};

}  // namespace pc
