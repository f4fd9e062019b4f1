// The page's one program: all four programs in one WebAssembly module. The URL's "program"
// chooses one; without it (or with program=brakemoor) the page runs the package as its start
// script does: the launcher, then the program of the chosen entry, then the launcher again
// with its menu open (tail R), until the launcher ends with 0.
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/host/web/web_run.h"
#include "programs/launcher_run.h"
#include "programs/tables.h"

namespace {

struct Program {
  const char* name;
  pc::host::ProgramInfo info;
  pc::host::ProgramMain main;
};

const Program* findProgram(const std::string& name) {
  // A page has no --help to print, and the programs' help texts live in their native entry
  // points: the page's programs carry none.
  static const Program programs[] = {
      {"zantrell",
       {"zantrell", "2.0", "Demonstrations of chaotic systems", ""},
       programs::zantrellMain},
      {"mirbolt", {"mirbolt", "1.0", "Analysis of a time series", ""}, programs::mirboltMain},
      {"fenwire",
       {"fenwire", "1.2", "Demonstrations of physics experiments", ""},
       programs::fenwireMain},
      {"launcher",
       {"launcher", "1.0", "Start screen and menu of the BRAKEMOOR package", ""},
       programs::launcherMain},
  };
  for (const Program& p : programs)
    if (name == p.name) return &p;
  return nullptr;
}

std::string lowerCase(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// The program of menu entry `entry`: the first word of the target of line entry + 1 of the
// menu file (after its first comma), lower-cased and without .EXE, .COM or .BAT.
std::string programOfEntry(const std::string& menuFile, int entry) {
  std::string text = menuFile.substr(0, menuFile.find('\x1A'));
  std::istringstream lines(text);
  std::string line;
  for (int i = 0; i <= entry; ++i) {
    if (!std::getline(lines, line)) return "";
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::size_t comma = line.find(',');
  if (comma == std::string::npos) return "";
  std::istringstream words(line.substr(comma + 1));
  std::string word;
  words >> word;
  word = lowerCase(word);
  for (const char* ext : {".exe", ".com", ".bat"}) {
    const std::string e = ext;
    if (word.size() > e.size() && word.compare(word.size() - e.size(), e.size(), e) == 0)
      word.erase(word.size() - e.size());
  }
  return word;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int runPackage(const pc::web::PageRequest& request) {
  const Program* launcher = findProgram("launcher");
  pc::web::PageRequest first = request;
  first.program = "launcher";
  int code = pc::web::runOnPage(first, launcher->info, launcher->main);
  while (code >= 1 && code <= 26) {
    const std::string name =
        programOfEntry(readFile(std::string(pc::web::kFilesFolder) + "/BRKDRVR.MNU"), code);
    if (const Program* p = findProgram(name)) {
      pc::web::PageRequest r;
      r.program = name;
      r.machine = request.machine;
      r.speed = request.speed;
      const int programCode = pc::web::runOnPage(r, p->info, p->main);
      pc::web::programEnded(name, programCode);
    } else {
      pc::web::showMessage("brakemoor: entry " + std::to_string(code) +
                           " of BRKDRVR.MNU names no program of this page");
    }
    pc::web::PageRequest again;
    again.program = "launcher";
    again.tail = "R";
    again.machine = request.machine;
    code = pc::web::runOnPage(again, launcher->info, launcher->main);
  }
  return code;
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
