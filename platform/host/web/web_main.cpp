// The page's one program: all four programs in one WebAssembly module. The URL's "program"
// chooses one; without it (or with program=brakemoor) the page runs the package as its start
// script does, by the package's rules (launcher/package_rules.h): the launcher, then the
// program of the chosen entry, then the launcher again (its menu at once, or its start screen
// for a menu of fewer than two entries), until the launcher ends with 0.
#include <string>

#include "launcher/menu_file.h"
#include "launcher/package_rules.h"
#include "platform/dos.h"
#include "platform/host/web/web_run.h"
#include "programs/about.h"
#include "programs/launcher_run.h"
#include "programs/tables.h"

namespace {

struct Program {
  const char* name;
  pc::host::ProgramInfo info;
  pc::host::ProgramMain main;
};

const Program* findProgram(const std::string& name) {
  // A page has no --help to print: the programs' own part of it is the page's Keys panel.
  static const Program programs[] = {
      {"zantrell",
       {"zantrell", "2.0", "Demonstrations of chaotic systems", programs::zantrellAbout()},
       programs::zantrellMain},
      {"mirbolt",
       {"mirbolt", "1.0", "Analysis of a time series", programs::mirboltAbout()},
       programs::mirboltMain},
      {"fenwire",
       {"fenwire", "1.2", "Demonstrations of physics experiments", programs::fenwireAbout()},
       programs::fenwireMain},
      {"launcher",
       {"launcher", "1.0", "Start screen and menu of the BRAKEMOOR package",
        programs::launcherAbout()},
       programs::launcherMain},
  };
  for (const Program& p : programs)
    if (name == p.name) return &p;
  return nullptr;
}

// The package as the start script runs it, by the package's rules (launcher/package_rules.h):
// the launcher, the program of the chosen entry, the launcher again.
int runPackage(const pc::web::PageRequest& request) {
  launcher::PackageCalls calls;
  bool first = true;
  calls.run = [&](const std::string& name, const std::string& tail) {
    const Program* p = findProgram(name);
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
  if (request.program.empty() || request.program == "brakemoor") {
    const int code = runPackage(request);
    pc::web::programEnded("brakemoor", code);
    return code;
  }
  const Program* p = findProgram(request.program);
  if (p == nullptr) {
    pc::web::showMessage("no program '" + request.program +
                         "' here: zantrell, mirbolt, fenwire, launcher or brakemoor");
    return 2;
  }
  const int code = pc::web::runOnPage(request, p->info, p->main);
  pc::web::programEnded(p->name, code);
  return code;
}
