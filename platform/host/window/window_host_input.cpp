// SPDX-License-Identifier: MIT
// Input and the poll point: SDL's event pump, keys and host keys, the pointer.
#include <algorithm>

#include "platform/host/window/window_host_impl.h"
#include "platform/host/window/window_keys.h"
#include "platform/host/window/window_layout.h"
#include "platform/host_port.h"

namespace pc::host {

namespace {

constexpr double kMaxPasses = 3840;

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

}  // namespace

double WindowHost::Impl::service(Pc& pc, bool waiting, bool pumpNow) {
  watchdog.alive();  // the service manager's watchdog: this program still answers
  const double t = now();
  if (pumpNow || t - lastPump >= kQuietPumpSeconds) {
    pump(pc, t);
    lastLook = t;
  } else if (lastLook < 0 || t - lastLook >= kPumpSeconds) {
    lastLook = t;
    if (eventsPending()) pump(pc, t);
  }
  // The pacing shows in the title when it is not the default, also as the run started
  // (--speed, the settings file) or as the program set it.
  if (const double p = pc.pacer().passesPerSecond(); p != passes) {
    passes = p;
    updateTitle();
  }
  if (closed) throw Halt{0};
  if (std::string why = hostFailure(); !why.empty()) throw Halt{70, std::move(why)};
  if (messageUntil >= 0 && t >= messageUntil) {
    messageUntil = -1;
    updateTitle();
  }
  if (audio && t >= std::max(soundUntil, 0.0) + kAudioQuietSeconds) closeAudio();
  followProgramPointer(pc);
  if (clip) recordFrame(pc, t);
  present(pc, t, waiting);
  return t;
}

void WindowHost::Impl::pump(Pc& pc, double t) {
  lastPump = t;
  SDL_PumpEvents();
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    switch (e.type) {
      case SDL_QUIT:  // SIGINT or SIGTERM
        closed = true;
        break;
      case SDL_WINDOWEVENT:
        // A window manager's close request (Alt+F4, the title bar's button) ends the program,
        // except in a kiosk, which no visitor may end.
        if (e.window.event == SDL_WINDOWEVENT_CLOSE && !options.kiosk) closed = true;
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_RESTORED)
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

void WindowHost::Impl::handleKey(Pc& pc, const SDL_KeyboardEvent& e) {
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
    case KeyAction::Kind::record:
      if (!e.repeat) toggleRecording(pc);
      break;
    case KeyAction::Kind::faster:
    case KeyAction::Kind::slower: {
      const double p = a.kind == KeyAction::Kind::faster
                           ? fasterPasses(pc.pacer().passesPerSecond())
                           : slowerPasses(pc.pacer().passesPerSecond());
      pc.pacer().setPassesPerSecond(p);
      passes = p;
      updateTitle();
      break;
    }
  }
}

void WindowHost::Impl::moveMouse(Pc& pc, int wx, int wy) {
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

void WindowHost::Impl::followProgramPointer(Pc& pc) {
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

}  // namespace pc::host
