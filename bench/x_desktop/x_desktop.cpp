// SPDX-License-Identifier: MIT
// An X display as a person at it meets it: see x_desktop.h.
#include "bench/x_desktop/x_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace pc::host {

// Drives an X server over one connection, from looking up a program's window to sending it input
// and copying its pixels. open() makes the connection, the XDesktop object owns it and the
// destructor closes it. The number from windowOfProcess() is what geometry(), focus() and grab()
// take. pressKey() names no window: its events go where the keyboard focus is, so focus() has to
// come first.
struct XDesktop::Connection {
  ::Display* dpy = nullptr;
};

std::unique_ptr<XDesktop> XDesktop::open(const std::string& name) {
  ::Display* dpy = XOpenDisplay(name.c_str());
  if (dpy == nullptr) return nullptr;
  auto connection = std::make_unique<Connection>();
  connection->dpy = dpy;
  return std::unique_ptr<XDesktop>(new XDesktop(std::move(connection)));
}

XDesktop::XDesktop(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

XDesktop::~XDesktop() { XCloseDisplay(connection_->dpy); }

bool XDesktop::hasXTest() const {
  int event = 0, error = 0, major = 0, minor = 0;
  return XTestQueryExtension(connection_->dpy, &event, &error, &major, &minor) != 0;
}

unsigned long XDesktop::windowOfProcess(int pid) const {
  ::Display* dpy = connection_->dpy;
  // True asks for the atom only if it already exists; None then means no window can carry the
  // property.
  const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", True);
  if (pidAtom == None) return 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count && !found; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) == Success &&
        data) {
      // Xlib returns 32-bit property items as unsigned long, even where that type has 64 bits,
      // hence the cast.
      if (items == 1 && static_cast<int>(*reinterpret_cast<unsigned long*>(data)) == pid) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable)
          found = children[i];
      }
      XFree(data);
    }
  }
  if (children) XFree(children);
  return found;
}

XDesktop::Area XDesktop::geometry(unsigned long window) const {
  XWindowAttributes wa{};
  XGetWindowAttributes(connection_->dpy, window, &wa);
  return Area{wa.x, wa.y, wa.width, wa.height};
}

void XDesktop::focus(unsigned long window) {
  ::Display* dpy = connection_->dpy;
  const Area a = geometry(window);
  XSetInputFocus(dpy, window, RevertToPointerRoot, CurrentTime);
  // The position is relative to the parent, which for a top-level window is the root. A window at
  // x 100, 640 wide, gets the pointer at 420.
  XTestFakeMotionEvent(dpy, -1, a.x + a.w / 2, a.y + a.h / 2, CurrentTime);
  // Waits until the server has handled both requests, so a key sent next finds the focus moved.
  XSync(dpy, False);
}

void XDesktop::pressKey(const std::string& keyName) {
  ::Display* dpy = connection_->dpy;
  const KeyCode code = XKeysymToKeycode(dpy, XStringToKeysym(keyName.c_str()));
  XTestFakeKeyEvent(dpy, code, True, CurrentTime);
  XTestFakeKeyEvent(dpy, code, False, CurrentTime);
  XFlush(dpy);
}

std::vector<char> XDesktop::grab(unsigned long window, const Area& area) const {
  // The area counts from the window's own corner, not the screen's as geometry() does.
  XImage* img = XGetImage(connection_->dpy, window, area.x, area.y, static_cast<unsigned>(area.w),
                          static_cast<unsigned>(area.h), AllPlanes, ZPixmap);
  std::vector<char> bytes;
  if (img) {
    // Copies whole rows, padding included, before the image is freed.
    bytes.assign(img->data, img->data + static_cast<std::size_t>(img->bytes_per_line) *
                                            static_cast<std::size_t>(img->height));
    XDestroyImage(img);
  }
  return bytes;
}

}  // namespace pc::host
