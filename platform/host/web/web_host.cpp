// SPDX-License-Identifier: MIT
#include "platform/host/web/web_host.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/host/pixels/pixels.h"
#include "platform/host/web/web_page.h"
#include "platform/host_port.h"
#include "platform/keys.h"
#include "platform/pc.h"
#include "platform/speaker.h"

namespace pc::web {

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;
// A program that computes without waiting gives the browser a turn this often.
constexpr double kTurnSeconds = 0.012;
// The longest single wait (a program that waits for a key sleeps until the page wakes it for
// input, a change of reduced motion or the end of the page; every wake costs the browser a
// turn of the program, so a waiting program wakes no more often than it must).
constexpr double kLongestWaitSeconds = 30;
// The text cursor on the page follows the screen when the program waits (what it leaves on
// the screen then is what a person sees), not at every poll while it draws: a menu that
// hides the cursor to write its clock and shows it again costs the page nothing.
constexpr double kSettleSeconds = 0.1;
// The screen's text goes to the page (for screen readers and touch) at most this often.
constexpr double kTextSeconds = 0.25;

class WebHost : public Host {
 public:
  explicit WebHost(WebHostOptions options) : options_(std::move(options)) {
    start_ = page::nowSeconds();
    lastTurn_ = start_;
    if (options_.replay) {
      headless::HeadlessOptions ho;
      for (headless::Event& e : options_.events) {
        lastEventSeconds_ = std::max(lastEventSeconds_, e.seconds);
        if (e.kind == headless::Event::Kind::snapshot) {
          // The page keeps the canvas instead of writing files.
          e.kind = headless::Event::Kind::call;
          e.call = [this, name = e.text](Pc& pc) { snapshot(pc, name); };
        }
      }
      ho.events = std::move(options_.events);
      replay_ = std::make_unique<headless::HeadlessHost>(std::move(ho));
    }
  }

  double now() override { return replay_ ? replay_->now() : page::nowSeconds() - start_; }
  // The page's clock is the browser's real one; a replay keeps the virtual clock's rules.
  bool realClock() const override { return !replay_; }

  void poll(Pc& pc) override {
    if (replay_) {
      replay_->poll(pc);
      replayTurn(pc);
      return;
    }
    deliverInput(pc);
    const double t = now();
    // A program that waits often shows what it drew when it waits (a menu that reprints its
    // clock ten times a second converts the screen once a wake, not at every poll point of
    // the reprint); one that has not waited for a while shows its picture as it computes.
    if (t - lastIdle_ > kSettleSeconds) present(pc, t, false, true);
    if (page::nowSeconds() - lastTurn_ >= kTurnSeconds) {
      sendText(pc.video(), t);
      turn(0);
    }
  }

  void idle(Pc& pc, double untilSeconds) override {
    if (replay_) {
      replay_->idle(pc, untilSeconds);
      replayTurn(pc);
      return;
    }
    deliverInput(pc);
    double t = now();
    lastIdle_ = t;
    reducedMotion_ = page::reducedMotion();
    present(pc, t, false, true);
    sendText(pc.video(), t);
    if (inputDelivered_) {
      inputDelivered_ = false;
      return;
    }
    // Sleep until the program's next event, or the next frame when a picture waits for it,
    // or the next blink of text; input wakes the page's wait early.
    double until = std::min(untilSeconds, t + kLongestWaitSeconds);
    if (pendingPicture_) until = std::min(until, lastPresent_ + kFrameSeconds);
    if (!reducedMotion_ && blinkingText(pc.video())) until = std::min(until, nextBlink(t));
    // Text held back by the rate limit goes to the page when the limit allows.
    if (HostPort::drawCount(pc.video()) != textDrawCount_)
      until = std::min(until, lastText_ + kTextSeconds);
    turn(until - t);
    deliverInput(pc);
    inputDelivered_ = false;
    lastIdle_ = now();
    present(pc, lastIdle_, false, true);
  }

  void noteQueued(const Note& note) override {
    if (!replay_)
      page::playNote(note.startSeconds, note.frequencyHz, note.durationSeconds(), now());
  }
  void speakerSilenced(double atSeconds) override {
    if (!replay_) page::silence(atSeconds, now());
  }

 private:
  void turn(double seconds) {
    page::wait(seconds);
    lastTurn_ = page::nowSeconds();
  }

  // Whether the visible text screen holds a blinking character (looked for again only after
  // the screen changed): only then does a waiting program wake for the blink of text (the
  // cursor blinks by itself on the page).
  bool blinkingText(const Video& v) {
    if (HostPort::drawCount(v) != blinkScanDrawCount_) {
      blinkScanDrawCount_ = HostPort::drawCount(v);
      blinkingText_ = false;
      const ModeInfo& mi = v.info();
      for (int r = 1; mi.text && r <= mi.rows && !blinkingText_; ++r)
        for (int c = 1; c <= mi.columns && !blinkingText_; ++c)
          blinkingText_ = (v.attrAtVisible(r, c) & 0x80) != 0;
    }
    return blinkingText_;
  }

  // The screen's text to the page when it changed (looked at again only after the screen
  // changed, and at most every kTextSeconds).
  void sendText(const Video& v, double t) {
    if (HostPort::drawCount(v) == textDrawCount_ || t - lastText_ < kTextSeconds) return;
    textDrawCount_ = HostPort::drawCount(v);
    lastText_ = t;
    const ModeInfo& mi = v.info();
    std::string utf8, cells;
    for (int r = 1; r <= mi.rows; ++r) {
      cells.clear();
      for (int c = 1; c <= mi.columns; ++c) {
        const int code = v.charAtVisible(r, c) & 0xFF;
        cells.push_back(static_cast<char>(code == 0 ? 32 : code));
      }
      if (r > 1) utf8 += '\n';
      utf8 += cp437ToUtf8(cells);
    }
    if (utf8 == text_ && mi.columns == textColumns_ && mi.rows == textRows_ && mi.text == textMode_)
      return;
    text_ = std::move(utf8);
    textColumns_ = mi.columns;
    textRows_ = mi.rows;
    textMode_ = mi.text;
    page::text(text_, mi.columns, mi.rows, !mi.text);
  }

  // The time of the next change of the blink phases after `t`.
  static double nextBlink(double t) {
    const double phase = 16 * kFrameSeconds;
    return (std::floor(t / phase) + 1) * phase + 1e-4;
  }

  void deliverInput(Pc& pc) {
    for (;;) {
      const page::Input in = page::nextInput();
      if (in.kind == page::Input::Kind::none) return;
      inputDelivered_ = true;
      Mouse& m = pc.mouse();
      switch (in.kind) {
        case page::Input::Kind::key:
          if (auto k = keyFromName(in.keyName)) HostPort::push(pc.keyboard(), *k);
          break;
        case page::Input::Kind::character: {
          std::string utf8;
          appendUtf8(utf8, in.character);
          for (char c : utf8ToCp437(utf8)) HostPort::push(pc.keyboard(), keyForChar(c));
          break;
        }
        case page::Input::Kind::keypad:
          HostPort::pushKeypad(pc.keyboard(), static_cast<KeypadKey>(std::clamp(in.keypad, 0, 10)));
          break;
        case page::Input::Kind::move:
        case page::Input::Kind::button:
          HostPort::hostMove(m, host::mouseCoordinate(in.x, 0, in.width, HostPort::maxX(m)),
                             host::mouseCoordinate(in.y, 0, in.height, HostPort::maxY(m)));
          if (in.kind == page::Input::Kind::button) HostPort::hostButton(m, in.button, in.down);
          break;
        case page::Input::Kind::none:
          break;
      }
    }
  }

  bool screenMoved(const Video& v) const {
    return HostPort::drawCount(v) != drawCount_ || v.cursorRow() != cursorRow_ ||
           v.cursorColumn() != cursorColumn_ || v.cursorVisible() != cursorVisible_;
  }

  // Draws what changed into the canvas when a frame is due (or at once with `force`); the
  // page's text cursor follows the screen only when `settled`.
  void present(Pc& pc, double t, bool force, bool settled,
               std::optional<host::BlinkPhase> phase = {}) {
    Video& v = pc.video();
    // The mouse driver's cursor: in text modes its cell inverted in the picture, as on the PC
    // (the page cannot move the browser's pointer to where the program puts it), in graphics
    // modes the browser's arrow. A replay's canvas is the screen alone, as its snapshots are.
    const bool shown = HostPort::installed(pc.mouse()) && HostPort::visible(pc.mouse());
    const host::TextPointer textPointer = host::textPointerOf(v, pc.mouse(), shown && !replay_);
    const bool pointer = shown && !textPointer.shown;
    const bool pointerMoved = pointer != pointer_ || !(textPointer == textPointer_);
    if (!force && lastPresent_ >= 0 && t - lastPresent_ < kFrameSeconds - 0.0005) {
      if (screenMoved(v) || pointerMoved || (settled && cursorStale_)) pendingPicture_ = true;
      return;
    }
    // The text cursor is the page's (a canvas of its own over the picture, blinking by the
    // page's timer), so a blinking cursor costs the picture nothing; blinking text goes
    // through the picture.
    host::BlinkPhase blink = phase ? *phase : host::BlinkPhase::at(t);
    blink.cursorOn = false;
    if (reducedMotion_ && !phase) blink.textOff = false;
    if (!force && !screenMoved(v) && (!v.info().text || blink == blink_) && !pointerMoved &&
        !(settled && cursorStale_))
      return;
    if (settled || phase) showCursor(v, !phase);
    cursorStale_ = !(settled || phase);
    drawCount_ = HostPort::drawCount(v);
    cursorRow_ = v.cursorRow();
    cursorColumn_ = v.cursorColumn();
    cursorVisible_ = v.cursorVisible();
    blink_ = blink;
    pendingPicture_ = false;
    textPointer_ = textPointer;
    const host::RowSpan span = picture_.update(v, blink, textPointer);
    const int w = picture_.width(), h = picture_.height();
    const bool resized = static_cast<std::size_t>(w) * h * 4 != rgba_.size() || w != rgbaWidth_;
    rgba_.resize(static_cast<std::size_t>(w) * h * 4);
    rgbaWidth_ = w;
    // Only the rectangle whose pixels differ from the canvas's goes to the page (rows the
    // picture redrew unchanged, and the columns beside a moving figure, cost the browser
    // nothing); a new size or a forced frame sends the rows whole.
    int firstRow = h, lastRow = 0, firstColumn = w, lastColumn = 0;
    const Video::ColumnSpan wholeRow{0, w};
    for (int y = span.first; y < span.last; ++y) {
      const std::uint32_t* row = picture_.row(y);
      std::uint8_t* out = rgba_.data() + static_cast<std::size_t>(y) * w * 4;
      int low = w, high = 0;
      // Only the columns the update converted can differ from the canvas.
      const std::span<const Video::ColumnSpan> runs =
          resized || force ? std::span<const Video::ColumnSpan>(&wholeRow, 1) : picture_.runs(y);
      for (const Video::ColumnSpan& run : runs) {
        for (int x = std::max(run.first, 0); x < std::min(run.last, w); ++x) {
          const std::uint32_t p = row[x];
          const auto r = static_cast<std::uint8_t>(p >> 16), g = static_cast<std::uint8_t>(p >> 8),
                     b = static_cast<std::uint8_t>(p);
          if (out[4 * x] == r && out[4 * x + 1] == g && out[4 * x + 2] == b &&
              out[4 * x + 3] == 255)
            continue;
          out[4 * x + 0] = r;
          out[4 * x + 1] = g;
          out[4 * x + 2] = b;
          out[4 * x + 3] = 255;
          low = std::min(low, x);
          high = x + 1;
        }
      }
      if (high > low || resized || force) {
        firstRow = std::min(firstRow, y);
        lastRow = y + 1;
        firstColumn = std::min(firstColumn, resized || force ? 0 : low);
        lastColumn = std::max(lastColumn, resized || force ? w : high);
      }
    }
    if (lastRow <= firstRow) firstRow = lastRow = firstColumn = lastColumn = 0;
    if (lastRow == 0 && !force && picture_.border() == border_ && pointer == pointer_) return;
    page::present(rgba_.data(), w, h, firstRow, lastRow, firstColumn, lastColumn,
                  picture_.border() & 0xFFFFFFu, pointer);
    border_ = picture_.border();
    pointer_ = pointer;
    lastPresent_ = t;
  }

  // The text cursor as the BIOS draws it: two scan lines near the bottom of the cell (lines
  // 6-7 of 8, 11-12 of 14, 13-14 of 16) in the cell's foreground colour.
  void showCursor(const Video& v, bool shown) {
    const ModeInfo& mi = v.info();
    const int row = v.cursorRow(), column = v.cursorColumn();
    CursorPlace place{0, 0, 0, 0, 0, mi.width, mi.height};
    if (shown && mi.text && v.cursorVisible() && row >= 1 && row <= mi.rows && column >= 1 &&
        column <= mi.columns) {
      const int last = mi.cellHeight >= 14 ? mi.cellHeight - 2 : mi.cellHeight - 1;
      const Rgb c = HostPort::colourOf(v, v.attrAtVisible(row, column) & 15);
      place = {(column - 1) * mi.cellWidth,
               (row - 1) * mi.cellHeight + last - 1,
               mi.cellWidth,
               2,
               std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b,
               mi.width,
               mi.height};
    }
    if (place == cursorPlace_) return;
    cursorPlace_ = place;
    page::cursor(place.x, place.y, place.w, place.h, place.colour, place.width, place.height,
                 start_);
  }

  // A replay snapshot: the screen as the headless host would write it (no text cursor,
  // blinking text in its visible phase), read back from the canvas.
  void snapshot(Pc& pc, const std::string& name) {
    present(pc, now(), true, true, host::BlinkPhase{false, false});
    page::keepSnapshot(name);
    // The live picture shows the cursor again at the next frame.
    cursorVisible_ = !pc.video().cursorVisible();
  }

  // During a replay: the picture and a turn for the browser every few milliseconds of the
  // page's time, and the stop after the last event.
  void replayTurn(Pc& pc) {
    if (page::nowSeconds() - lastTurn_ >= kTurnSeconds) {
      present(pc, now(), false, true);
      turn(0);
    }
    // Every event is applied once the clock has reached the last one.
    if (replay_->now() >= lastEventSeconds_) {
      present(pc, now(), true, true);
      page::replayFinished();
      for (;;) page::wait(3600);  // the clock has stopped: the page keeps the last picture
    }
  }

  struct CursorPlace {
    int x = 0, y = 0, w = 0, h = 0;
    std::uint32_t colour = 0;
    int width = 0, height = 0;
    bool operator==(const CursorPlace&) const = default;
  };

  WebHostOptions options_;
  CursorPlace cursorPlace_{-1};
  std::unique_ptr<headless::HeadlessHost> replay_;
  double lastEventSeconds_ = 0;
  double start_ = 0;
  double lastTurn_ = 0;
  double lastPresent_ = -1;
  double lastIdle_ = 0;
  bool pendingPicture_ = false;
  bool cursorStale_ = false;  // the page's cursor lags the screen's
  std::uint64_t blinkScanDrawCount_ = ~std::uint64_t{0};
  bool blinkingText_ = false;
  bool inputDelivered_ = false;
  bool reducedMotion_ = false;
  std::uint64_t textDrawCount_ = ~std::uint64_t{0};
  double lastText_ = -1;
  std::string text_;
  int textColumns_ = 0, textRows_ = 0;
  bool textMode_ = true;
  host::Picture picture_;
  std::vector<std::uint8_t> rgba_;  // the canvas's pixels as the page last had them
  int rgbaWidth_ = 0;
  std::uint64_t drawCount_ = ~std::uint64_t{0};
  int cursorRow_ = 0, cursorColumn_ = 0;
  bool cursorVisible_ = false;
  host::BlinkPhase blink_{};
  std::uint32_t border_ = 0;
  bool pointer_ = false;
  host::TextPointer textPointer_{};
};

}  // namespace

std::unique_ptr<Host> makeWebHost(WebHostOptions options) {
  return std::make_unique<WebHost>(std::move(options));
}

}  // namespace pc::web
