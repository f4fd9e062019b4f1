// SPDX-License-Identifier: MIT
// Presentation: frames through the renderer or into the window's surface, the blink, the next look.
#include <algorithm>
#include <cmath>

#include "platform/host/window/window_host_impl.h"
#include "platform/host/window/window_layout.h"
#include "platform/host_port.h"

namespace pc::host {

// Brings the PC's screen to the window, either through a renderer's texture or straight into the
// window's surface. present() decides whether a frame is due, records the screen with noteScreen()
// and then converts and shows what changed. The next look, in present() or nextLook(), compares
// against that record, so both judge change by the same values. needPresent asks for a drawing
// even when nothing changed, and it is cleared here only once a frame was handed to the window
// system.
void WindowHost::Impl::present(Pc& pc, double t, bool waiting) {
  // A look at the screen only when something was drawn, the window needs drawing or the
  // blink phase moved on: otherwise nothing is done.
  const double gap = waiting ? kIdleFrameSeconds : kFrameSeconds - 0.0005;
  // A call that comes too early leaves before noteScreen(), so the change stays unrecorded and a
  // later poll still finds it. The gap is about 16.2 ms while the program polls and 8.3 ms when it
  // waits.
  if (lastPresent >= 0 && t - lastPresent < gap) return;
  const bool arrow = pointerShown(pc) && !pc.video().info().text;
  const int cursor = arrow ? SDL_ENABLE : SDL_DISABLE;
  // cursorShown starts at -1, which is neither SDL value, so the first look that gets here sets
  // the cursor.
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
    // Frames drawn into the surface have used up the picture's changes, while the renderer's
    // texture starts with none of them: everything has to be converted again.
    picture.invalidate();
  }
  const ModeInfo& mi = pc.video().info();
  if (!ensureTexture(mi.width, mi.height)) return;
  RowSpan span = picture.update(pc.video(), BlinkPhase::at(t), textPointer(pc));
  // When the picture was updated elsewhere, update() no longer reports those rows although the
  // texture lacks them, so all of it is uploaded.
  if (uploadAll) span = RowSpan{0, picture.height()};
  if (!span.empty()) {
    // Only the columns that were converted (all of them after an invalidation).
    const Video::ColumnSpan cols =
        uploadAll ? Video::ColumnSpan{0, picture.width()} : picture.allColumns();
    const SDL_Rect rows{cols.first, span.first, cols.last - cols.first, span.last - span.first};
    // The pitch is that of a whole picture row, not of the rectangle: for columns 100 to 200 of a
    // picture 640 wide, 100 pixels are read from each row and the next row starts 2560 bytes on.
    SDL_UpdateTexture(texture, &rows, picture.row(span.first) + cols.first,
                      picture.width() * static_cast<int>(sizeof(std::uint32_t)));
  }
  uploadAll = false;
  // Drawing that changed no pixel is not a frame: lastPresent stays, so the next real change need
  // not wait out the gap.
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

// True means the frame needs no renderer, also when there was nothing to draw. False comes before
// the picture is updated and makes present() go over to a renderer.
bool WindowHost::Impl::presentOnSurface(Pc& pc, double t) {
  SDL_Surface* s = SDL_GetWindowSurface(window);
  if (!s || s->format->BytesPerPixel != 4 || s->format->Rmask != 0xFF0000u ||
      s->format->Gmask != 0xFF00u || s->format->Bmask != 0xFFu)
    return false;
  const RowSpan span = picture.update(pc.video(), BlinkPhase::at(t), textPointer(pc));
  uploadAll = false;  // a full drawing below when needPresent says so
  // Drawing only the changed parts relies on the surface still holding the last frame at the same
  // place and scale. A new surface size, picture size or border colour breaks that, so each leads
  // to a full drawing.
  const bool full = needPresent || picture.border() != presentedBorder || s->w != surfaceW ||
                    s->h != surfaceH || picture.width() != surfacePictureW ||
                    picture.height() != surfacePictureH;
  if (!full && span.empty()) return true;
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return true;
  const Rect r = layoutPicture(s->w, s->h, options.scaleFit);
  auto* pixels = static_cast<std::uint32_t*>(s->pixels);
  // SDL gives the pitch in bytes; the check for 4 bytes a pixel above lets it be counted in
  // pixels.
  const int pitch = s->pitch / 4;
  if (full) {
    // The border goes first because it fills the whole surface, and the picture is then scaled
    // over it.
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

// A new texture holds nothing of the picture, so the picture is invalidated with it and the next
// update() converts everything, not just the latest changes.
bool WindowHost::Impl::ensureTexture(int w, int h) {
  if (texture && w == textureW && h == textureH) return true;
  if (texture) SDL_DestroyTexture(texture);
  texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  textureW = texture ? w : 0;
  textureH = texture ? h : 0;
  picture.invalidate();
  return texture != nullptr;
}

void WindowHost::Impl::outputSize(int& w, int& h) const {
  // Zeroed first, so a query that fails leaves 0 by 0, which followProgramPointer() tests for
  // before it divides.
  w = h = 0;
  if (renderer)
    SDL_GetRendererOutputSize(renderer, &w, &h);
  else
    SDL_GetWindowSizeInPixels(window, &w, &h);
}

Rect WindowHost::Impl::destination() const {
  int w = 0, h = 0;
  outputSize(w, h);
  return layoutPicture(w, h, options.scaleFit);
}

// Compares the same five values that noteScreen() stores. A value added to one must be added to
// the other, or its changes are missed or reported at every look.
bool WindowHost::Impl::screenMoved(Pc& pc) const {
  const Video& v = pc.video();
  return HostPort::drawCount(v) != drawCountAtCheck || v.cursorRow() != cursorRowAtCheck ||
         v.cursorColumn() != cursorColumnAtCheck || v.cursorVisible() != cursorVisibleAtCheck ||
         !(textPointer(pc) == pointerAtCheck);
}

void WindowHost::Impl::noteScreen(Pc& pc) {
  const Video& v = pc.video();
  drawCountAtCheck = HostPort::drawCount(v);
  cursorRowAtCheck = v.cursorRow();
  cursorColumnAtCheck = v.cursorColumn();
  cursorVisibleAtCheck = v.cursorVisible();
  pointerAtCheck = textPointer(pc);
}

bool WindowHost::Impl::pointerShown(Pc& pc) const {
  return HostPort::installed(pc.mouse()) && HostPort::visible(pc.mouse()) &&
         !(options.kiosk && !options.machineHasMouse);
}

TextPointer WindowHost::Impl::textPointer(Pc& pc) const {
  return textPointerOf(pc.video(), pc.mouse(), pointerShown(pc));
}

// A visible cursor inside the screen answers without a search: each 16-frame edge of the
// characters is also an 8-frame edge, so 8 serves both. 0 means nothing blinks.
int WindowHost::Impl::blinkFrames(const Video& v) {
  const ModeInfo& mi = v.info();
  if (!mi.text) return 0;
  if (v.cursorVisible() && v.cursorRow() >= 1 && v.cursorRow() <= mi.rows &&
      v.cursorColumn() >= 1 && v.cursorColumn() <= mi.columns)
    return 8;
  if (HostPort::drawCount(v) != blinkLookDraws) {
    // The search over all cells is kept until the draw count moves, since nextLook() may ask again
    // with nothing drawn.
    blinkLookDraws = HostPort::drawCount(v);
    blinkingText = false;
    for (int r = 1; r <= mi.rows && !blinkingText; ++r)
      for (int c = 1; c <= mi.columns && !blinkingText; ++c)
        blinkingText = (v.attrAtVisible(r, c) & 0x80) != 0;
  }
  return blinkingText ? 16 : 0;
}

double WindowHost::Impl::nextLook(Pc& pc, double t) {
  double next = t + 1.0;
  if (needPresent || screenMoved(pc)) {
    next = lastPresent + kIdleFrameSeconds;
  } else if (const int edge = blinkFrames(pc.video()); edge > 0) {
    // The first edge after t: at t = 1.0 with 8 frames, floor(7.5) + 1 = 8, and 8 * 8 / 60 gives
    // 1.067 s. The added microsecond keeps rounding from waking the host just before the edge,
    // where the phase would still be the old one.
    next = (std::floor(t * 60.0 / edge) + 1) * edge / 60.0 + 1e-6;
  }
  if (messageUntil >= 0) next = std::min(next, messageUntil);
  if (audio) next = std::min(next, std::max(t, soundUntil) + kAudioQuietSeconds);
  return next;
}

}  // namespace pc::host
