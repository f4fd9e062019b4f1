// SPDX-License-Identifier: MIT
#include "platform/host/terminal/terminal_host.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/host/notify/watchdog.h"
#include "platform/host/terminal/terminal_input.h"
#include "platform/host/terminal/terminal_screen.h"
#include "platform/host_port.h"
#include "platform/pc.h"

namespace pc::host {
namespace {

constexpr double kFrameSeconds = 1.0 / 30.0;
constexpr double kReadSeconds = 0.001;

// Alternate screen, cursor hidden, underline cursor, application keypad, mouse reports of
// buttons and motion in SGR form.
constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l\x1b[3 q\x1b=\x1b[?1000h\x1b[?1003h\x1b[?1006h";
constexpr char kLeave[] =
    "\x1b[0m\x1b[?1006l\x1b[?1003l\x1b[?1000l\x1b>\x1b[0 q\x1b[?25h\x1b[?1049l";

// The terminal is a resource of the whole process, and a signal handler can reach only
// process-wide state: what is needed to give the terminal back lives here, for the one
// terminal host that may run at a time.
struct Restore {
  std::atomic<bool> active{false};     // the terminal is in our mode
  std::atomic<bool> owned{false};      // a terminal host exists
  std::atomic<bool> suspended{false};  // a command has the terminal
  int outFd = 1;
  int inFd = 0;
  termios saved{};
  struct sigaction previous[65];
};
Restore gRestore;
volatile std::sig_atomic_t gResized = 0;
volatile std::sig_atomic_t gContinued = 0;  // SIGCONT came: take the terminal back, redraw

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                            SIGBUS, SIGFPE,  SIGILL, SIGABRT};

void writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      ::usleep(1000);
    } else {
      return;  // the terminal is gone
    }
  }
}

// Async-signal-safe: write and tcsetattr only.
void restoreTerminal() {
  if (!gRestore.active.exchange(false)) return;
  writeAll(gRestore.outFd, kLeave, sizeof kLeave - 1);
  ::tcsetattr(gRestore.inFd, TCSAFLUSH, &gRestore.saved);
}

void onSignal(int sig) {
  // While a command runs in the terminal, Ctrl+C and Ctrl+\ are meant for it (the whole
  // foreground group gets them), not for the program that waits for it.
  if (gRestore.suspended && (sig == SIGINT || sig == SIGQUIT)) return;
  restoreTerminal();
  // Give the signal its previous meaning and let it happen.
  ::sigaction(sig, &gRestore.previous[sig], nullptr);
  ::raise(sig);
}

void onResize(int) { gResized = 1; }

// A job control stop (kill -TSTP, or the shell's): the terminal is given back as it was,
// then the process stops as SIGTSTP's default would have it; SIGCONT wakes it here.
void onStop(int sig) {
  const int saved = errno;
  restoreTerminal();
  struct sigaction dfl {
  }, ours{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::raise(sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);  // the stop happens here
  ::sigaction(sig, &ours, nullptr);
  errno = saved;
}

void onContinue(int) { gContinued = 1; }

void restoreAtExit() { restoreTerminal(); }

class TerminalHost : public Host {
 public:
  TerminalHost(const InteractiveOptions& options, int inFd, int outFd)
      : options_(options), inFd_(inFd), outFd_(outFd) {
    const char* ct = std::getenv("COLORTERM");
    depth_ = ct && (std::strcmp(ct, "truecolor") == 0 || std::strcmp(ct, "24bit") == 0)
                 ? ColourDepth::truecolour
                 : ColourDepth::palette256;
    gRestore.inFd = inFd;
    gRestore.outFd = outFd;
    ::tcgetattr(inFd, &gRestore.saved);
    static bool atexitRegistered = false;
    if (!atexitRegistered) {
      std::atexit(restoreAtExit);
      atexitRegistered = true;
    }
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sa.sa_flags = SA_RESTART;  // an ignored Ctrl+C does not break the wait for a command
    sigemptyset(&sa.sa_mask);
    for (int s : kSignals) ::sigaction(s, &sa, &gRestore.previous[s]);
    struct sigaction wa {};
    wa.sa_handler = onResize;
    wa.sa_flags = SA_RESTART;
    sigemptyset(&wa.sa_mask);
    ::sigaction(SIGWINCH, &wa, &previousWinch_);
    struct sigaction stop {};
    stop.sa_handler = onStop;
    stop.sa_flags = SA_RESTART;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, &previousStop_);
    struct sigaction cont {};
    cont.sa_handler = onContinue;
    cont.sa_flags = SA_RESTART;
    sigemptyset(&cont.sa_mask);
    ::sigaction(SIGCONT, &cont, &previousContinue_);
    gContinued = 0;
    enter();
  }

  ~TerminalHost() override {
    restoreTerminal();
    for (int s : kSignals) ::sigaction(s, &gRestore.previous[s], nullptr);
    ::sigaction(SIGWINCH, &previousWinch_, nullptr);
    ::sigaction(SIGTSTP, &previousStop_, nullptr);
    ::sigaction(SIGCONT, &previousContinue_, nullptr);
    gRestore.owned = false;
  }

  double now() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

  void poll(Pc& pc) override { service(pc); }
  double pollNow(Pc& pc) override { return service(pc); }
  bool realClock() const override { return true; }

  void idle(Pc& pc, double untilSeconds) override {
    // What is typed is read when ppoll says it came (and at most once a millisecond while
    // the program polls): the sleep itself sees bytes still unread.
    const double t = service(pc, true);
    // Input wakes the wait at once, so the host sleeps until the PC's own deadline, the next
    // frame when something was drawn, or the moment a lone ESC becomes the Esc key.
    double wake = untilSeconds;
    const Video& v = pc.video();
    const bool cursorMoved =
        v.info().text &&
        (v.cursorVisible() != cursorShown_ ||
         (v.cursorVisible() && (v.cursorRow() != cursorRow_ || v.cursorColumn() != cursorColumn_)));
    if (HostPort::drawCount(v) != drawCountAtPresent_ || cursorMoved || forceRedraw_ || gResized ||
        pointerCellIndex(pc) != pointerShown_)
      wake = std::min(wake, lastPresent_ + kFrameSeconds);
    if (input_.pending()) wake = std::min(wake, t + TerminalInput::escapeDelaySeconds);
    const double wait = std::min(wake - t, 1.0);
    if (wait <= 0) return;
    pollfd p{inFd_, POLLIN, 0};
    timespec ts{0, static_cast<long>(wait * 1e9)};
    const int n = ::ppoll(&p, 1, &ts, nullptr);
    // Read again at once only when something came (or a signal, a resize, ended the sleep).
    if (n != 0) lastRead_ = -1;
    service(pc, true);
  }

  void suspend() override {
    restoreTerminal();
    gRestore.suspended = true;
  }

  void resume() override {
    gRestore.suspended = false;
    gContinued = 0;
    enter();
    forceRedraw_ = true;
  }

 private:
  void enter() {
    termios raw = gRestore.saved;
    raw.c_iflag &= ~tcflag_t(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    raw.c_oflag &= ~tcflag_t(OPOST);
    raw.c_cflag |= CS8;
    raw.c_lflag &= ~tcflag_t(ECHO | ICANON | IEXTEN | ISIG);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(inFd_, TCSAFLUSH, &raw);
    gRestore.active = true;
    writeAll(outFd_, kEnter, sizeof kEnter - 1);
    cursorShown_ = false;
    forceRedraw_ = true;
  }

  void readSize() {
    winsize ws{};
    if (::ioctl(outFd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      columns_ = ws.ws_col;
      rows_ = ws.ws_row;
    } else {
      columns_ = 80;
      rows_ = 25;
    }
  }

  // The terminal hung up (the SSH connection dropped, the terminal window or the tmux
  // session was closed): the program ends as SIGHUP ends it, with 129 and one line. In raw
  // mode a read finds 0 bytes also when nothing was typed; poll tells the two apart.
  [[noreturn]] void hungUp() { throw Halt{129, "the terminal hung up"}; }

  // Whether the terminal has something to read; ends the run when it hung up.
  bool readable() {
    pollfd p{inFd_, POLLIN, 0};
    int n;
    do {
      n = ::poll(&p, 1, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp();
    return (p.revents & POLLIN) != 0;
  }

  void readInput(Pc& pc, double t) {
    char buf[512];
    while (readable()) {
      const ssize_t n = ::read(inFd_, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
      if (n <= 0) hungUp();  // readable, yet the end of input (or an error): it is gone
      input_.feed(std::string_view(buf, static_cast<std::size_t>(n)), t);
      if (n < static_cast<ssize_t>(sizeof buf)) break;
    }
    for (const TerminalEvent& e : input_.take(t)) {
      switch (e.kind) {
        case TerminalEvent::Kind::key:
          HostPort::push(pc.keyboard(), e.code);
          break;
        case TerminalEvent::Kind::keypad:
          HostPort::pushKeypad(pc.keyboard(), e.keypad);
          break;
        case TerminalEvent::Kind::mouse: {
          const int cx = e.column - 1 - layout_.originColumn, cy = e.row - 1 - layout_.originRow;
          if (layout_.tooSmall || layout_.columns <= 0 || layout_.rows <= 0) break;
          Mouse& m = pc.mouse();
          const auto [x, y] = pointerAt(pc.video(), m, cx, cy);
          HostPort::hostMove(m, x, y);
          if (e.button >= 0) HostPort::hostButton(m, e.button, e.down);
          break;
        }
      }
    }
  }

  // The driver's coordinates of terminal cell (cx, cy) of the grid, 0-based and clipped. In
  // text modes the cell's own corner, as the driver counts text cells; in graphics modes the
  // middle of the picture under the cell, or the middle of the text row whose printed
  // characters are shown on that terminal row.
  std::pair<int, int> pointerAt(const Video& video, const Mouse& m, int cx, int cy) const {
    const long long w = HostPort::maxX(m) + 1LL, h = HostPort::maxY(m) + 1LL;
    cx = std::clamp(cx, 0, layout_.columns - 1);
    cy = std::clamp(cy, 0, layout_.rows - 1);
    long long x, y;
    if (!layout_.blocks) {
      x = cx * w / layout_.columns;
      y = cy * h / layout_.rows;
    } else {
      x = (2LL * cx + 1) * w / (2LL * layout_.columns);
      y = (2LL * cy + 1) * h / (2LL * layout_.rows);
      const ModeInfo& mi = video.info();
      if (layout_.rows < mi.rows) {
        const std::vector<int> placement = textRowPlacement(video, layout_);
        for (int r = 0; r < mi.rows; ++r) {
          if (placement[std::size_t(r)] != cy) continue;
          y = (2LL * r + 1) * h / (2LL * mi.rows);
          break;
        }
      }
    }
    return {static_cast<int>(std::clamp<long long>(x, 0, HostPort::maxX(m))),
            static_cast<int>(std::clamp<long long>(y, 0, HostPort::maxY(m)))};
  }

  // Where the driver's text cursor is drawn (-1: nowhere), to tell when it moved.
  int pointerCellIndex(Pc& pc) const {
    const Mouse& m = pc.mouse();
    const ModeInfo& mi = pc.video().info();
    if (!mi.text || layout_.tooSmall || !HostPort::installed(m) || !HostPort::visible(m)) return -1;
    const MouseState p = m.position();
    return static_cast<int>(p.y * mi.rows / (HostPort::maxY(m) + 1) * mi.columns +
                            p.x * mi.columns / (HostPort::maxX(m) + 1));
  }

  // Brings the terminal up to date, at most 30 times a second. While the program polls
  // (`waiting` false) only what it drew is shown: a cursor it hides while it draws and shows
  // again before it waits is not sent out twice.
  void present(Pc& pc, double t, bool waiting) {
    if (lastPresent_ >= 0 && t - lastPresent_ < kFrameSeconds) return;
    Video& video = pc.video();
    const bool drawn =
        HostPort::drawCount(video) != drawCountAtPresent_ || forceRedraw_ || gResized;
    // Nothing drawn, the cursors where they were: nothing to look at.
    if (!drawn && (!waiting || (pointerCellIndex(pc) == pointerShown_ && !cursorChanged(video))))
      return;
    Video::Changes& changes = changes_;
    HostPort::takeChanges(video, changes);
    if (gResized) {
      gResized = 0;
      forceRedraw_ = true;
    }
    const ModeInfo& mi = video.info();
    std::string out;
    if (forceRedraw_ || columns_ == 0) readSize();
    const TermLayout layout = layoutFor(mi, columns_, rows_);
    if (forceRedraw_ || !(layout == layout_)) {
      out += "\x1b[0m\x1b[2J";
      shown_.clear();
      layout_ = layout;
      changes.all = true;
      forceRedraw_ = false;
    }
    const int pointer = pointerCellIndex(pc);
    bool changed = pointer != pointerShown_;
    if (changes.all || grid_.size() != std::size_t(layout_.columns) * layout_.rows) {
      buildGrid(video, layout_, grid_, nullptr, &printed_);
      changed = true;
    } else if (changes.any()) {
      buildGrid(video, layout_, grid_, &changes.rows, &printed_, &changes.columns);
      changed = true;
    }
    if (changed) {
      frame_ = grid_;
      drawTextPointer(video, pc.mouse(), layout_, frame_);
      pointerShown_ = pointer;
      out += drawDiff(shown_, frame_, layout_, depth_);
    }

    const bool wantCursor = mi.text && !layout_.tooSmall && video.cursorVisible() &&
                            video.cursorRow() <= layout_.rows &&
                            video.cursorColumn() <= layout_.columns;
    const int cr = video.cursorRow(), cc = video.cursorColumn();
    if (wantCursor && (!out.empty() || !cursorShown_ || cr != cursorRow_ || cc != cursorColumn_)) {
      out += "\x1b[" + std::to_string(layout_.originRow + cr) + ';' +
             std::to_string(layout_.originColumn + cc) + 'H';
      if (!cursorShown_) out += "\x1b[?25h";
    } else if (!wantCursor && cursorShown_) {
      out += "\x1b[?25l";
    }
    cursorShown_ = wantCursor;
    cursorRow_ = cr;
    cursorColumn_ = cc;
    lastPresent_ = t;
    drawCountAtPresent_ = HostPort::drawCount(video);
    if (!out.empty()) writeAll(outFd_, out.data(), out.size());
  }

  // The terminal is too small for the screen: the size message stays until it is large
  // enough (a resize brings SIGWINCH), and the program waits meanwhile, for it cannot be seen.
  // What is typed meanwhile is dropped, but Ctrl+C, which ends the program.
  void holdWhileTooSmall(Pc& pc) {
    while (layout_.tooSmall && !gRestore.suspended) {
      pollfd p{inFd_, POLLIN, 0};
      timespec ts{0, 100'000'000};
      ::ppoll(&p, 1, &ts, nullptr);
      char buf[256];
      while (readable()) {
        const ssize_t n = ::read(inFd_, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
        if (n <= 0) hungUp();
        if (std::memchr(buf, 0x03, static_cast<std::size_t>(n))) throw Halt{130};
      }
      const bool takenBack = takeBackAfterStop();
      input_ = TerminalInput{};
      if (takenBack || gResized) {
        lastPresent_ = -1;
        present(pc, now(), true);
      }
    }
  }

  // Whether the text cursor shows differently from what the terminal shows.
  bool cursorChanged(const Video& v) const {
    const bool want = v.info().text && v.cursorVisible();
    return want != cursorShown_ ||
           (want && (v.cursorRow() != cursorRow_ || v.cursorColumn() != cursorColumn_));
  }

  // After a stop (SIGCONT): raw mode, the mouse reports and the alternate screen again, in
  // the settings the terminal has now, and everything drawn anew. (Continued in the
  // background, the process is stopped again by the terminal until it is in front.)
  // True when it did.
  bool takeBackAfterStop() {
    if (!gContinued || gRestore.suspended) return false;
    gContinued = 0;
    if (!gRestore.active) ::tcgetattr(inFd_, &gRestore.saved);
    enter();
    lastPresent_ = -1;
    return true;
  }

  double service(Pc& pc, bool waiting = false) {
    takeBackAfterStop();
    watchdog_.alive();  // the service manager's watchdog: this program still answers
    const double t = now();
    if (lastRead_ < 0 || t - lastRead_ >= kReadSeconds) {
      lastRead_ = t;
      readInput(pc, t);
    }
    present(pc, t, waiting);
    holdWhileTooSmall(pc);
    return t;
  }

  InteractiveOptions options_;
  int inFd_, outFd_;
  ColourDepth depth_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  Watchdog watchdog_;
  struct sigaction previousWinch_ {
  }, previousStop_{}, previousContinue_{};
  TerminalInput input_;
  TermLayout layout_;
  std::vector<TermCell> grid_, frame_, shown_;  // the screen; with the pointer; on show
  Video::Changes changes_;                      // kept, so a look allocates nothing
  std::vector<std::uint8_t> printed_;           // the cells shown as text (buildGrid)
  int pointerShown_ = -1;
  int columns_ = 0, rows_ = 0;
  bool forceRedraw_ = true;
  bool cursorShown_ = false;
  int cursorRow_ = 0, cursorColumn_ = 0;
  double lastRead_ = -1, lastPresent_ = -1;
  std::uint64_t drawCountAtPresent_ = 0;
};

}  // namespace

std::unique_ptr<Host> openTerminalHost(const InteractiveOptions& options, std::string& whyNot,
                                       int inputFd, int outputFd) {
  if (!::isatty(inputFd) || !::isatty(outputFd)) {
    whyNot = "standard input and output are not a terminal";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (term && std::strcmp(term, "dumb") == 0) {
    whyNot = "the terminal (TERM=dumb) cannot position the cursor";
    return nullptr;
  }
  if (gRestore.owned.exchange(true)) {
    whyNot = "a terminal host is already running in this process";
    return nullptr;
  }
  return std::make_unique<TerminalHost>(options, inputFd, outputFd);
}

std::unique_ptr<Host> makeTerminalHost(const InteractiveOptions& options, std::string& whyNot) {
  return openTerminalHost(options, whyNot, 0, 1);
}

}  // namespace pc::host
