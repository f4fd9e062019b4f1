// SPDX-License-Identifier: MIT
#pragma once
// The notice pager: the build notice full-screen with a clickable "Esc: Exit" status line;
// any key or click closes it.
#include "shell/shell.h"

namespace shell {

void showPager(Shell& shell);

}  // namespace shell
