// SPDX-License-Identifier: MIT
#include "reaction/reaction_demo.h"

#include <algorithm>
#include <any>

#include "platform/ascii.h"
#include "platform/keys.h"
#include "platform/numbers.h"
#include "shell/shell.h"

namespace reaction {

namespace {

constexpr int kGraphicsMode = 1;  // 320 x 200, four colours
constexpr int kPalette = 1;
constexpr int kFirstKeyRow = 19;
constexpr int kLastKeyRow = 25;
// One letter for each row from kFirstKeyRow to kLastKeyRow: A is row 19 and X row 25. The order
// must match the key list printed by drawReactionScreen.
constexpr const char* kActiveKeys = "AECRDIX";
// The colour number a background value can be loaded as (the shell keeps it in 0..15; a value
// left outside by another screen is brought back into range rather than refused).
int backgroundNumber(int b) { return ((b % 16) + 16) % 16; }

}  // namespace

// The number is how many line ends follow the text. It is 0 where the text fills all 40 columns
// and the cursor is already on the next row; a line end there would leave a blank row.
const std::array<ExplanationItem, 16> kReactionExplanation{{
    {"       REACTION TIME EXPLANATION", 2},
    {"Your reaction time can be measured by", 1},
    {"having someone release an object such as", 0},
    {"a meter stick or a dollar bill while you", 0},
    {"try to catch it as quickly as possible.", 2},
    {"Your reaction time (in seconds) is found", 0},
    {"by dividing the distance (in meters)", 1},
    {"that it falls by 4.9 and taking the", 1},
    {"square root of the result as this demon-", 0},
    {"stration does for you automatically.", 2},
    {"Of course, your reaction is not always", 1},
    {"the same, and so you will want to try a", 1},
    {"number of times and take the average.", 2},
    {"A histogram of the result of many trials", 0},
    {"illustrates the range over which your", 1},
    {"reaction time varies.", 1},
}};

// Sorts a time into sixteenths of a second: 0.2 s gives 3.7 and so bin 4. Rounding halves to even
// keeps the longest accepted time in range: 0.5 s gives 8.5, which becomes 8, not 9.
int reactionBin(float elapsed) {
  return static_cast<int>(pc::roundHalfEven(static_cast<double>(16.0f * elapsed + 0.5f)));
}

// The note's top row after a free fall from row 1. The ruler has 2 pixels to the centimetre, so
// 4.9 metres times the square of the time becomes 980 pixels; 0.2 s gives 40.2, row 40.
int fallTop(float elapsed) {
  return static_cast<int>(
      pc::roundHalfEven(static_cast<double>(980.0f * elapsed * elapsed + 1.0f)));
}

// The mark wraps round at both ends, from row 25 down to 19 and from 19 up to 25. Other scan codes
// leave it where it is.
int moveKeyMark(int row, int scanCode) {
  switch (scanCode) {
    case pc::key::home:
      return kFirstKeyRow;
    case pc::key::end:
      return kLastKeyRow;
    case pc::key::down:
      return row >= kLastKeyRow ? kFirstKeyRow : row + 1;
    case pc::key::up:
      return row <= kFirstKeyRow ? kLastKeyRow : row - 1;
    default:
      return row;
  }
}

// The 0 for a row outside the list counts as false in handleKey, which then leaves Enter without a
// letter.
char keyLetterOfRow(int row) {
  if (row < kFirstKeyRow || row > kLastKeyRow) return 0;
  return kActiveKeys[row - kFirstKeyRow];
}

ReactionDemo::ReactionDemo(shell::Shell& shell) : shell_(shell) {}

float ReactionDemo::clock() { return static_cast<float>(shell_.pc.timer()); }

// The generator lives as long as the program run (in the shell's program state), so the
// sequence continues from one visit to the next and starts afresh only with the program.
float ReactionDemo::nextRandom() {
  if (!shell_.programState.has_value()) shell_.programState = ReactionRandom{};
  // The pointer form of any_cast gives nullptr, not an exception, when the program state holds
  // another type; the demo's own generator then takes over.
  if (auto* shared = std::any_cast<ReactionRandom>(&shell_.programState)) return shared->next();
  return ownRandom_.next();
}

void ReactionDemo::setColours() {
  shell_.state.backgroundColour = backgroundNumber(shell_.state.backgroundColour);
  shell_.pc.video().color(shell_.state.backgroundColour, kPalette);
}

// begin clears the statistics and draws the screen; each pass then handles one key or moves the
// note on. When begin refuses for lack of a graphics mode, end is not called.
void ReactionDemo::run() {
  if (!begin()) return;
  while (pass()) {
  }
  end();
}

bool ReactionDemo::begin() {
  pc::Video& video = shell_.pc.video();
  state.keyMarkRow = kFirstKeyRow;
  state.falling = true;
  state.mouseMotion = 0;
  // The result is dropped so that movement made before the demo does not count towards the first
  // arrow key.
  if (shell_.state.mousePresent) shell_.pc.mouseMotion();
  state.delay = 8;
  video.cls();
  // Must come before drawReactionScreen, whose startTrial divides by maxBin.
  resetStatistics();
  if (!video.offersMode(kGraphicsMode)) {
    video.cls();
    video.print("This program requires at least a color graphics adapter and monitor.");
    shell_.pc.sleepSeconds(2);
    return false;
  }
  video.setScreen(kGraphicsMode);
  setColours();
  drawReactionScreen();
  return true;
}

bool ReactionDemo::pass() {
  // A pass with a key draws no frame. A catch is therefore timed by the elapsed value of the last
  // animateFall, or of startTrial when no frame has run since.
  std::string key = mouseAndScript(shell_.pc.inkey());
  if (key.empty()) {
    animateFall();
    return true;
  }
  return handleKey(std::move(key)) != "X";
}

void ReactionDemo::end() { shell_.pc.video().cls(); }

// The mouse translation and the script hook of every pass. The hook carries fenwire's midnight
// rule: just before midnight it makes the key "X", whether or not a script runs.
std::string ReactionDemo::mouseAndScript(std::string key) {
  if (shell_.state.mousePresent) {
    // Both buttons are read on every pass; the right one wins when both were pressed.
    const bool left = shell_.pc.mousePresses(0).count % 2 == 1;
    // Two presses within one pass cancel out, as only an odd count is taken as a click.
    const bool right = shell_.pc.mousePresses(1).count % 2 == 1;
    if (left) key = pc::enterKey();
    if (right) key = pc::escKey();
    if (!left && !right && state.falling) {
      // Movement adds up over the passes until it exceeds 16 in either direction, then becomes one
      // arrow key and starts again from 0: 10 and then 7 give Down, while exactly 16 gives nothing
      // yet.
      state.mouseMotion += shell_.pc.mouseMotion().dy;
      if (state.mouseMotion > 16) {
        key = pc::extendedKey(pc::key::down);
        state.mouseMotion = 0;
      } else if (state.mouseMotion < -16) {
        key = pc::extendedKey(pc::key::up);
        state.mouseMotion = 0;
      }
    }
  }
  // The hook comes last so that it also sees keys made from the mouse, and its answer is the key
  // that counts.
  return shell::scriptHook(shell_, std::move(key));
}

std::string ReactionDemo::handleKey(std::string key) {
  // A two-character key is an extended one with the scan code second. It only moves the mark, and
  // returning it unchanged keeps the loop going.
  if (key.size() == 2) {
    toggleKeyMark();
    state.keyMarkRow = moveKeyMark(state.keyMarkRow, static_cast<unsigned char>(key[1]));
    toggleKeyMark();
    return key;
  }
  if (key == pc::enterKey()) {
    if (char letter = keyLetterOfRow(state.keyMarkRow)) {
      key = std::string(1, letter);
      // The hook has seen only Enter so far, so the X that Enter stands for is passed to it as
      // well, and its answer replaces the key.
      if (letter == 'X') key = shell::scriptHook(shell_, key);
    }
  }
  if (key == pc::escKey()) key = "X";
  key = pc::upperKey(std::move(key));

  if (key == "E") {
    state.falling = false;
    // Set before the redraw, because drawReactionScreen puts the mark on this row and the toggle
    // below must find it there to remove it.
    state.keyMarkRow = 20;
    showReactionExplanation();
    state.falling = true;
    drawReactionScreen();
  }
  // Takes the mark off the old row before a branch changes keyMarkRow; the toggle at the end puts
  // it on the new one. A branch that toggled by itself would leave a stray mark.
  toggleKeyMark();
  if (key == "A") {
    // Stops the note where it was caught. After a counted catch animateFall draws nothing more
    // until about 1.01 s after the drop, when it starts the next trial.
    state.falling = false;
    catchAttempt();
    state.keyMarkRow = 19;
  } else if (key == "R") {
    resetStatistics();
    startTrial();
    state.keyMarkRow = 22;
  } else if (key == "D") {
    if (state.delay > 1) {
      state.delay /= 2;
      state.keyMarkRow = 23;
      startTrial();
    } else {
      // At the limit the mark goes to the opposite key, the one that can still change the delay.
      shell_.pc.errorBeep();
      state.keyMarkRow = 24;
    }
  } else if (key == "I") {
    if (state.delay < 64) {
      state.delay *= 2;
      state.keyMarkRow = 24;
      startTrial();
    } else {
      shell_.pc.errorBeep();
      state.keyMarkRow = 23;
    }
  } else if (key == "C") {
    shell_.state.backgroundColour = backgroundNumber(shell_.state.backgroundColour + 1);
    setColours();
    state.keyMarkRow = 21;
  }
  toggleKeyMark();
  return key;
}

void ReactionDemo::drawReactionScreen() {
  pc::Video& v = shell_.pc.video();
  std::string title = "REACTION TIME";
  const auto& items = shell_.state.menuItems;
  const int item = shell_.state.currentItem;
  if (item > 0 && item < static_cast<int>(items.size()) && !items[item].empty()) {
    title = items[item];
    title = pc::ascii::upper(title);
  }
  v.printAt(1, 1, title);
  state.noteTop = 1;
  // Starts just right of the title: 13 characters of 8 pixels are 104. A longer title would run
  // under this line.
  v.line(104, 0, 319, 0);

  // The scale arrow, one metre from top to bottom.
  v.line(290, 1, 290, 199, 1);
  v.line(286, 6, 290, 1, 1);
  v.line(290, 1, 294, 6, 1);
  v.line(286, 194, 290, 199, 1);
  v.line(290, 199, 294, 194, 1);
  v.printAt(13, 34, "1 meter");

  // The ruler: centimetre and decimetre ticks.
  v.line(240, 1, 250, 199, 1, pc::LineKind::box);
  // One tick every 2 pixels for each centimetre, the same scale as the 980 in fallTop.
  for (int k = 1; k <= 99; ++k) v.line(241, 2 * k, 243, 2 * k, 1);
  for (int k = 1; k <= 9; ++k) v.line(243, 20 * k, 246, 20 * k, 1);

  // The note at its top position, captured for the exclusive-or animation.
  v.line(200, 1, 216, 32, 3, pc::LineKind::box);
  v.line(201, 2, 215, 31, 1, pc::LineKind::filledBox);
  v.line(209, 4, 212, 5, 3, pc::LineKind::filledBox);
  v.line(209, 28, 212, 29, 3, pc::LineKind::filledBox);
  v.circle(207, 16, 5, 3, 0.7);
  // Taken while the note stands alone in its columns, since startTrial and animateFall draw only
  // from this copy.
  noteImage_ = v.getImage(200, 1, 216, 32);

  v.printAt(12, 3, "0   sec  0.5");
  static constexpr const char* kTrials = "Trials";
  for (int i = 0; i < 6; ++i) v.printAt(5 + i, 2, std::string(1, kTrials[i]));

  v.printAt(17, 1, "Active keys:");
  static constexpr const char* kKeyList[] = {"A: Catch", "E: Explain",        "C: Change color",
                                             "R: Reset", "D: Decrease delay", "I: Increase delay"};
  for (int i = 0; i < 6; ++i) v.printAt(19 + i, 1, kKeyList[i]);
  v.printAt(25, 1, "X: Exit demo");

  toggleKeyMark();
  startTrial();
}

// Inverts the 8 by 8 cell at the left edge of the marked row, so a second call on the same row
// restores it. Row 19 covers pixel rows 144 to 151. In text mode there are no pixels to invert.
void ReactionDemo::toggleKeyMark() {
  pc::Video& v = shell_.pc.video();
  if (v.info().text) return;
  const int top = 8 * state.keyMarkRow - 8;
  pc::Image cell = v.getImage(0, top, 7, top + 7);
  v.putImage(0, top, cell, pc::PutAction::preset);
}

void ReactionDemo::startTrial() {
  pc::Video& v = shell_.pc.video();
  // Exclusive-or shows the true note only on a cleared background, so its whole column is emptied
  // first; drawing it again at the same place later erases it.
  v.line(200, 1, 216, 199, 0, pc::LineKind::filledBox);
  v.putImage(200, 1, noteImage_, pc::PutAction::xorAction);
  state.noteTop = 1;
  state.falling = true;

  v.line(20, 80, 100, 30, 1, pc::LineKind::box);
  // The tallest bar is 40 pixels and reaches row 40, so clearing rows 39 to 79 removes every old
  // bar without touching the frame.
  v.line(21, 79, 99, 39, 0, pc::LineKind::filledBox);
  for (int k = 1; k <= 8; ++k) {
    // Scaled to the fullest bin: 1 catch against a maximum of 2 gives 20 pixels, top row 60.
    // maxBin is at least 1, so the division holds with no catches yet.
    const float height = static_cast<float>(40 * state.bins[k]) / static_cast<float>(state.maxBin);
    const auto top = pc::roundHalfEven(static_cast<double>(80.0f - height));
    v.line(10 * k + 10, static_cast<double>(top), 10 * k + 20, 80, 3, pc::LineKind::box);
    // An empty bin is just a flat line with no inside to fill. For the others the fill starts
    // halfway up, at row 70 for a bar from 60 to 80, and stops at the outline in colour 3.
    if (state.bins[k] != 0) {
      const float half = static_cast<float>(20 * state.bins[k]) / static_cast<float>(state.maxBin);
      const auto seed = pc::roundHalfEven(static_cast<double>(80.0f - half));
      v.paint(10 * k + 15, static_cast<double>(seed), 2, 3);
    }
  }
  v.line(20, 80, 100, 80, 1);
  // The 80 pixels of the axis stand for 0.5 s: a tick every 16 pixels is 0.1 s, and a bar of 10
  // pixels is one sixteenth of a second.
  for (int k = 1; k <= 4; ++k) v.line(16 * k + 20, 79, 16 * k + 20, 76, 1);

  v.printAt(3, 1, "Av = " + pc::formatUsing("#.##", static_cast<double>(state.meanTime)) + " sec");
  // With a delay of 8 and a random number of 0.25 the note drops after 1 + 0.5 = 1.5 s. The half
  // second is added whatever the delay.
  state.dropTime = nextRandom() * static_cast<float>(state.delay) / 2.0f + clock() + 0.5f;
  // The new trial has not been released yet: a catch before the next fall pass is early,
  // not a time left over from the trial just abandoned.
  state.elapsed = clock() - state.dropTime;
}

void ReactionDemo::animateFall() {
  state.elapsed = clock() - state.dropTime;
  if (state.elapsed < 0 || state.elapsed > 2) return;
  const int y = fallTop(state.elapsed);
  if (y > 1000) {
    startTrial();
    return;
  }
  pc::Video& v = shell_.pc.video();
  // The note is 32 rows high, so from top row 167 it reaches row 198. Past that, about 0.41 s
  // after the drop, it is erased once; clearing falling prevents a second exclusive-or from
  // bringing it back.
  if (y > 167 && state.falling) {
    v.putImage(200, state.noteTop, noteImage_, pc::PutAction::xorAction);
    state.falling = false;
  } else if (state.falling && y != state.noteTop) {
    // Erasing and redrawing at the same place would leave the picture as it is.
    v.putImage(200, state.noteTop, noteImage_, pc::PutAction::xorAction);
    v.putImage(200, y, noteImage_, pc::PutAction::xorAction);
    state.noteTop = y;
  }
}

void ReactionDemo::catchAttempt() {
  // A catch before the drop or later than 0.5 s is not counted; it only sets a new drop time. The
  // upper limit also keeps reactionBin within 0 to 8.
  if (state.elapsed < 0 || state.elapsed > 0.5f) {
    state.dropTime = nextRandom() * static_cast<float>(state.delay) / 2.0f + clock() + 0.5f;
    return;
  }
  shell_.pc.video().printAt(
      14, 1, pc::formatUsing("#.##", static_cast<double>(state.elapsed)) + " seconds");
  // The new count and average appear on the screen only when the next startTrial redraws the
  // histogram and the Av line.
  state.bins[reactionBin(state.elapsed)] += 1;
  state.trials += 1;
  state.sumTimes += state.elapsed;
  state.meanTime = state.sumTimes / static_cast<float>(state.trials);
  state.maxBin = std::max(state.maxBin, *std::max_element(state.bins.begin(), state.bins.end()));
}

void ReactionDemo::resetStatistics() {
  state.bins.fill(0);
  shell_.pc.video().printAt(14, 1, std::string(12, ' '));
  state.trials = 0;
  state.sumTimes = 0;
  state.meanTime = 0;
  // Not 0, because startTrial divides by it even when all bins are empty.
  state.maxBin = 1;
}

void ReactionDemo::showReactionExplanation() {
  pc::Video& v = shell_.pc.video();
  const int b = backgroundNumber(shell_.state.backgroundColour);
  v.setScreen(0);
  v.setWidth(40);
  v.color(15, b, b);
  v.cls();
  for (const auto& item : kReactionExplanation) {
    v.print(item.text);
    for (int i = 0; i < item.lineEnds; ++i) v.newline();
  }
  v.printAt(25, 8, "PRESS ANY KEY TO CONTINUE");
  std::string key;
  // The key only ends the wait and is then dropped, so Esc here goes back to the demo. The hook
  // runs on every turn, which lets a script or the midnight rule supply the key.
  while (key.empty()) {
    key = shell_.pc.inkey();
    if (shell_.state.mousePresent) {
      if (shell_.pc.mousePresses(0).count % 2 == 1) key = pc::enterKey();
      if (shell_.pc.mousePresses(1).count % 2 == 1) key = pc::escKey();
    }
    key = shell::scriptHook(shell_, std::move(key));
  }
  // The reaction screen is not restored here; handleKey draws it anew after this returns.
  v.setScreen(kGraphicsMode);
  setColours();
}

// Each visit gets a new ReactionDemo, so statistics and delay start over, while the shared
// generator in the shell goes on.
void runReactionDemo(shell::Shell& shell) {
  ReactionDemo demo(shell);
  demo.run();
}

}  // namespace reaction
