// SPDX-License-Identifier: MIT
// The launcher: the start screen and menu of the BRAKEMOOR package. It reads BRKDRVR.MNU and
// README.TXT from the current directory and ends with the chosen entry's number.
#include <iostream>
#include <string>

#include "launcher/menu_file.h"
#include "launcher/package_rules.h"
#include "platform/dos.h"
#include "platform/host/cli.h"
#include "platform/host/run.h"
#include "programs/catalogue.h"

namespace {

// `launcher --entry N` (see the launcher's help in launcher_entry.cpp).
int answerEntry(const std::string& number) {
  int entry = 0;
  bool ok = !number.empty() && number.size() <= 2;
  for (const char c : number) ok = ok && c >= '0' && c <= '9';
  if (ok) entry = std::stoi(number);
  if (!ok || entry < 1 || entry > launcher::kMaxEntries) {
    std::cerr << "launcher: bad value '" << pc::host::printable(number)
              << "' for --entry (an entry number from 1 to 26)\n";
    return 2;
  }
  std::error_code ec;
  const pc::Dos dos(std::filesystem::current_path(ec));
  const launcher::EntryRun run = launcher::entryRun(launcher::readMenuFile(dos), entry);
  std::cout << run.program << "\n" << run.tail << "\n" << run.launcherTailAfter << "\n";
  if (run.program.empty()) {
    std::cerr << "launcher: " << pc::host::printable(run.refusal) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--entry") {
    if (argc != 3) {
      std::cerr << "launcher: --entry takes one entry number and nothing else\n";
      return 2;
    }
    return answerEntry(argv[2]);
  }
  const programs::Program p = programs::launcherProgram();
  return pc::host::runProgram(argc, argv, p.info, p.main);
}
