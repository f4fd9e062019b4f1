// SPDX-License-Identifier: MIT
#include "platform/host/web/web_run.h"

#include <emscripten.h>

#include <cstdlib>
#include <memory>

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/web/web_host.h"
#include "platform/pc.h"
#include "platform/profile.h"

namespace pc::web {

namespace {

// clang-format off
EM_JS(char*, js_query, (), {
  return allocateUTF8(location.search || "");
});

// The page's local time: seconds of the day and the date.
EM_JS(void, js_local_clock, (double* seconds, int* month, int* day, int* year), {
  var d = new Date();
  HEAPF64[seconds >> 3] = d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds();
  HEAP32[month >> 2] = d.getMonth() + 1;
  HEAP32[day >> 2] = d.getDate();
  HEAP32[year >> 2] = d.getFullYear();
});

// Fetches `url` into the file `path`: 0, or the HTTP status (-1 when the fetch failed).
EM_ASYNC_JS(int, js_fetch, (const char* url, const char* path), {
  try {
    // Bypasses the browser's cache, so an event file that was edited is replayed as it is now.
    var r = await fetch(UTF8ToString(url), {cache: "no-store"});
    // A response outside 200 to 299, such as a 404, does not throw in fetch, so it is turned into
    // a return value here.
    if (!r.ok) return r.status;
    // Goes into Emscripten's virtual file system, where readEventFile can open it by path like a
    // file on disk.
    FS.writeFile(UTF8ToString(path), new Uint8Array(await r.arrayBuffer()));
    return 0;
  } catch (e) {
    // Reached when no response came, and also when reading the body or writing the file threw.
    return -1;
  }
});

EM_JS(void, js_program_ended, (const char* name, int code), {
  Module.brk.programEnded(UTF8ToString(name), code);
});

EM_JS(void, js_started, (const char* name, const char* about), {
  Module.brk.started(UTF8ToString(name), UTF8ToString(about));
});

EM_JS(void, js_message, (const char* text), { Module.brk.message(UTF8ToString(text)); });

EM_JS(void, js_save_files, (), { Module.brk.saveFiles(); });
// clang-format on

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes in one pass from left to right, so decoded characters are not decoded again: "%2541"
// gives "%41".
std::string decoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() + 0 && hexDigit(s[i + 1]) >= 0 &&
               hexDigit(s[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, the letter A. Bytes above 127 pass through one by one, so
      // UTF-8 sequences come out whole.
      out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
      // Together with the loop's own step this passes the three characters of the escape.
      i += 2;
    } else {
      // A "%" without two hex digits after it lands here too and stays as typed, so "100%" is
      // kept.
      out += s[i];
    }
  }
  return out;
}

// Changes ASCII letters alone, whatever the locale; other bytes stay as they are.
std::string lowerCase(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// Whether a machine profile text names the printer.
bool namesPrinter(const std::string& machine) {
  // Looks for the word anywhere in the text and in any case, since a profile that names a printer
  // must keep its own choice in runOnPage.
  std::string lower;
  for (char c : machine) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  return lower.find("printer") != std::string::npos;
}

}  // namespace

PageRequest requestFromQuery(std::string_view query) {
  PageRequest r;
  if (!query.empty() && query.front() == '?') query.remove_prefix(1);
  while (!query.empty()) {
    // The query is split before anything is decoded, so an escaped "&" or "=" stays inside its
    // value: "tail=a%26b" gives the tail "a&b".
    const std::size_t amp = query.find('&');
    const std::string_view item = query.substr(0, amp);
    // Splits at the first "=" alone, so "machine=adapter=ega" gives the key "machine" and the
    // value "adapter=ega". An item without "=" is all key, with an empty value.
    const std::size_t eq = item.find('=');
    const std::string key = decoded(item.substr(0, eq));
    const std::string value = eq == std::string_view::npos ? "" : decoded(item.substr(eq + 1));
    // Keys must match in lower case, and a repeated key takes its last value. The program name
    // alone is lowered, since findProgram compares exactly.
    if (key == "program")
      r.program = lowerCase(value);
    else if (key == "tail")
      r.tail = value;
    else if (key == "machine")
      r.machine = value;
    else if (key == "time")
      r.time = value;
    else if (key == "date")
      r.date = value;
    else if (key == "speed")
      r.speed = value;
    else if (key == "events")
      r.events = value;
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return r;
}

std::string pageQuery() {
  char* q = js_query();
  std::string s = q ? q : "";
  // allocateUTF8 takes its memory from malloc, so the copy is released with free once the string
  // has it.
  std::free(q);
  return s;
}

void programEnded(const std::string& name, int code) { js_program_ended(name.c_str(), code); }
void showMessage(const std::string& text) { js_message(text.c_str()); }

// Checks the whole request before the host is made: each refusal shows one message and returns 2
// without js_started having run. Then it runs the program and turns the way it ended into an exit
// code.
int runOnPage(const PageRequest& request, const host::ProgramInfo& info,
              const host::ProgramMain& main) {
  const std::string& n = info.name;
  PcOptions options;
  WebHostOptions ho;
  ho.programName = n;
  try {
    // Comes before the printer default below, which would otherwise be overwritten by the parsed
    // profile.
    if (!request.machine.empty()) options.profile = parseProfile(request.machine);
  } catch (const std::exception& e) {
    showMessage(n + ": machine: " + e.what());
    return 2;
  }
  if (!request.events.empty()) {
    // A replay runs as the headless host does: its clock, its machine defaults.
    const std::string path = "/tmp/replay.events";
    const int status = js_fetch(request.events.c_str(), path.c_str());
    if (status != 0) {
      showMessage(n + ": cannot fetch the event file " + request.events +
                  (status > 0 ? " (HTTP " + std::to_string(status) + ")" : ""));
      return 2;
    }
    try {
      ho.events = headless::readEventFile(path);
    } catch (const std::exception& e) {
      // The reason names the file as the link does, not the page's copy of it.
      std::string why = e.what();
      // rfind from position 0 tests whether the reason starts with the path; a path further inside
      // it is left alone.
      if (why.rfind(path, 0) == 0) why = request.events + why.substr(path.size());
      showMessage(n + ": " + why);
      return 2;
    }
    ho.replay = true;
  } else {
    double seconds = 0;
    int month = 1, day = 1, year = 1993;
    // Asked for in a live run only. A replay keeps the start time and date of PcOptions, so that
    // its result does not depend on when it is run.
    js_local_clock(&seconds, &month, &day, &year);
    options.startSecondsOfDay = seconds;
    options.startDate = Date{month, day, year};
    // Printed text lands in a file of the program's folder, which the page offers.
    if (!namesPrinter(request.machine))
      options.profile.printer = std::string(kFilesFolder) + "/PRINTED.TXT";
  }
  try {
    // Comes after both branches, so a time in the URL replaces the page's clock in a live run and
    // the default in a replay; the date works the same way.
    if (!request.time.empty()) options.startSecondsOfDay = parseTimeOfDay(request.time);
  } catch (const std::exception&) {
    showMessage(n + ": bad value '" + request.time + "' for time (HH:MM:SS or HH:MM:SS.ss)");
    return 2;
  }
  try {
    if (!request.date.empty()) options.startDate = parseDate(request.date);
  } catch (const std::exception&) {
    showMessage(n + ": bad value '" + request.date + "' for date (MM-DD-YYYY)");
    return 2;
  }
  if (!request.speed.empty()) {
    char* end = nullptr;
    // "max" becomes 0 passes per second and leaves end null, which is why the check below tests
    // for "max" before it looks at end.
    const double v = request.speed == "max" ? 0 : std::strtod(request.speed.c_str(), &end);
    // Refuses text without a number, text after the number ("60x"), zero and negative values;
    // written as !(v > 0), the test also refuses NaN.
    if (request.speed != "max" && (end == request.speed.c_str() || *end != '\0' || !(v > 0))) {
      showMessage(n + ": bad value '" + request.speed +
                  "' for speed (passes per second above 0, or max)");
      return 2;
    }
    options.passesPerSecond = v;
  }
  options.commandTail = request.tail;
  options.kiosk = request.kiosk;
  options.currentDirectory = kFilesFolder;
  options.commandInterpreter = "COMMAND.COM";  // looked for on the PATH, and never found

  int code = 0;
  js_started(n.c_str(), info.about.c_str());
  {
    // The host is declared outside the try and the Pc inside it, so the Pc, which is built on the
    // host, is destroyed first, also when an exception leaves main.
    std::unique_ptr<Host> host = makeWebHost(std::move(ho));
    try {
      Pc pc(*host, options);
      main(pc);
    } catch (const Halt& halt) {
      // Halt is how a program ends itself with an exit code, not an error, so no message is shown.
      code = halt.exitCode;
    } catch (const std::exception& e) {
      showMessage(n + ": internal error: " + e.what());
      code = 70;
    } catch (...) {
      showMessage(n + ": internal error: unknown failure");
      code = 70;
    }
  }
  // Runs after the block, when the Pc and the host are gone, and after halts and errors as well,
  // so files written before a failure are handed over too.
  js_save_files();
  return code;
}

}  // namespace pc::web

namespace pc::host {

// The programs' own entry points run on the page, as the page's URL says.
int runProgram(int, char**, const ProgramInfo& info, const ProgramMain& main) {
  // The command line is ignored; the request comes from the URL, whose "program" key has no effect
  // here because info and main are already chosen.
  const int code = web::runOnPage(web::requestFromQuery(web::pageQuery()), info, main);
  web::programEnded(info.name, code);
  return code;
}

}  // namespace pc::host
