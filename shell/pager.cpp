// SPDX-License-Identifier: MIT
// The notice pager: see shell/pager.h.
#include "shell/pager.h"

#include <algorithm>

#include "shell/script.h"

namespace shell {

void showPager(Shell& shell) {
  auto& s = shell.state;
  auto& pc = shell.pc;
  auto& video = pc.video();
  const bool colour = s.isColourDisplay;
  // 1. Text mode, page 0, 80 columns.
  if (colour) {
    video.setScreen(0);
    video.setPages(0, 0);
    if (video.info().columns != 80) video.setWidth(80);
  }
  video.cls();
  int drawPage = 0;
  int showPage = 0;
  // 2. The background of a text screen.
  s.backgroundColour = std::max(0, s.backgroundColour % 8);
  // The notice's own colours on a colour display (its background may be the screen's).
  const ProgramTables& t = shell.tables;
  const int foreground = !colour ? 7 : t.noticeForeground;
  const int background = !colour                   ? 0
                         : t.noticeBackground >= 0 ? t.noticeBackground
                                                   : s.backgroundColour;
  // 3. The pointer on the exit label.
  if (s.mousePresent) {
    pc.mouseSetPosition(24, 192);
    pc.mouseShow();
  }
  // 4. The page, drawn out of sight and then shown.
  if (colour) {
    drawPage = 1 ^ showPage;
    video.setPages(drawPage, showPage);
    video.color(foreground, background, background);
  } else {
    video.color(foreground, background);
  }
  video.cls();
  for (int line = 1; line <= 23; ++line) {
    const std::string text = line <= s.helpLineCount && line <= static_cast<int>(s.helpLines.size())
                                 ? s.helpLines[static_cast<std::size_t>(line - 1)]
                                 : std::string();
    video.printAt(line, 1, "    " + text);
  }
  if (colour) {
    showPage = 1 ^ showPage;
    video.setPages(drawPage, showPage);
  }
  if (s.mousePresent) pc.mouseHide();
  video.color(background, 7);
  video.setCursorVisible(false);
  video.printAt(25, 4, "Esc: Exit");
  if (s.mousePresent) pc.mouseShow();
  // 5. Any key or click closes it.
  s.suppressFrameRebuild = true;
  for (;;) {
    const std::string key = scriptHook(shell, pc.inkey());
    if (!key.empty()) break;
    if (s.mousePresent && (pc.mousePresses(0).count % 2 == 1 || pc.mousePresses(1).count % 2 == 1))
      break;
  }
  s.suppressFrameRebuild = false;
  // 6. Leaving.
  video.color(background, background);
  video.cls();
  if (video.info().columns != 80) video.setWidth(80);
  if (colour) {
    video.setPages(1 ^ showPage, showPage);
    video.cls();
    video.setPages(0, 0);
  }
  if (s.mousePresent) pc.mouseHide();
}

}  // namespace shell
