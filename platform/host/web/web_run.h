// SPDX-License-Identifier: MIT
#pragma once
// A program run in the page: what the page's URL asks for, and the run on the web host.
//   ?program=zantrell&tail=A&machine=adapter=ega&time=09:00:00&date=01-04-1993&speed=60
//   &events=FILE   (a replay on the virtual clock, FILE fetched from beside the page)
#include <string>
#include <string_view>

#include "platform/host/run.h"

namespace pc::web {

struct PageRequest {
  std::string program;  // zantrell, mirbolt, fenwire, launcher; "" or brakemoor: the package
  std::string tail;     // the DOS command tail
  std::string machine;  // the machine profile, as --machine takes it
  std::string time, date, speed;
  std::string events;  // URL of an event file: a replay on the virtual clock
  bool kiosk = false;  // kiosk mode (the package's launcher on the page: Esc never ends it)
};

// The request of a URL query ("a=b&c=d", with or without its "?"): %XX and "+" decoded.
// Unknown keys are ignored.
PageRequest requestFromQuery(std::string_view query);
// The page's own URL query.
std::string pageQuery();

// The folder of the program's files in the page (kept in the browser's storage).
inline constexpr const char* kFilesFolder = "/brakemoor";

// Runs one program on the web host as the request says and returns its exit code (2 with a
// one-line message on the page for a bad request or event file).
int runOnPage(const PageRequest& request, const host::ProgramInfo& info,
              const host::ProgramMain& main);

// Tells the page that a program ended (the page shows it and offers the menu).
void programEnded(const std::string& name, int code);
// A one-line message on the page.
void showMessage(const std::string& text);

}  // namespace pc::web
