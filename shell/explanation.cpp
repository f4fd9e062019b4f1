// SPDX-License-Identifier: MIT
#include "shell/explanation.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/numbers.h"
#include "shell/script.h"

namespace shell {

// Builds explanation sections, cuts one out of a longer text by its title, and shows it as a
// framed page until a key or mouse button closes it. The two text functions share one format: the
// cutting offsets count on the exact line ends, blanks and form feed written here, so change both
// together. The viewer draws once, then polls keyboard, mouse and script in that order.
std::string explanationSection(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) {
    text += line;
    text += "\r\n";
  }
  text += "   \f";
  return text;
}

// The first occurrence of the title counts, so it must not appear earlier in the text. For title
// "Ti" in "Ti\r\n\r\nab\r\n   \f", start is 0 + 2 + 2 = 4, the form feed is at 13, end is 8, and
// the result is "\r\nab".
std::string explanationBody(std::string_view text, std::string_view title) {
  if (title.empty()) return {};
  const auto p = text.find(title);
  if (p == std::string_view::npos) return {};
  const std::size_t start = p + title.size() + 2;
  if (start >= text.size()) return {};
  const auto formFeed = text.find('\f', start);
  // Subtracting 5 from a smaller unsigned position would wrap round to a huge one.
  if (formFeed == std::string_view::npos || formFeed < 5) return {};
  const std::size_t end = formFeed - 5;
  if (start >= end) return {};
  return std::string(text.substr(start, end - start));
}

namespace {

void explanationColours(Shell& shell) {
  auto& s = shell.state;
  auto& video = shell.pc.video();
  // A DosError while setting colours is dropped, so the page is still drawn.
  try {
    if (s.screenMode == 2) return;
    if (!s.isColourDisplay)
      video.color(7, 0);
    else if (s.screenMode == 1)
      video.color(15, std::clamp(s.foregroundColour, 0, 15));
    else
      video.color(15, std::clamp(s.backgroundColour, 0, 15));
  } catch (const pc::DosError&) {
  }
}

void drawPage(Shell& shell) {
  auto& s = shell.state;
  auto& video = shell.pc.video();
  video.setScreen(0);
  if (video.info().columns != 80) video.setWidth(80);
  explanationColours(shell);
  video.cls();
  const auto border = [&video](int row, char leftCorner, char rightCorner) {
    video.printAt(row, 2, std::string(1, leftCorner) + std::string(76, '\xCD') + rightCorner);
  };
  border(1, '\xC9', '\xBB');
  border(25, '\xC8', '\xBC');
  // A 10-character title gives 33 - 5 = 28 and fills columns 28 to 51 with its blanks and suffix;
  // titles longer than 64 are held at column 1.
  const int titleColumn = std::max(
      1, static_cast<int>(pc::roundHalfEven(33 - static_cast<double>(s.demoTitle.size()) / 2)));
  video.printAt(1, titleColumn, " " + s.demoTitle + " Explanation ");
  // The body from the cursor: a carriage return starts the next row, a line feed is a blank.
  std::string body = explanationBody(s.explanationText, s.demoTitle);
  std::replace(body.begin(), body.end(), '\n', ' ');
  std::size_t from = 0;
  for (;;) {
    const auto cr = body.find('\r', from);
    const std::string piece =
        body.substr(from, cr == std::string::npos ? std::string::npos : cr - from);
    if (!piece.empty() && video.cursorRow() <= 24) video.print(piece);
    if (cr == std::string::npos) break;
    if (video.cursorRow() >= 24) break;  // the page holds rows 2..24; the frame stays whole
    video.newline();
    from = cr + 1;
  }
  // The sides go on last, over any body text that reached columns 2 and 79.
  for (int row = 2; row <= 24; ++row) {
    video.printAt(row, 2, "\xBA");
    video.printAt(row, 79, "\xBA");
  }
  if (s.mousePresent)
    video.printAt(25, 19, " Press any key or mouse button to continue ");
  else
    video.printAt(25, 27, " Press any key to continue ");
}

}  // namespace

void showExplanation(Shell& shell) {
  auto& s = shell.state;
  auto& pc = shell.pc;
  drawPage(shell);
  s.explainerOpen = true;
  for (;;) {
    const std::string raw = pc.inkey();
    // A Space closes the page while a script runs (the script hook swallows it then).
    const bool scriptRunning = !s.commandScript.empty();
    std::string k = raw;
    if (s.mousePresent && k.empty()) {
      const pc::MousePresses leftPress = pc.mousePresses(0);
      const pc::MousePresses rightPress = pc.mousePresses(1);
      if (leftPress.count > 0) {
        k = "\r";
      } else if (rightPress.count > 0) {
        k = pc::escKey();
      } else {
        // Small movements add up across passes: 10 and then 10 make 20, over 16, which yields a
        // key and clears the sum.
        s.mouseMotionSum += pc.mouseMotion().dy;
        if (s.mouseMotionSum > 16)
          k = pc::extendedKey(72 + 8);
        else if (s.mouseMotionSum < -16)
          k = pc::extendedKey(72);
      }
      if (!k.empty()) s.mouseMotionSum = 0;
    }
    k = scriptHook(shell, k);
    // Tests raw because the hook may have changed k, and scriptRunning was taken before the hook
    // could use up the script.
    if (raw == " " && scriptRunning && !s.repeatMode) break;
    if (k.empty() || k[0] == '\0') continue;
    if (k == " " && (s.commandScript.empty() || s.repeatMode)) continue;
    break;
  }
  s.explainerOpen = false;
}

}  // namespace shell
