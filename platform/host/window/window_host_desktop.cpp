// SPDX-License-Identifier: MIT
// The desktop: fullscreen, the X server's connection, sleeping until the window system sends
// something.
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/host/window/window_host_impl.h"

namespace pc::host {

// Whether the window is on an X server that no window manager runs on (an exhibit's bare
// server): there nobody acts on SDL's fullscreen request, so the host covers the screen
// itself. A window manager announces itself by _NET_SUPPORTING_WM_CHECK on the root window.
// Xlib is the one SDL has loaded already.
bool bareXServer(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib || !display) return false;
  using InternAtom = Atom (*)(Display*, const char*, Bool);
  using GetProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                              unsigned long*, unsigned long*, unsigned char**);
  using Free = int (*)(void*);
  const auto internAtom = reinterpret_cast<InternAtom>(::dlsym(xlib, "XInternAtom"));
  const auto getProperty = reinterpret_cast<GetProperty>(::dlsym(xlib, "XGetWindowProperty"));
  const auto xfree = reinterpret_cast<Free>(::dlsym(xlib, "XFree"));
  bool bare = false;
  if (internAtom && getProperty && xfree) {
    const Atom check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) {
      bare = true;
    } else {
      Atom type = None;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      const int rc = getProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                 AnyPropertyType, &type, &format, &items, &after, &data);
      bare = rc != Success || items == 0;
      if (data) xfree(data);
    }
  }
  ::dlclose(xlib);
  return bare;
#else
  (void)window;
  return false;
#endif
}

// Whether the machine has a graphics device for OpenGL (Linux: a DRI node); without one,
// OpenGL would run on the processor.
bool graphicsDevicePresent() {
#if defined(__linux__)
  std::error_code ec;
  if (!std::filesystem::is_directory("/dev/dri", ec)) return false;
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
    if (e.path().filename().string().rfind("renderD", 0) == 0 ||
        e.path().filename().string().rfind("card", 0) == 0)
      return true;
  return false;
#else
  return true;
#endif
}

// Whether the renderer draws through an OpenGL implementation that runs on the processor
// (Mesa's llvmpipe or softpipe).
bool softwareGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
  if (std::string(info.name).rfind("opengl", 0) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!getString) return false;
  const unsigned char* name = getString(0x1F01);  // GL_RENDERER
  if (!name) return false;
  const std::string n(reinterpret_cast<const char*>(name));
  return n.find("llvmpipe") != std::string::npos || n.find("softpipe") != std::string::npos ||
         n.find("Software Rasterizer") != std::string::npos || n.find("SWR") != std::string::npos;
}

void WindowHost::Impl::setFullscreen(bool on) {
  if (on == fullscreen) return;
  if (bareX) {
    if (on) {
      SDL_GetWindowPosition(window, &windowed.x, &windowed.y);
      SDL_GetWindowSize(window, &windowed.w, &windowed.h);
      SDL_Rect screen{0, 0, 0, 0};
      const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
      if (SDL_GetDisplayBounds(display, &screen) != 0 || screen.w <= 0 || screen.h <= 0) return;
      SDL_SetWindowPosition(window, screen.x, screen.y);
      SDL_SetWindowSize(window, screen.w, screen.h);
      SDL_RaiseWindow(window);
    } else {
      SDL_SetWindowSize(window, windowed.w, windowed.h);
      SDL_SetWindowPosition(window, windowed.x, windowed.y);
    }
  } else {
    if (on) SDL_GetWindowSize(window, &windowed.w, &windowed.h);
    SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Back at the size it had (SDL forgets it when the window started fullscreen).
    if (!on && windowed.w > 0 && windowed.h > 0) SDL_SetWindowSize(window, windowed.w, windowed.h);
  }
  fullscreen = on;
  needPresent = true;
}

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// Xlib's error handlers belong to the whole process, and they cannot be given any state of
// ours: what they need lives here, for the one window of a process. Left as they are, they
// end the program with exit code 1, which the start script would read as entry A chosen.
struct XFailure {
  char program[64] = "brakemoor";
  char display[64] = "";
  std::atomic<bool> failed{false};
  char why[192] = "";
};
XFailure gX;

const char* xErrorName(int code) {
  static const char* const names[] = {
      "",          "BadRequest", "BadValue",    "BadWindow",   "BadPixmap", "BadAtom",
      "BadCursor", "BadFont",    "BadMatch",    "BadDrawable", "BadAccess", "BadAlloc",
      "BadColor",  "BadGC",      "BadIDChoice", "BadName",     "BadLength", "BadImplementation"};
  return code > 0 && code < 18 ? names[code] : "an extension's error";
}

// A request the server refused (a window destroyed behind the program's back, ...): what the
// window shows can no longer be trusted; the run ends at the host's next poll.
int onXError(Display*, XErrorEvent* e) {
  if (!gX.failed.exchange(true))
    std::snprintf(gX.why, sizeof gX.why,
                  "the X server %s refused a request of the window (%s, request %d.%d)", gX.display,
                  xErrorName(e->error_code), e->request_code, e->minor_code);
  return 0;
}

// The connection is gone (the server ended, the forwarding of ssh -X broke): Xlib will not
// go on after this handler, so the program ends here, in one line, with 70, the exit code
// of a host that failed. Files the program wrote are whole: it writes each record at once.
int onXConnectionLost(Display*) {
  char line[256];
  const int n = std::snprintf(line, sizeof line, "%s: lost the connection to the X display %s\n",
                              gX.program, gX.display);
  if (n > 0) (void)!::write(2, line, std::min<std::size_t>(std::size_t(n), sizeof line - 1));
  ::_exit(70);
}

}  // namespace
#endif

void takeXFailures(const std::string& programName) {
#if defined(SDL_VIDEO_DRIVER_X11)
  void* xlib = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!xlib) return;  // SDL is not on X
  std::snprintf(gX.program, sizeof gX.program, "%s",
                programName.empty() ? "brakemoor" : programName.c_str());
  const char* name = std::getenv("DISPLAY");
  std::snprintf(gX.display, sizeof gX.display, "%s", name ? name : "");
  gX.failed = false;
  using ErrorHandler = int (*)(Display*, XErrorEvent*);
  using IOErrorHandler = int (*)(Display*);
  using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
  using SetIOErrorHandler = IOErrorHandler (*)(IOErrorHandler);
  if (auto set = reinterpret_cast<SetErrorHandler>(::dlsym(xlib, "XSetErrorHandler")))
    set(onXError);
  if (auto set = reinterpret_cast<SetIOErrorHandler>(::dlsym(xlib, "XSetIOErrorHandler")))
    set(onXConnectionLost);
  ::dlclose(xlib);
#else
  (void)programName;
#endif
}

void WindowHost::Impl::findXConnection() {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
      !info.info.x11.display)
    return;
  xDisplay = info.info.x11.display;
  xFd = ConnectionNumber(xDisplay);
#endif
}

std::string WindowHost::Impl::hostFailure() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (gX.failed) return gX.why;
#endif
  return "";
}

bool WindowHost::Impl::eventsPending() const {
  if (queuedAlready()) return true;
  if (xFd < 0) return true;
  pollfd p{xFd, POLLIN, 0};
  return ::poll(&p, 1, 0) != 0;
}

bool WindowHost::Impl::queuedAlready() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (xDisplay && QLength(xDisplay) > 0) return true;
#endif
  return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
}

bool WindowHost::Impl::sleep(double seconds) {
  if (xFd >= 0) {
    pollfd p{xFd, POLLIN, 0};
    const double whole = std::floor(seconds);
    timespec ts{static_cast<time_t>(whole), static_cast<long>((seconds - whole) * 1e9)};
    const int n = ::ppoll(&p, 1, &ts, nullptr);
    return n != 0;  // readable, or a signal (SDL makes a quit request of SIGINT)
  }
  if (seconds >= 0.001 && eventsWake) {
    SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(std::min(seconds, 1.0) * 1000)));
    return true;
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return true;
}

}  // namespace pc::host
