// SPDX-License-Identifier: MIT
#pragma once
// The window host: the emulated PC in an SDL2 window.
//
//  - The picture of every mode is shown at 4:3 with crisp (nearest-neighbour) pixels,
//    letterboxed in the border colour; the window is resizable and can go fullscreen.
//  - Only the rows the screen reports as changed are converted (Picture) and uploaded into a
//    streaming texture (with a graphics card) or scaled into the window's surface and sent
//    as those rows alone (without one); nothing is drawn when nothing changed; while the
//    program polls at most 60 frames a second, the first one after a quiet spell at once;
//    when it is about to wait, what it drew is shown at once (at most 120 frames a second).
//  - Waiting (idle) sleeps until the PC's deadline, a frame that is due or the next blink
//    edge of the cursor or of blinking text, in ppoll on the X server's connection (elsewhere
//    SDL_WaitEventTimeout); input wakes it at once. SDL's events are pumped once when it
//    wakes for something that came, and while the program polls only when the connection has
//    something (looked at once a millisecond), and at least once a second.
//  - The text cursor blinks every 16 frames of 60 Hz, blinking text every 32.
//  - The speaker's note queue is played as a square wave by the SDL audio callback
//    (44.1 kHz, 512-sample buffers, about 12 ms); note times are host seconds, the clock of
//    the run, so the queue ends when the program's clock says it does. The audio device is
//    opened with the first note and closed when the speaker has been quiet for 3 s, so a
//    silent program has no audio thread waking for every buffer.
//  - Keys become the PC's keys (window_keys.h); the pointer over the picture gives the mouse
//    driver's coordinates, and when the program moves the mouse (function 4, a reset) the
//    pointer is moved there; closing the window ends the program (Halt{0}) at the next poll.
//
//  - The window opens at the largest whole-number scale of the picture that sits comfortably
//    on the desktop (window_layout.h), or at the size the session file hands on; resizing
//    keeps whole-number scales (any scale with InteractiveOptions::scaleFit).
//  - Fullscreen covers the screen; on an X server without a window manager, where nobody
//    acts on the fullscreen request, the host moves the window over the screen itself.
//  - The title says for a few seconds which screenshot or clip was written (or why none
//    was), "recording FILE" while a clip records, and once that there is no sound device
//    when the first note finds none.
//
// Host keys (never seen by the program): Alt+Enter or F11 fullscreen, F12 screenshot
// (brakemoor-<program>-N.png in the user's pictures folder, at 4:3, indexed), Shift+F12 a
// clip (brakemoor-<program>-N.gif beside them, until Shift+F12 again), Ctrl+F12 faster and
// Ctrl+F11 slower demonstration pacing. In kiosk mode (InteractiveOptions::kiosk) the window
// is fullscreen, the host keys do nothing, the pointer is hidden when the machine has no
// mouse, and a window manager's close request is ignored (SIGTERM and SIGINT still end it).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/host/hosts.h"
#include "platform/video.h"

namespace pc::host {

class WindowHost : public Host {
 public:
  // Opens the window; nullptr with the reason in `whyNot` when SDL cannot.
  static std::unique_ptr<WindowHost> open(const InteractiveOptions& options, std::string& whyNot);
  ~WindowHost() override;

  double now() override;
  void poll(Pc& pc) override;
  double pollNow(Pc& pc) override;
  void idle(Pc& pc, double untilSeconds) override;
  bool realClock() const override;
  void noteQueued(const Note& note) override;
  void speakerSilenced(double atSeconds) override;
  void suspend() override;
  void resume() override;

  // For measurements: frames presented so far.
  std::uint64_t framesPresented() const;
  // For measurements: puts a text-input event (UTF-8, at most 31 bytes) into SDL's event
  // queue, as the window system would deliver a typed character.
  void pushText(const std::string& utf8);
  // For tests: puts a key press into SDL's event queue, as the window system would deliver
  // it. `key` is SDL's name of the key ("F12", "Return"), optionally after "Ctrl+",
  // "Alt+" or "Shift+" (the left one); false for a name SDL does not know.
  bool pushKeyDown(const std::string& key);
  // For measurements and tests: asks the window to close, as the window manager would.
  void pushClose();
  // Writes the screen of `video` as F12 does (at 4:3, indexed); false when it cannot.
  bool screenshot(const Video& video, const std::string& path) const;
  // For tests: the window's title and whether it is fullscreen.
  std::string title() const;
  bool isFullscreen() const;

  struct Impl;

 private:
  explicit WindowHost(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace pc::host
