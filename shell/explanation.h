// SPDX-License-Identifier: MIT
#pragma once
// The explanation viewer: a framed 80-column text page with the running demonstration's
// section of explanationText, shown until a key; then the demonstration screen is rebuilt and
// its view restarted with the last key taken as "E".
//
// A section of explanationText: a title line holding demoTitle ended by CR LF, the body lines
// each ended by CR LF, then three blanks and a form feed. The first body line should be empty;
// body line n is shown on row n (rows 2..24 for the text).
#include <initializer_list>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace shell {

// The body of the section titled `title` ("" when there is none): from the second character
// after the title to the last one before the line end that closes the section.
std::string explanationBody(std::string_view text, std::string_view title);
// A section in the form above from its lines (the title line among them): every line ended by
// CR LF, then the three blanks and the form feed that close it.
std::string explanationSection(std::initializer_list<const char*> lines);
// Draws the page and waits for the key that closes it (the command bar then draws the
// demonstration screen again).
void showExplanation(Shell& shell);

}  // namespace shell
