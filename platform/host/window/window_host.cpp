// SPDX-License-Identifier: MIT
#include "platform/host/window/window_host.h"

#include <SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/host/window/window_files.h"
#include "platform/host/window/window_host_impl.h"
#include "platform/host/window/window_icon.h"
#include "platform/host/window/window_layout.h"

namespace pc::host {

namespace {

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

// SDL's video on a display that answers; false with the reason in `whyNot` when none does.
bool startVideo(std::string& whyNot) {
  const bool driverNamed = std::getenv("SDL_VIDEODRIVER") != nullptr;
  if (!driverNamed && !windowAvailable()) {
    whyNot = noDisplayReason();
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
#ifdef SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE
  // A close request comes as the window's own event only, so a kiosk can ignore it; SDL's
  // quit request then means SIGINT or SIGTERM, which end every program.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
#endif
  int initialised = -1;
  withoutStandardError([&] { initialised = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS); });
  if (initialised != 0) {
    whyNot = driverNamed ? std::string("SDL: ") + SDL_GetError() : noDisplayReason();
    return false;
  }
  // SDL makes a quit request of SIGTERM, which a program busy elsewhere (running a command,
  // reading a file) or a kiosk, which ignores a close, would take late or never: SIGTERM
  // keeps its default and ends the program at once. (SIGINT stays SDL's request to close.)
  struct sigaction term {};
  if (::sigaction(SIGTERM, nullptr, &term) == 0 && term.sa_handler != SIG_DFL &&
      term.sa_handler != SIG_IGN)
    std::signal(SIGTERM, SIG_DFL);
  // SDL falls back to drivers that show nothing when no display answers; a window nobody
  // can see is only wanted when asked for by name (SDL_VIDEODRIVER, as the tests do).
  if (const char* driver = SDL_GetCurrentVideoDriver();
      driver && !driverNamed &&
      (std::string(driver) == "dummy" || std::string(driver) == "offscreen")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    whyNot = noDisplayReason();
    return false;
  }
  return true;
}

// The usable area of the desktop (without panels and docks).
SDL_Rect usableDesktop() {
  SDL_Rect usable{0, 0, 1024, 768};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0)
    usable = SDL_Rect{0, 0, 1024, 768};
  return usable;
}

// The size the window opens at: a scale the options force, but no larger than the desktop
// (the largest whole step that fits it, said once on standard error); else the size the
// window of the program before had; else the largest whole-number scale that sits
// comfortably on the desktop.
Size openingSize(const InteractiveOptions& options, const std::optional<WindowSession>& session) {
  if (options.scale > 0) {
    const Size asked = windowSizeAtScale(options.scale);
    const SDL_Rect usable = usableDesktop();
    const int fits = scaleThatFits(usable.w, usable.h);
    if (options.scale <= fits || fits < 1) return asked;
    const Size size = windowSizeAtScale(fits);
    std::fprintf(stderr,
                 "%s: scale %d (%d x %d) is larger than the desktop (%d x %d); the window "
                 "opens at scale %d (%d x %d)\n",
                 options.programName.empty() ? "brakemoor" : options.programName.c_str(),
                 options.scale, asked.w, asked.h, usable.w, usable.h, fits, size.w, size.h);
    return size;
  }
  if (session && session->width && session->height) return Size{*session->width, *session->height};
  const SDL_Rect usable = usableDesktop();
  return windowSizeAtScale(openingScale(usable.w, usable.h));
}

}  // namespace

WindowHost::Impl::~Impl() {
  if (clip) {
    clip->finish(now());  // a clip that fails here has nobody to tell any more
    clip.reset();
  }
  saveSession();
  closeAudio();
  // After a request the X server refused, nothing more is asked of it: SDL gives Xlib its own
  // handlers back as it closes, and the next refusal (the window is gone) would end the
  // program with exit code 1 instead of the host's 70.
  if (!hostFailure().empty()) return;
  if (texture) SDL_DestroyTexture(texture);
  if (renderer) SDL_DestroyRenderer(renderer);
  if (window) SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

WindowHost::WindowHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
WindowHost::~WindowHost() = default;

// The package's icon on the window, when the build or the install has it beside the program.
void WindowHost::Impl::setIcon() {
  std::filesystem::path folder;
  if (char* base = SDL_GetBasePath()) {
    folder = base;
    SDL_free(base);
  }
  if (folder.empty()) return;
  WindowIcon icon = loadWindowIcon(folder, windowIconCandidates());
  if (icon.empty()) return;
  if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
          icon.rgba.data(), icon.width, icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32)) {
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
  }
}

// The window, centred, titled with the program's name, hidden until it has its final size
// and state, and what draws into it; false with the reason in `whyNot` when SDL cannot.
bool WindowHost::Impl::makeWindow(Size size, std::string& whyNot) {
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  const auto createWindow = [&] {
    window =
        SDL_CreateWindow(options.programName.empty() ? "brakemoor" : options.programName.c_str(),
                         SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
    if (!window) {
      whyNot = std::string("SDL: ") + SDL_GetError();
      return false;
    }
    SDL_SetWindowMinimumSize(window, 160, 120);
    setIcon();
    return true;
  };
  if (!createWindow()) return false;
  // Without a graphics card the picture goes straight into the window's surface (no
  // renderer); with one, through SDL's accelerated renderer.
  const bool chooseRenderer = !std::getenv("SDL_RENDER_DRIVER");
  bool software = chooseRenderer && !graphicsDevicePresent();
  if (!software) {
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer && chooseRenderer && softwareGl(renderer)) {
      // OpenGL drawn by the processor costs a dozen threads and far more time than
      // drawing into the surface: start again without it.
      SDL_DestroyRenderer(renderer);
      renderer = nullptr;
      SDL_DestroyWindow(window);
      if (!createWindow()) return false;
      software = true;
    }
  }
  if (software) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  } else if (!renderer) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
      whyNot = std::string("no renderer for the window (SDL: ") + SDL_GetError() + ")";
      return false;
    }
  }
  return true;
}

std::unique_ptr<WindowHost> WindowHost::open(const InteractiveOptions& options,
                                             std::string& whyNot) {
  if (!startVideo(whyNot)) return nullptr;
  takeXFailures(options.programName);
  auto impl = std::make_unique<Impl>();
  impl->options = options;
  std::string refused;
  const std::optional<WindowSession> session =
      options.sessionFile.empty() ? std::nullopt : readWindowSession(options.sessionFile, &refused);
  if (!refused.empty()) {
    // Not a file of ours (a device, a FIFO, something huge): neither read nor replaced.
    std::fprintf(stderr, "%s: the session file %s %s; the window opens at its own size\n",
                 options.programName.c_str(), printable(options.sessionFile).c_str(),
                 refused.c_str());
    impl->options.sessionFile.clear();
  }
  const Size size = openingSize(options, session);
  const bool fullscreen =
      options.fullscreen || options.kiosk || (session && session->fullscreen.value_or(false));
  impl->windowed.w = size.w;
  impl->windowed.h = size.h;
  if (!impl->makeWindow(size, whyNot)) return nullptr;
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
  // --record: the clip of the whole run, from the window's first picture.
  if (!options.recordFile.empty() && !impl->startRecording(options.recordFile, impl->now(), whyNot))
    return nullptr;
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
    } else if (name.rfind("Shift+", 0) == 0) {
      mod |= KMOD_LSHIFT;
      name.erase(0, 6);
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

bool WindowHost::screenshot(const Video& video, const std::string& path) const {
  return impl_->writePng(video, path);
}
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
