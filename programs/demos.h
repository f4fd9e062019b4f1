#pragma once
// The hand-over between the shell's menu and each program's implemented demonstration, and
// the demonstration-specific parts of the built-in tables. The menu (shell) calls these; the
// demonstration folders implement them. The shell itself never names a demonstration.
#include <string>

namespace shell {
struct Shell;  // one run of a demonstration program (shell/shell.h)
}

namespace programs {

// zantrell: item 1, the driven pendulum; and the sections of its explanation text.
void runZantrellDemo(shell::Shell& shell);
std::string zantrellExplanationText();

// mirbolt: item 2, the graph of data; F4, the data summary; the start-up step that fixes the
// series store and generates the built-in series once the data file name is known (kept in
// the shell's programState); and the explanation text.
void runMirboltDemo(shell::Shell& shell);
void showMirboltSummary(shell::Shell& shell);
void prepareMirboltSeries(shell::Shell& shell, const std::string& dataFileName);
std::string mirboltExplanationText();

// fenwire: item 1, the reaction-time demonstration.
void runFenwireDemo(shell::Shell& shell);

}  // namespace programs
