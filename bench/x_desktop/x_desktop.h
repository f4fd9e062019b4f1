// SPDX-License-Identifier: MIT
#pragma once
// An X display as a person at it meets it, for measurements from outside a program: find a
// program's window, put the focus and the pointer on it, press keys (XTest), and read the
// window's pixels back. No X type appears here, so its users include no window-system header.
#include <memory>
#include <string>
#include <vector>

namespace pc::host {

class XDesktop {
 public:
  struct Area {
    int x = 0, y = 0, w = 1, h = 1;
  };
  // A connection to the display `name` (":70"); nullptr when it does not answer.
  static std::unique_ptr<XDesktop> open(const std::string& name);
  ~XDesktop();
  XDesktop(const XDesktop&) = delete;
  XDesktop& operator=(const XDesktop&) = delete;

  // Whether the server can take made-up key and pointer events.
  bool hasXTest() const;
  // The viewable top-level window whose _NET_WM_PID is `pid`; 0 when there is none.
  unsigned long windowOfProcess(int pid) const;
  // The window's place and size.
  Area geometry(unsigned long window) const;
  // Gives the window the keyboard focus and puts the pointer in its middle.
  void focus(unsigned long window);
  // Presses and releases the key of an X key name ("b", "space").
  void pressKey(const std::string& keyName);
  // The bytes of the window's pixels in `area` (empty when they cannot be read).
  std::vector<char> grab(unsigned long window, const Area& area) const;

 private:
  struct Connection;
  explicit XDesktop(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> connection_;
};

}  // namespace pc::host
