// SPDX-License-Identifier: MIT
#pragma once
// fenwire's reaction-time demonstration: after a random wait a bank note falls beside a
// one-metre scale in free fall (200 screen units = 1 metre), the user catches it with A, and
// the time, the running average and a histogram of the counted trials are shown. It runs its
// own key loop on the 320 x 200 four-colour screen (mode 1, palette 1) and uses only the
// shell's background colour, mouse flag, warning sound and script hook.
//
// Coordinates are the physical pixels of mode 1 (x right, y down); text is 40 x 25 cells of
// 8 x 8 pixels. Times are seconds since midnight from the BIOS clock, in single precision.
#include <array>
#include <string>

#include "platform/video.h"
#include "reaction/reaction_random.h"

namespace shell {
struct Shell;
}

namespace reaction {

// The state of one visit of the demonstration (from its entry to its exit).
struct ReactionState {
  int delay = 8;              // range of the random wait: 1, 2, 4, ..., 64
  float dropTime = 0;         // clock time at which the current fall starts
  float elapsed = 0;          // clock - dropTime, updated on every pass without a key and
                              // when a trial is scheduled
  int noteTop = 1;            // y of the top edge of the falling note
  bool falling = true;        // the note is shown and follows the fall
  std::array<int, 9> bins{};  // histogram counts; bin 0 is counted but never drawn
  int trials = 0;             // counted catches
  float sumTimes = 0;
  float meanTime = 0;
  int maxBin = 1;       // histogram scale: the largest count seen, at least 1
  int keyMarkRow = 19;  // text row of the marked key, 19..25
  int mouseMotion = 0;  // accumulated vertical mouse motion, mickeys
};

// ---- pure rules -----------------------------------------------------------------------------

// The histogram bin of a counted reaction time (0 <= elapsed <= 0.5): the nearest integer to
// 16 * elapsed + 0.5, halves to even, so bin k covers about (k - 1)/16 .. k/16 s.
int reactionBin(float elapsed);
// The top of the note `elapsed` seconds after the release: round(980 * elapsed^2 + 1).
int fallTop(float elapsed);
// The key mark after an extended key (scan code): Home 19, End 25, Down and Up wrap within
// 19..25; any other code leaves the row.
int moveKeyMark(int row, int scanCode);
// The active-key letter of a key-list row (19..25), 0 outside it.
char keyLetterOfRow(int row);

// The explanation page, item by item: each item's text and the line ends that follow it.
struct ExplanationItem {
  const char* text;
  int lineEnds;
};
extern const std::array<ExplanationItem, 16> kReactionExplanation;

// The running demonstration. run() is the whole visit; the steps are public so a test can
// drive one pass at a time.
class ReactionDemo {
 public:
  explicit ReactionDemo(shell::Shell& shell);

  // The whole visit: entry, the key loop until X, the cleared screen.
  void run();

  // Entry steps 1-4. Returns false (after the message and a 2 s wait) when the display cannot
  // show the four-colour graphics screen.
  bool begin();
  // One pass of the key loop: reads the keyboard, the mouse and the script hook, then handles
  // the key or animates the fall. Returns false once the key was X.
  bool pass();
  // The end of the visit: clears the screen.
  void end();

  void drawReactionScreen();
  void startTrial();
  void animateFall();
  void catchAttempt();
  void resetStatistics();
  void toggleKeyMark();
  void showReactionExplanation();
  // Acts on a key that the loop read (after the mouse and the script hook); returns the key
  // as finally understood ("X" ends the loop).
  std::string handleKey(std::string key);

  ReactionState state;

 private:
  float clock();
  float nextRandom();
  void setColours();
  std::string mouseAndScript(std::string key);

  shell::Shell& shell_;
  ReactionRandom ownRandom_;  // used only when the shell cannot keep the run's generator
  pc::Image noteImage_;
};

// Entry from the menu (item "Reaction Time").
void runReactionDemo(shell::Shell& shell);

}  // namespace reaction
