// SPDX-License-Identifier: MIT
// The page's one program: all four programs in one WebAssembly module. The URL's "program"
// chooses one; without it (or with program=brakemoor) the page runs the package as its start
// script does, by the package's rules (launcher/package_rules.h): the launcher, then the
// program of the chosen entry, then the launcher again (its menu at once, or its start screen
// for a menu of fewer than two entries), until the launcher ends with 0.
#include <string>
#include <vector>

#include "launcher/menu_file.h"
#include "launcher/package_rules.h"
#include "platform/dos.h"
#include "platform/host/web/web_run.h"
#include "programs/catalogue.h"

namespace {

using programs::Program;

// The catalogue's program of that name; nullptr for none. (A page has no --help to print: the
// programs' own part of it is the page's Keys panel.)
const Program* findProgram(const std::vector<Program>& catalogue, const std::string& name) {
  for (const Program& p : catalogue)
    if (name == p.info.name) return &p;
  return nullptr;
}

// The package as the start script runs it, by the package's rules (launcher/package_rules.h):
// the launcher, the program of the chosen entry, the launcher again.
int runPackage(const std::vector<Program>& catalogue, const pc::web::PageRequest& request) {
  launcher::PackageCalls calls;
  bool first = true;
  calls.run = [&](const std::string& name, const std::string& tail) {
    const Program* p = findProgram(catalogue, name);
    pc::web::PageRequest r;
    if (first) {
      // The first launcher takes the whole request (a replay's events, the clock).
      r = request;
      first = false;
    } else {
      r.tail = tail;
      r.machine = request.machine;
      r.speed = request.speed;
    }
    r.program = name;
    // The page has nowhere to go back to: its launcher is a kiosk's, whose start screen comes
    // back after Esc (the operator's Ctrl+Home, then Esc still ends the package).
    r.kiosk = name == "launcher";
    const int code = pc::web::runOnPage(r, p->info, p->main);
    if (name != "launcher") pc::web::programEnded(name, code);
    return code;
  };
  calls.menu = [] { return launcher::readMenuFile(pc::Dos(pc::web::kFilesFolder)); };
  calls.say = [](const std::string& line) { pc::web::showMessage(line); };
  return launcher::runPackage(calls);
}

}  // namespace

int main() {
  const pc::web::PageRequest request = pc::web::requestFromQuery(pc::web::pageQuery());
  const std::vector<Program> catalogue = programs::catalogue();
  if (request.program.empty() || request.program == "brakemoor") {
    const int code = runPackage(catalogue, request);
    pc::web::programEnded("brakemoor", code);
    return code;
  }
  const Program* p = findProgram(catalogue, request.program);
  if (p == nullptr) {
    pc::web::showMessage("no program '" + request.program +
                         "' here: zantrell, mirbolt, fenwire, launcher or brakemoor");
    return 2;
  }
  const int code = pc::web::runOnPage(request, p->info, p->main);
  pc::web::programEnded(p->info.name, code);
  return code;
}
