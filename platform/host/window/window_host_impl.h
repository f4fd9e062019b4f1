// SPDX-License-Identifier: MIT
#pragma once
// WindowHost::Impl: the window host's state, shared by the files that do its jobs.
//
//   window_host.cpp          WindowHost's face: opening the window (display, renderer,
//                            size, fullscreen), the Host calls, the calls for tests
//   window_host_input.cpp    the poll point (service), SDL's event pump, keys and host keys,
//                            the pointer both ways
//   window_host_present.cpp  frames: the renderer's texture or the window's surface, what
//                            changed since the last look, the blink, when to look next
//   window_host_desktop.cpp  fullscreen (also on a bare X server), the X connection, the
//                            sleep on it, what the machine offers (graphics device, OpenGL)
//   window_host_audio.cpp    the audio device and its callback
//   window_host_title.cpp    the title and its messages, F12 screenshots, Shift+F12 clips,
//                            the session file
//
// Private to platform/host/window: nothing outside this folder includes it.
#include <SDL.h>
#include <SDL_syswm.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/notify/watchdog.h"
#include "platform/host/pictures/gif_clip.h"
#include "platform/host/pixels/pixels.h"
#include "platform/host/window/window_audio.h"
#include "platform/host/window/window_host.h"
#include "platform/host/window/window_layout.h"
#include "platform/pc.h"

namespace pc::host {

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

// Puts the host's handlers in the place of Xlib's, which end the program with exit code 1
// (entry A, for the start script), once SDL has started on X: a lost connection ends the
// program at once with 70 and one line; a request the server refused makes hostFailure()
// say so, and the next poll ends the run with 70 (window_host_desktop.cpp).
void takeXFailures(const std::string& programName);
// Whether the window is on an X server that no window manager runs on (window_host_desktop.cpp).
bool bareXServer(SDL_Window* window);
// Whether the machine has a graphics device for OpenGL (Linux: a DRI node).
bool graphicsDevicePresent();
// Whether the renderer draws through an OpenGL implementation that runs on the processor.
bool softwareGl(SDL_Renderer* renderer);

struct WindowHost::Impl {
  InteractiveOptions options;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  Watchdog watchdog;  // the service manager's, fed from every poll and wait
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
  // The clip being recorded (Shift+F12, --record), and the draw count it last saw.
  std::unique_ptr<GifClip> clip;
  std::uint64_t clipDraws = ~std::uint64_t{0};

  // Audio: the notes the speaker queued, read by the audio callback under the device lock.
  SDL_AudioDeviceID audio = 0;
  SquareWave wave;
  double audioCursor = -1;  // host seconds of the next sample the callback writes

  double now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  ~Impl();
  // The window and what draws into it (window_host.cpp).
  bool makeWindow(Size size, std::string& whyNot);
  // The package's icon on the window (window_icon.h), when it is beside the program.
  void setIcon();

  // ---- The speaker: the audio device, opened with the first note and closed when quiet, and its
  // callback
  static void audioCallback(void* user, Uint8* stream, int len);
  // Runs on SDL's audio thread with the device locked. The buffer covers host seconds
  // [audioCursor, audioCursor + n / rate); the cursor follows the clock, so a note sounds
  // one buffer (plus the device's own latency) after its start on the clock.
  void fill(float* out, int n);
  // A missing speaker is not worth the sound libraries' complaints on standard error; the
  // window's title says it instead, the first time a note is played.
  void openAudio();
  void openAudioDevice();
  void closeAudio();

  // ---- The title and its messages, screenshots, the session file
  // The title: the program's name, the pacing when it is not the default, and the message
  // of the last few seconds.
  void updateTitle();
  void showMessage(const std::string& text);
  void saveSession();
  // F12: the picture into the user's pictures folder, and the title says where, or why not.
  void takeScreenshot(Pc& pc);
  // Writes the screen at 4:3 as the window shows it, at the window's whole scale but at least
  // 4 (1280 x 960), as an indexed PNG; false, with the reason in `why` when given, when it
  // cannot.
  bool writePng(const Video& video, const std::string& path, std::string* why = nullptr) const;
  // The folder screenshots and clips go to, made when missing; empty with the reason in `why`.
  std::filesystem::path picturesFolderOrWhy(std::string& why) const;
  // Shift+F12: starts a clip in the pictures folder, or ends the one being recorded; the title
  // says "recording FILE" while it records, and names the file (or the failure) at its end.
  void toggleRecording(Pc& pc);
  // Starts a clip into `file` at host time `t`; false, with the reason in `why`, when it cannot.
  bool startRecording(const std::filesystem::path& file, double t, std::string& why);
  void stopRecording(double t);
  // At the poll points while recording: what changed since the last look goes to the clip.
  void recordFrame(Pc& pc, double t);

  // ---- The desktop: fullscreen, the X server's connection, sleeping until the window system sends
  // something
  void setFullscreen(bool on);
  void findXConnection();
  // Why the X server failed the window (takeXFailures), or "" while it has not.
  std::string hostFailure() const;
  // Whether the window system may have something for SDL's pump: events in SDL's own queue
  // or read by Xlib already, or bytes on the X connection. Without the connection there is
  // no telling: yes.
  bool eventsPending() const;
  // Events already taken from the connection (SDL's queue, Xlib's): a sleep would not see them.
  bool queuedAlready() const;
  // Sleeps `seconds` or until the window system sends something; true when it may have.
  bool sleep(double seconds);

  // ---- Input and the poll point: SDL's event pump, keys and host keys, the pointer
  // The host's work at a poll point (`waiting`: the program is about to sleep): SDL's events
  // when the window system has some (looked for at most once a millisecond), or at once with
  // `pumpNow`; the title, the pointer, the audio device, the picture. Returns the host time.
  double service(Pc& pc, bool waiting = false, bool pumpNow = false);
  // One pump of SDL's events, then the queue handed over to the PC.
  void pump(Pc& pc, double t);
  void handleKey(Pc& pc, const SDL_KeyboardEvent& e);
  void moveMouse(Pc& pc, int wx, int wy);
  // The program moved the mouse (driver function 4 or a reset): the pointer over the window
  // goes there too, as the driver's cursor would on the PC, so the next move starts from it.
  void followProgramPointer(Pc& pc);

  // ---- Presentation: frames through the renderer or into the window's surface, the blink, the
  // next look Presents the screen when a frame is due and something changed. While the program
  // polls, at most 60 frames a second; when it is about to wait (`waiting`), what it drew is shown
  // at once, unless the last frame is younger than kIdleFrameSeconds.
  void present(Pc& pc, double t, bool waiting);
  // Without a graphics card: the picture is scaled straight into the window's surface and
  // only the rows that changed are sent to the window system. False when the surface is not
  // 32-bit xRGB.
  bool presentOnSurface(Pc& pc, double t);
  bool ensureTexture(int w, int h);
  // The size of what is drawn, in pixels (more than the window's points on a high-density
  // display).
  void outputSize(int& w, int& h) const;
  Rect destination() const;
  // Whether the screen may look different since the last look: something was drawn, or the
  // text cursor moved, appeared or went.
  bool screenMoved(Pc& pc) const;
  void noteScreen(Pc& pc);
  // Whether the mouse driver's cursor shows: installed and switched on by the program, and
  // not hidden from the visitors of a kiosk whose machine has no mouse.
  bool pointerShown(Pc& pc) const;
  // In text modes the driver's cursor is a cell of the picture (its attribute inverted), as on
  // the PC, so it shows where the program puts it whether or not the desktop's pointer is over
  // the window; in graphics modes the desktop's arrow stands for it.
  TextPointer textPointer(Pc& pc) const;
  // Whether the text screen blinks anywhere: the cursor, or a character with the blink bit.
  // The cursor's edges come every 8 frames of 60 Hz, the characters' every 16.
  int blinkFrames(const Video& v);
  // When the screen next needs a look: the next frame when something was drawn since the
  // last look (or the window needs drawing), else the next blink edge; the end of the
  // title's message; the moment the quiet audio device is closed.
  double nextLook(Pc& pc, double t);
};

}  // namespace pc::host
