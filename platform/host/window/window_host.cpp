#include "platform/host/window/window_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/host/window/window_audio.h"
#include "platform/host/window/window_files.h"
#include "platform/host/window/window_keys.h"
#include "platform/host/window/window_layout.h"
#include "platform/host/window/window_picture.h"
#include "platform/host_port.h"
#include "platform/pc.h"

namespace pc::host {

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
// A program that waits after drawing has finished its picture: it is shown at once, unless
// the last frame is more recent than this (a loop paced faster than the display).
constexpr double kIdleFrameSeconds = 1.0 / 120.0;
constexpr double kPumpSeconds = 0.001;
// SDL's own duties in its event pump (keeping the screen saver away, signals) want a pump
// now and then even when no event comes.
constexpr double kQuietPumpSeconds = 1.0;
// The audio device (and its thread, which wakes for every buffer) is closed when the
// speaker has been quiet this long, and opened again for the next note.
constexpr double kAudioQuietSeconds = 3.0;
constexpr int kSampleRate = 44100;
constexpr int kAudioSamples = 512;  // about 11.6 ms a buffer
constexpr double kMaxPasses = 3840;
constexpr double kMessageSeconds = 4;  // how long the title shows a message

// A name from the environment for a message, control characters as \xNN.
std::string printable(std::string_view s) {
  std::string out;
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

// Why no window could be opened on the displays the environment names.
std::string noDisplayReason() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  const bool hasX = x && *x, hasWayland = wl && *wl;
  if (hasX && hasWayland)
    return "neither the display " + printable(x) + " nor the Wayland display " + printable(wl) +
           " answers";
  if (hasX) return "the display " + printable(x) + " does not answer";
  if (hasWayland) return "the Wayland display " + printable(wl) + " does not answer";
  return "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set)";
}

// Runs `f` with standard error sent to /dev/null: the libraries under SDL print their
// complaints there (no sound card, no sound server, no Wayland runtime folder), and SDL's
// own answer says what matters.
template <class F>
void withoutStandardError(F f) {
  const int savedErr = ::dup(2);
  const int devNull = ::open("/dev/null", O_WRONLY);
  if (savedErr >= 0 && devNull >= 0) ::dup2(devNull, 2);
  if (devNull >= 0) ::close(devNull);
  f();
  if (savedErr >= 0) {
    ::dup2(savedErr, 2);
    ::close(savedErr);
  }
}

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

// The pacing steps of the faster / slower keys: doubling and halving, with "no limit" above
// the fastest step.
double fasterPasses(double p) {
  if (p <= 0) return 0;
  return p * 2 > kMaxPasses ? 0 : p * 2;
}
double slowerPasses(double p) {
  if (p <= 0) return kMaxPasses;
  return std::max(1.0, p / 2);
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

}  // namespace

struct WindowHost::Impl {
  InteractiveOptions options;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureW = 0, textureH = 0;
  int surfaceW = 0, surfaceH = 0, surfacePictureW = 0, surfacePictureH = 0;
  Picture picture;
  std::uint32_t presentedBorder = 0;
  bool needPresent = true;
  bool closed = false;
  bool fullscreen = false;
  // An X server without a window manager: fullscreen is the window moved over the whole
  // screen, and back to `windowed` after it.
  bool bareX = false;
  // The X server's connection, when the window is on one: the host sleeps in ppoll on it,
  // and pumps SDL's events only when something came (-1: SDL_WaitEventTimeout instead).
  Display* xDisplay = nullptr;
  int xFd = -1;
  SDL_Rect windowed{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 0, 0};
  double passes = 60;        // the pacing the title shows
  std::string message;       // what the title says besides the name, until messageUntil
  double messageUntil = -1;  // host seconds; below 0 when no message shows
  bool noSoundSaid = false;
  bool noSound = false;            // no audio device could be opened: not tried again
  double soundUntil = -1;          // host seconds at which the last note queued ends
  std::vector<Rect> changedRects;  // the surface rectangles one frame wrote (kept: no
  std::vector<SDL_Rect> sdlRects;  // allocation a frame)
  bool uploadAll = false;          // the picture was brought up to date outside present()
  bool dropText = false;
  bool inputDelivered = false;  // set when a pump handed a key or pointer event to the PC
  // Whether the video driver can wait for events (the dummy and offscreen drivers, which
  // have none, would otherwise wake every millisecond).
  bool eventsWake = true;
  int cursorShown = -1;
  int pointerX = -1, pointerY = -1;  // the driver's position as the pointer last set it
  double lastPump = -1;              // host seconds of the last pump of SDL's events
  double lastLook = -1;              // of the last look for events
  double lastPresent = -1;
  std::uint64_t drawCountAtCheck = ~std::uint64_t{0};
  int cursorRowAtCheck = 0, cursorColumnAtCheck = 0;
  bool cursorVisibleAtCheck = false;
  TextPointer pointerAtCheck{};
  BlinkPhase phaseAtCheck{};
  std::uint64_t frames = 0;
  // Whether the text screen holds a blinking character, as of the draw count it was looked
  // at (a look only after something was drawn).
  std::uint64_t blinkLookDraws = ~std::uint64_t{0};
  bool blinkingText = false;

  // Audio: the notes the speaker queued, read by the audio callback under the device lock.
  SDL_AudioDeviceID audio = 0;
  SquareWave wave;
  double audioCursor = -1;  // host seconds of the next sample the callback writes

  double now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  ~Impl() {
    saveSession();
    closeAudio();
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  static void audioCallback(void* user, Uint8* stream, int len) {
    static_cast<Impl*>(user)->fill(reinterpret_cast<float*>(stream),
                                   len / static_cast<int>(sizeof(float)));
  }

  // Runs on SDL's audio thread with the device locked. The buffer covers host seconds
  // [audioCursor, audioCursor + n / rate); the cursor follows the clock, so a note sounds
  // one buffer (plus the device's own latency) after its start on the clock.
  void fill(float* out, int n) {
    const double t = now();
    if (audioCursor < 0 || std::fabs(audioCursor - t) > 0.05) audioCursor = t;
    wave.render(out, n, audioCursor, kSampleRate);
    audioCursor += static_cast<double>(n) / kSampleRate;
  }

  // A missing speaker is not worth the sound libraries' complaints on standard error; the
  // window's title says it instead, the first time a note is played.
  void openAudio() {
    withoutStandardError([this] { openAudioDevice(); });
  }

  void openAudioDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kAudioSamples;
    want.callback = &Impl::audioCallback;
    want.userdata = this;
    audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!audio) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return;
    }
    audioCursor = -1;
    SDL_PauseAudioDevice(audio, 0);
  }

  void closeAudio() {
    if (!audio) return;
    SDL_CloseAudioDevice(audio);
    audio = 0;
    wave = SquareWave{};
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // The title: the program's name, the pacing when it is not the default, and the message
  // of the last few seconds.
  void updateTitle() {
    std::string title = options.programName.empty() ? "brakemoor" : options.programName;
    if (passes != 60)
      title += passes <= 0 ? " - speed max" : " - speed " + std::to_string(std::lround(passes));
    if (messageUntil >= 0) title += " - " + message;
    SDL_SetWindowTitle(window, title.c_str());
  }
  void showMessage(const std::string& text) {
    message = text;
    messageUntil = now() + kMessageSeconds;
    updateTitle();
  }

  void setFullscreen(bool on) {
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
      if (!on && windowed.w > 0 && windowed.h > 0)
        SDL_SetWindowSize(window, windowed.w, windowed.h);
    }
    fullscreen = on;
    needPresent = true;
  }

  void saveSession() {
    if (options.sessionFile.empty() || !window) return;
    WindowSession s;
    int w = windowed.w, h = windowed.h;
    if (!fullscreen) SDL_GetWindowSize(window, &w, &h);
    if (w >= 100 && h >= 100) {
      s.width = w;
      s.height = h;
    }
    s.fullscreen = fullscreen;
    writeWindowSession(options.sessionFile, s);
  }

  // F12: the picture into the user's pictures folder, and the title says where, or why not.
  void takeScreenshot(Pc& pc) {
    const std::filesystem::path folder = userPicturesFolder();
    std::string why;
    if (folder.empty()) {
      why = "no home folder (HOME is not set)";
    } else {
      std::error_code ec;
      std::filesystem::create_directories(folder, ec);
      if (!std::filesystem::is_directory(folder, ec))
        why = "cannot make the folder " + folder.string();
    }
    if (why.empty()) {
      // The picture as the screen is now, even before the next frame shows it, without the
      // mouse driver's cursor (the next frame draws it again), as screenshots leave out the
      // pointer.
      picture.update(pc.video(), BlinkPhase::at(now()));
      uploadAll = true;
      needPresent = true;
      const std::filesystem::path path = screenshotFile(folder, options.programName);
      if (writePng(path.string(), &why)) {
        showMessage("screenshot " + path.string());
        return;
      }
    }
    showMessage("no screenshot: " + why);
  }

  void findXConnection() {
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

  // The size of what is drawn, in pixels (more than the window's points on a high-density
  // display).
  void outputSize(int& w, int& h) const {
    w = h = 0;
    if (renderer)
      SDL_GetRendererOutputSize(renderer, &w, &h);
    else
      SDL_GetWindowSizeInPixels(window, &w, &h);
  }

  Rect destination() const {
    int w = 0, h = 0;
    outputSize(w, h);
    return layoutPicture(w, h, options.scaleFit);
  }

  void moveMouse(Pc& pc, int wx, int wy) {
    // Window coordinates are in points; the renderer's output may have more pixels.
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    outputSize(ow, oh);
    const long long px = ww > 0 ? static_cast<long long>(wx) * ow / ww : wx;
    const long long py = wh > 0 ? static_cast<long long>(wy) * oh / wh : wy;
    const Rect r = destination();
    Mouse& m = pc.mouse();
    HostPort::hostMove(m, mouseCoordinate(static_cast<int>(px), r.x, r.w, HostPort::maxX(m)),
                       mouseCoordinate(static_cast<int>(py), r.y, r.h, HostPort::maxY(m)));
    const MouseState now = m.position();
    pointerX = now.x;
    pointerY = now.y;
  }

  // The program moved the mouse (driver function 4 or a reset): the pointer over the window
  // goes there too, as the driver's cursor would on the PC, so the next move starts from it.
  void followProgramPointer(Pc& pc) {
    Mouse& m = pc.mouse();
    if (!HostPort::installed(m)) return;
    const MouseState p = m.position();
    if (p.x == pointerX && p.y == pointerY) return;
    pointerX = p.x;
    pointerY = p.y;
    if (SDL_GetMouseFocus() != window) return;
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    outputSize(ow, oh);
    if (ow <= 0 || oh <= 0) return;
    const Rect r = destination();
    // The middle of the driver's position, in output pixels, then in window points.
    const long long ox = r.x + (2LL * p.x + 1) * r.w / (2LL * (HostPort::maxX(m) + 1));
    const long long oy = r.y + (2LL * p.y + 1) * r.h / (2LL * (HostPort::maxY(m) + 1));
    SDL_WarpMouseInWindow(window, static_cast<int>(ox * ww / ow), static_cast<int>(oy * wh / oh));
  }

  void handleKey(Pc& pc, const SDL_KeyboardEvent& e) {
    const KeyAction a = mapKeyDown(e.keysym.scancode, e.keysym.sym, e.keysym.mod);
    dropText = a.dropText;
    if (options.kiosk && hostKey(a.kind)) return;  // a kiosk has no host keys
    switch (a.kind) {
      case KeyAction::Kind::none:
        break;
      case KeyAction::Kind::key:
        HostPort::push(pc.keyboard(), a.code);
        inputDelivered = true;
        break;
      case KeyAction::Kind::keypad:
        HostPort::pushKeypad(pc.keyboard(), a.keypad);
        inputDelivered = true;
        break;
      case KeyAction::Kind::toggleFullscreen:
        if (!e.repeat) setFullscreen(!fullscreen);
        break;
      case KeyAction::Kind::screenshot:
        if (!e.repeat) takeScreenshot(pc);
        break;
      case KeyAction::Kind::faster:
      case KeyAction::Kind::slower: {
        const double p = a.kind == KeyAction::Kind::faster ? fasterPasses(pc.passesPerSecond())
                                                           : slowerPasses(pc.passesPerSecond());
        pc.setPassesPerSecond(p);
        passes = p;
        updateTitle();
        break;
      }
    }
  }

  // Whether the window system may have something for SDL's pump: events in SDL's own queue
  // or read by Xlib already, or bytes on the X connection. Without the connection there is
  // no telling: yes.
  bool eventsPending() const {
    if (queuedAlready()) return true;
    if (xFd < 0) return true;
    pollfd p{xFd, POLLIN, 0};
    return ::poll(&p, 1, 0) != 0;
  }
  // Events already taken from the connection (SDL's queue, Xlib's): a sleep would not see them.
  bool queuedAlready() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (xDisplay && QLength(xDisplay) > 0) return true;
#endif
    return SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE;
  }

  // One pump of SDL's events, then the queue handed over to the PC.
  void pump(Pc& pc, double t) {
    lastPump = t;
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      switch (e.type) {
        case SDL_QUIT:
          closed = true;
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed = true;
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
              e.window.event == SDL_WINDOWEVENT_EXPOSED ||
              e.window.event == SDL_WINDOWEVENT_RESTORED)
            needPresent = true;
          break;
        case SDL_KEYDOWN:
          handleKey(pc, e.key);
          break;
        case SDL_TEXTINPUT:
          if (dropText) {
            dropText = false;
            break;
          }
          for (const KeyCode& k : mapTextInput(e.text.text)) {
            HostPort::push(pc.keyboard(), k);
            inputDelivered = true;
          }
          break;
        case SDL_MOUSEMOTION:
          moveMouse(pc, e.motion.x, e.motion.y);
          inputDelivered = true;
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT) {
            moveMouse(pc, e.button.x, e.button.y);
            HostPort::hostButton(pc.mouse(), e.button.button == SDL_BUTTON_LEFT ? 0 : 1,
                                 e.type == SDL_MOUSEBUTTONDOWN);
            inputDelivered = true;
          }
          break;
        default:
          break;
      }
    }
  }

  bool ensureTexture(int w, int h) {
    if (texture && w == textureW && h == textureH) return true;
    if (texture) SDL_DestroyTexture(texture);
    texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    textureW = texture ? w : 0;
    textureH = texture ? h : 0;
    picture.invalidate();
    return texture != nullptr;
  }

  // Whether the screen may look different since the last look: something was drawn, or the
  // text cursor moved, appeared or went.
  bool screenMoved(Pc& pc) const {
    const Video& v = pc.video();
    return HostPort::drawCount(v) != drawCountAtCheck || v.cursorRow() != cursorRowAtCheck ||
           v.cursorColumn() != cursorColumnAtCheck || v.cursorVisible() != cursorVisibleAtCheck ||
           !(textPointer(pc) == pointerAtCheck);
  }
  void noteScreen(Pc& pc) {
    const Video& v = pc.video();
    drawCountAtCheck = HostPort::drawCount(v);
    cursorRowAtCheck = v.cursorRow();
    cursorColumnAtCheck = v.cursorColumn();
    cursorVisibleAtCheck = v.cursorVisible();
    pointerAtCheck = textPointer(pc);
  }

  // Whether the mouse driver's cursor shows: installed and switched on by the program, and
  // not hidden from the visitors of a kiosk whose machine has no mouse.
  bool pointerShown(Pc& pc) const {
    return HostPort::installed(pc.mouse()) && HostPort::visible(pc.mouse()) &&
           !(options.kiosk && !options.machineHasMouse);
  }
  // In text modes the driver's cursor is a cell of the picture (its attribute inverted), as on
  // the PC, so it shows where the program puts it whether or not the desktop's pointer is over
  // the window; in graphics modes the desktop's arrow stands for it.
  TextPointer textPointer(Pc& pc) const {
    return textPointerOf(pc.video(), pc.mouse(), pointerShown(pc));
  }

  // Presents the screen when a frame is due and something changed. While the program polls,
  // at most 60 frames a second; when it is about to wait (`waiting`), what it drew is shown
  // at once, unless the last frame is younger than kIdleFrameSeconds.
  void present(Pc& pc, double t, bool waiting) {
    // A look at the screen only when something was drawn, the window needs drawing or the
    // blink phase moved on: otherwise nothing is done.
    const double gap = waiting ? kIdleFrameSeconds : kFrameSeconds - 0.0005;
    if (lastPresent >= 0 && t - lastPresent < gap) return;
    const bool arrow = pointerShown(pc) && !pc.video().info().text;
    const int cursor = arrow ? SDL_ENABLE : SDL_DISABLE;
    if (cursor != cursorShown) {
      SDL_ShowCursor(cursor);
      cursorShown = cursor;
    }
    const BlinkPhase blink = BlinkPhase::at(t);
    const bool text = pc.video().info().text;
    if (!needPresent && !screenMoved(pc) && (!text || blink == phaseAtCheck)) return;
    // While the program polls only what it drew is shown: a cursor it hides while it draws
    // and shows again before it waits is not presented twice.
    if (!waiting && !needPresent && HostPort::drawCount(pc.video()) == drawCountAtCheck) return;
    noteScreen(pc);
    phaseAtCheck = blink;
    if (!renderer) {
      if (presentOnSurface(pc, t)) return;
      // The window's surface is not of a form drawn here: draw through a renderer.
      renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
      if (!renderer) return;
      picture.invalidate();
    }
    const ModeInfo& mi = pc.video().info();
    if (!ensureTexture(mi.width, mi.height)) return;
    RowSpan span = picture.update(pc.video(), BlinkPhase::at(t), textPointer(pc));
    if (uploadAll) span = RowSpan{0, picture.height()};
    if (!span.empty()) {
      // Only the columns that were converted (all of them after an invalidation).
      const Video::ColumnSpan cols =
          uploadAll ? Video::ColumnSpan{0, picture.width()} : picture.allColumns();
      const SDL_Rect rows{cols.first, span.first, cols.last - cols.first, span.last - span.first};
      SDL_UpdateTexture(texture, &rows, picture.row(span.first) + cols.first,
                        picture.width() * static_cast<int>(sizeof(std::uint32_t)));
    }
    uploadAll = false;
    if (span.empty() && !needPresent && picture.border() == presentedBorder) return;
    const std::uint32_t b = picture.border();
    SDL_SetRenderDrawColor(renderer, Uint8(b >> 16), Uint8(b >> 8), Uint8(b), 255);
    SDL_RenderClear(renderer);
    const Rect r = destination();
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    SDL_RenderPresent(renderer);
    presentedBorder = b;
    needPresent = false;
    lastPresent = t;
    ++frames;
  }

  // Without a graphics card: the picture is scaled straight into the window's surface and
  // only the rows that changed are sent to the window system. False when the surface is not
  // 32-bit xRGB.
  bool presentOnSurface(Pc& pc, double t) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    if (!s || s->format->BytesPerPixel != 4 || s->format->Rmask != 0xFF0000u ||
        s->format->Gmask != 0xFF00u || s->format->Bmask != 0xFFu)
      return false;
    const RowSpan span = picture.update(pc.video(), BlinkPhase::at(t), textPointer(pc));
    uploadAll = false;  // a full drawing below when needPresent says so
    const bool full = needPresent || picture.border() != presentedBorder || s->w != surfaceW ||
                      s->h != surfaceH || picture.width() != surfacePictureW ||
                      picture.height() != surfacePictureH;
    if (!full && span.empty()) return true;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return true;
    const Rect r = layoutPicture(s->w, s->h, options.scaleFit);
    auto* pixels = static_cast<std::uint32_t*>(s->pixels);
    const int pitch = s->pitch / 4;
    if (full) {
      SDL_FillRect(s, nullptr, picture.border() & 0xFFFFFFu);
      scaleRows(picture, RowSpan{0, picture.height()}, pixels, pitch, r);
    }
    const int n = full ? 0 : scaleChanged(picture, span, pixels, pitch, r, changedRects);
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (full) {
      SDL_UpdateWindowSurface(window);
    } else if (n > 0) {
      sdlRects.resize(std::size_t(n));
      for (int i = 0; i < n; ++i) {
        const Rect& c = changedRects[std::size_t(i)];
        sdlRects[std::size_t(i)] = SDL_Rect{c.x, c.y, c.w, c.h};
      }
      SDL_UpdateWindowSurfaceRects(window, sdlRects.data(), n);
    }
    surfaceW = s->w;
    surfaceH = s->h;
    surfacePictureW = picture.width();
    surfacePictureH = picture.height();
    presentedBorder = picture.border();
    needPresent = false;
    lastPresent = t;
    ++frames;
    return true;
  }

  // Whether the text screen blinks anywhere: the cursor, or a character with the blink bit.
  // The cursor's edges come every 8 frames of 60 Hz, the characters' every 16.
  int blinkFrames(const Video& v) {
    const ModeInfo& mi = v.info();
    if (!mi.text) return 0;
    if (v.cursorVisible() && v.cursorRow() >= 1 && v.cursorRow() <= mi.rows &&
        v.cursorColumn() >= 1 && v.cursorColumn() <= mi.columns)
      return 8;
    if (HostPort::drawCount(v) != blinkLookDraws) {
      blinkLookDraws = HostPort::drawCount(v);
      blinkingText = false;
      for (int r = 1; r <= mi.rows && !blinkingText; ++r)
        for (int c = 1; c <= mi.columns && !blinkingText; ++c)
          blinkingText = (v.attrAtVisible(r, c) & 0x80) != 0;
    }
    return blinkingText ? 16 : 0;
  }

  // When the screen next needs a look: the next frame when something was drawn since the
  // last look (or the window needs drawing), else the next blink edge; the end of the
  // title's message; the moment the quiet audio device is closed.
  double nextLook(Pc& pc, double t) {
    double next = t + 1.0;
    if (needPresent || screenMoved(pc)) {
      next = lastPresent + kIdleFrameSeconds;
    } else if (const int edge = blinkFrames(pc.video()); edge > 0) {
      next = (std::floor(t * 60.0 / edge) + 1) * edge / 60.0 + 1e-6;
    }
    if (messageUntil >= 0) next = std::min(next, messageUntil);
    if (audio) next = std::min(next, std::max(t, soundUntil) + kAudioQuietSeconds);
    return next;
  }

  // The host's work at a poll point (`waiting`: the program is about to sleep): SDL's events
  // when the window system has some (looked for at most once a millisecond), or at once with
  // `pumpNow`; the title, the pointer, the audio device, the picture. Returns the host time.
  double service(Pc& pc, bool waiting = false, bool pumpNow = false) {
    const double t = now();
    if (pumpNow || t - lastPump >= kQuietPumpSeconds) {
      pump(pc, t);
      lastLook = t;
    } else if (lastLook < 0 || t - lastLook >= kPumpSeconds) {
      lastLook = t;
      if (eventsPending()) pump(pc, t);
    }
    if (closed) throw Halt{0};
    if (messageUntil >= 0 && t >= messageUntil) {
      messageUntil = -1;
      updateTitle();
    }
    if (audio && t >= std::max(soundUntil, 0.0) + kAudioQuietSeconds) closeAudio();
    followProgramPointer(pc);
    present(pc, t, waiting);
    return t;
  }

  // Sleeps `seconds` or until the window system sends something; true when it may have.
  bool sleep(double seconds) {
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

  // Writes the picture as a PNG; false, with the reason in `why` when given, when it cannot.
  bool writePng(const std::string& path, std::string* why = nullptr) const {
    const int w = picture.width(), h = picture.height();
    if (w <= 0 || h <= 0) {
      if (why) *why = "nothing is shown yet";
      return false;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
      if (why) *why = "cannot write " + path + ": " + std::strerror(errno);
      return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    std::vector<png_byte> row(std::size_t(w) * 3);
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
      png_init_io(png, f);
      png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB,
                   PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      png_write_info(png, info);
      for (int y = 0; y < h; ++y) {
        const std::uint32_t* src = picture.row(y);
        for (int x = 0; x < w; ++x) {
          row[std::size_t(x) * 3] = png_byte(src[x] >> 16);
          row[std::size_t(x) * 3 + 1] = png_byte(src[x] >> 8);
          row[std::size_t(x) * 3 + 2] = png_byte(src[x]);
        }
        png_write_row(png, row.data());
      }
      png_write_end(png, nullptr);
    } else {
      ok = false;
    }
    const int writeError = ok ? 0 : errno;
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    const bool closedWell = std::fclose(f) == 0;
    const int closeError = errno;
    if (closedWell && ok) return true;
    const int e = ok ? closeError : writeError;
    if (why) *why = "cannot write " + path + (e ? ": " + std::string(std::strerror(e)) : "");
    std::remove(path.c_str());
    return false;
  }
};

WindowHost::WindowHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WindowHost::~WindowHost() = default;

std::unique_ptr<WindowHost> WindowHost::open(const InteractiveOptions& options,
                                             std::string& whyNot) {
  const bool driverNamed = std::getenv("SDL_VIDEODRIVER") != nullptr;
  if (!driverNamed && !windowAvailable()) {
    whyNot = noDisplayReason();
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  int initialised = -1;
  withoutStandardError([&] { initialised = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS); });
  if (initialised != 0) {
    whyNot = driverNamed ? std::string("SDL: ") + SDL_GetError() : noDisplayReason();
    return nullptr;
  }
  // SDL falls back to drivers that show nothing when no display answers; a window nobody
  // can see is only wanted when asked for by name (SDL_VIDEODRIVER, as the tests do).
  if (const char* driver = SDL_GetCurrentVideoDriver();
      driver && !driverNamed &&
      (std::string(driver) == "dummy" || std::string(driver) == "offscreen")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    whyNot = noDisplayReason();
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->options = options;

  // The size: a scale the options force; else the size the window of the program before
  // had; else the largest whole-number scale that sits comfortably on the desktop.
  const std::optional<WindowSession> session =
      options.sessionFile.empty() ? std::nullopt : readWindowSession(options.sessionFile);
  Size size;
  if (options.scale > 0) {
    size = windowSizeAtScale(options.scale);
  } else if (session && session->width && session->height) {
    size = Size{*session->width, *session->height};
  } else {
    SDL_Rect usable{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
      usable = SDL_Rect{0, 0, 1024, 768};
    size = windowSizeAtScale(openingScale(usable.w, usable.h));
  }
  const bool fullscreen =
      options.fullscreen || options.kiosk || (session && session->fullscreen.value_or(false));
  impl->windowed.w = size.w;
  impl->windowed.h = size.h;
  // The window, centred, titled with the program's name, hidden until it has its final
  // size and state; false (with the reason) when SDL cannot make one.
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  const auto createWindow = [&] {
    impl->window =
        SDL_CreateWindow(options.programName.empty() ? "brakemoor" : options.programName.c_str(),
                         SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
    if (!impl->window) {
      whyNot = std::string("SDL: ") + SDL_GetError();
      return false;
    }
    SDL_SetWindowMinimumSize(impl->window, 160, 120);
    return true;
  };
  if (!createWindow()) return nullptr;
  // Without a graphics card the picture goes straight into the window's surface (no
  // renderer); with one, through SDL's accelerated renderer.
  const bool chooseRenderer = !std::getenv("SDL_RENDER_DRIVER");
  bool software = chooseRenderer && !graphicsDevicePresent();
  if (!software) {
    impl->renderer = SDL_CreateRenderer(impl->window, -1, 0);
    if (impl->renderer && chooseRenderer && softwareGl(impl->renderer)) {
      // OpenGL drawn by the processor costs a dozen threads and far more time than
      // drawing into the surface: start again without it.
      SDL_DestroyRenderer(impl->renderer);
      impl->renderer = nullptr;
      SDL_DestroyWindow(impl->window);
      if (!createWindow()) return nullptr;
      software = true;
    }
  }
  if (software) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  } else if (!impl->renderer) {
    impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) {
      whyNot = std::string("no renderer for the window (SDL: ") + SDL_GetError() + ")";
      return nullptr;
    }
  }
  impl->bareX = bareXServer(impl->window);
  if (fullscreen) impl->setFullscreen(true);
  if (options.kiosk && !options.machineHasMouse) {
    SDL_ShowCursor(SDL_DISABLE);
    impl->cursorShown = SDL_DISABLE;
  }
  SDL_ShowWindow(impl->window);
  if (impl->bareX) SDL_RaiseWindow(impl->window);  // no window manager gives it the keys
  SDL_StartTextInput();
  if (const char* driver = SDL_GetCurrentVideoDriver())
    impl->eventsWake = std::string(driver) != "dummy" && std::string(driver) != "offscreen";
  impl->findXConnection();
  // The audio device opens with the first note (and closes when the speaker is quiet).
  return std::unique_ptr<WindowHost>(new WindowHost(std::move(impl)));
}

double WindowHost::now() { return impl_->now(); }

void WindowHost::poll(Pc& pc) { impl_->service(pc); }

double WindowHost::pollNow(Pc& pc) { return impl_->service(pc); }

void WindowHost::idle(Pc& pc, double untilSeconds) {
  impl_->inputDelivered = false;
  // What the program drew before it waits is shown now.
  const double t = impl_->service(pc, true, impl_->queuedAlready());
  if (impl_->inputDelivered) return;  // the program has something to read
  // Input wakes the wait at once (the host sleeps on the window system's connection), so
  // the host sleeps until the PC's own deadline, a frame that is due or a blink edge,
  // whichever comes first, and pumps SDL's events once when it wakes, only when something
  // came: a waiting program then costs next to nothing.
  double wait = std::min(untilSeconds, impl_->nextLook(pc, t)) - t;
  // A driver without events can still get them pushed by another thread: look now and then.
  if (!impl_->eventsWake) wait = std::min(wait, 0.005);
  if (wait <= 0) return;
  const bool woke = impl_->sleep(std::min(wait, 1.0));
  impl_->service(pc, true, woke);
}

bool WindowHost::realClock() const { return true; }

void WindowHost::noteQueued(const Note& note) {
  impl_->soundUntil = std::max(impl_->soundUntil, note.startSeconds + note.durationSeconds());
  if (!impl_->audio && !impl_->noSound) {
    impl_->openAudio();
    impl_->noSound = !impl_->audio;
  }
  if (!impl_->audio) {
    if (!impl_->noSoundSaid) impl_->showMessage("no sound device");
    impl_->noSoundSaid = true;
    return;
  }
  SDL_LockAudioDevice(impl_->audio);
  impl_->wave.queue(note);
  SDL_UnlockAudioDevice(impl_->audio);
}

void WindowHost::speakerSilenced(double atSeconds) {
  impl_->soundUntil = std::min(impl_->soundUntil, atSeconds);
  if (!impl_->audio) return;
  SDL_LockAudioDevice(impl_->audio);
  impl_->wave.silence(atSeconds);
  SDL_UnlockAudioDevice(impl_->audio);
}

void WindowHost::suspend() {
  if (impl_->audio) SDL_PauseAudioDevice(impl_->audio, 1);
}

void WindowHost::resume() {
  if (impl_->audio) SDL_PauseAudioDevice(impl_->audio, 0);
  impl_->picture.invalidate();
  impl_->needPresent = true;
  // Keys typed into the window while the command ran are not the program's.
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
  // Ctrl+C typed in the terminal for the command reaches this process too, and SDL makes a
  // quit request of it; a close of the window itself still comes as its window event.
  SDL_FlushEvent(SDL_QUIT);
}

std::uint64_t WindowHost::framesPresented() const { return impl_->frames; }
double WindowHost::lastPresentSeconds() const { return impl_->lastPresent; }
void WindowHost::pushText(const std::string& utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.windowID = SDL_GetWindowID(impl_->window);
  const std::size_t n = std::min(utf8.size(), sizeof e.text.text - 1);
  std::copy(utf8.begin(), utf8.begin() + static_cast<std::ptrdiff_t>(n), e.text.text);
  SDL_PushEvent(&e);
}

bool WindowHost::pushKeyDown(const std::string& key) {
  std::string name = key;
  Uint16 mod = KMOD_NONE;
  for (;;) {
    if (name.rfind("Ctrl+", 0) == 0) {
      mod |= KMOD_LCTRL;
      name.erase(0, 5);
    } else if (name.rfind("Alt+", 0) == 0) {
      mod |= KMOD_LALT;
      name.erase(0, 4);
    } else {
      break;
    }
  }
  const SDL_Scancode scancode = SDL_GetScancodeFromName(name.c_str());
  if (scancode == SDL_SCANCODE_UNKNOWN) return false;
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = SDL_GetWindowID(impl_->window);
  e.key.state = SDL_PRESSED;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
  return true;
}

void WindowHost::pushClose() {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = SDL_GetWindowID(impl_->window);
  SDL_PushEvent(&e);
}

bool WindowHost::hasSound() const { return impl_->audio != 0; }
bool WindowHost::screenshot(const std::string& path) const { return impl_->writePng(path); }
std::string WindowHost::title() const { return SDL_GetWindowTitle(impl_->window); }
bool WindowHost::isFullscreen() const { return impl_->fullscreen; }

std::unique_ptr<Host> makeWindowHost(const InteractiveOptions& options, std::string& whyNot) {
  return WindowHost::open(options, whyNot);
}

bool windowAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wl && *wl);
}

}  // namespace pc::host
