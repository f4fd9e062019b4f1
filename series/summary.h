// SPDX-License-Identifier: MIT
#pragma once
// mirbolt's data summary (F4 at the menu): a one-page text screen with the number of data
// points, the minimum, the average and the maximum of the series under analysis.
#include <string>

namespace shell {
struct Shell;
}

namespace series {

// Draws the summary from the run's store and waits until Esc (or F4 again, a right click, or a
// click on "Esc: Exit"); the menu redraws itself afterwards.
void showSummary(shell::Shell& shell);

// The key wait of the summary: the menu's key wait in its quiet form (no clock) until it
// reports Esc (a key, a right click or a click on "Esc: Exit") or F4 again.
void waitForSummaryExit(shell::Shell& shell);

}  // namespace series
