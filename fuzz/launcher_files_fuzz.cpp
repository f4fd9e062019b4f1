// SPDX-License-Identifier: MIT
// Any bytes, of any length, as the launcher's menu file, as a document, and as a requirement
// line: the readers never store past their tables and the check never fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "launcher/document.h"
#include "launcher/machine.h"
#include "launcher/menu_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const launcher::MenuTable menu = launcher::parseMenuFile(bytes);
  if (menu.entryCount < 0 || menu.entryCount > launcher::kMaxEntries) std::abort();
  for (int n = 1; n <= menu.entryCount; ++n) {
    const auto& e = menu.entry(n);
    if (e.entryWidth != static_cast<int>(e.entryName.size()) + 5) std::abort();
    if (!e.entryTarget.empty() && e.entryTarget.front() == ' ') std::abort();
    (void)launcher::isDocumentTarget(e.entryTarget);
  }

  const launcher::DocumentBuffer doc = launcher::parseDocument(bytes);
  if (doc.lineCount() > launcher::kMaxDocumentLines) std::abort();
  if (!doc.line(doc.lineCount() + 1).empty() || !doc.line(doc.lineCount() + 2).empty())
    std::abort();

  const launcher::Requirements r = launcher::parseRequirements(menu.requirementLine);
  (void)launcher::failureMask(r, launcher::MachineProfile{});
  (void)launcher::numberAt(bytes, static_cast<long long>(size % 7) - 1);
  return 0;
}
