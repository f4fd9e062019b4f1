// SPDX-License-Identifier: MIT
#include "platform/profile.h"

#include <charconv>
#include <stdexcept>
#include <string>

#include "platform/ascii.h"

namespace pc {

namespace {

// Every refused value ends here, so the messages share one form: the value, its key and the
// accepted spellings. It never returns, which is why yesNo can end on this call without a return
// statement.
[[noreturn]] void badValue(std::string_view key, std::string_view value,
                           std::string_view expected) {
  throw std::invalid_argument("bad value '" + std::string(value) + "' for machine key '" +
                              std::string(key) + "' (expected " + std::string(expected) + ")");
}

// Takes the text only when all of it is a number: "64x" fails because from_chars stops before the
// end, and a number too large for int fails through ec. Blanks and a plus sign are refused, but a
// minus sign passes, so callers check the range themselves. On "64x" out already holds 64, so it
// counts only after a true result.
bool parseInt(std::string_view text, int& out) {
  if (text.empty()) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

// The value is lowered before the compare, so yes and no must be passed in lower case.
bool yesNo(std::string_view key, std::string_view value, std::string_view yes,
           std::string_view no) {
  const std::string v = ascii::lower(value);
  if (v == yes || v == "yes" || v == "on" || v == "1" || v == "true") return true;
  if (v == no || v == "no" || v == "off" || v == "0" || v == "false") return false;
  badValue(key, value, std::string(yes) + "|" + std::string(no));
}

// "6.22" -> 6, 22; "3.3" -> 3, 30 (the minor version counts hundredths); "5" -> 5, 0.
void parseDos(std::string_view value, Profile& p) {
  // Without a dot find gives npos, and substr(0, npos) takes the whole text, so "5" leaves minor
  // at 0.
  const auto dot = value.find('.');
  int major = 0, minor = 0;
  std::string_view majorText = value.substr(0, dot);
  if (!parseInt(majorText, major) || major < 1 || major > 99)
    badValue("dos", value, "MAJOR.MINOR, e.g. 6.22");
  if (dot != std::string_view::npos) {
    std::string_view minorText = value.substr(dot + 1);
    if (minorText.empty() || minorText.size() > 2 || !parseInt(minorText, minor) || minor < 0)
      badValue("dos", value, "MAJOR.MINOR, e.g. 6.22");
    // A single digit counts tenths, so "3.3" is stored as 30 while "3.03" is stored as 3.
    if (minorText.size() == 1) minor *= 10;
  }
  p.dosMajor = major;
  p.dosMinor = minor;
}

}  // namespace

// parseProfile compares against these strings, so changing one changes the accepted syntax too.
std::string_view adapterName(Adapter a) {
  switch (a) {
    case Adapter::mda:
      return "mda";
    case Adapter::hercules:
      return "hercules";
    case Adapter::cga:
      return "cga";
    case Adapter::ega:
      return "ega";
    case Adapter::mcga:
      return "mcga";
    case Adapter::vga:
      return "vga";
  }
  return "vga";
}

namespace {
// Without the blanks around it ("adapter=ega, mouse=no" reads like "adapter=ega,mouse=no").
std::string_view blanksCut(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}
}  // namespace

// Works on its own copy of base, so a throw leaves the caller's profile as it was. Items apply
// from left to right and a repeated key takes its last value.
Profile parseProfile(std::string_view text, Profile base) {
  Profile p = std::move(base);
  bool displayGiven = false;
  std::size_t pos = 0;
  while (pos <= text.size() && !text.empty()) {
    std::size_t comma = text.find(',', pos);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view item = blanksCut(text.substr(pos, comma - pos));
    pos = comma + 1;
    if (item.empty()) {
      // One trailing comma is allowed: after "mouse=no," the rest is empty and ends at the text's
      // end. An empty item followed by a comma throws.
      if (comma == text.size()) break;
      throw std::invalid_argument("empty item in machine profile '" + std::string(text) + "'");
    }
    // The first '=' splits the item, so a printer file name may contain more of them, but no
    // comma.
    const auto eq = item.find('=');
    if (eq == std::string_view::npos)
      throw std::invalid_argument("machine item '" + std::string(item) + "' is not KEY=VALUE");
    const std::string key = ascii::lower(blanksCut(item.substr(0, eq)));
    const std::string_view value = blanksCut(item.substr(eq + 1));
    if (key == "adapter") {
      const std::string v = ascii::lower(value);
      bool found = false;
      for (Adapter a : {Adapter::mda, Adapter::hercules, Adapter::cga, Adapter::ega, Adapter::mcga,
                        Adapter::vga}) {
        if (v == adapterName(a)) {
          p.adapter = a;
          found = true;
        }
      }
      if (!found) badValue(key, value, "mda|hercules|cga|ega|mcga|vga");
    } else if (key == "display") {
      const std::string v = ascii::lower(value);
      if (v == "colour" || v == "color")
        p.colourDisplay = true;
      else if (v == "mono")
        p.colourDisplay = false;
      else
        badValue(key, value, "colour|mono");
      // Remembers that the text itself chose the display, as opposed to a value taken from base.
      displayGiven = true;
    } else if (key == "dos") {
      parseDos(value, p);
    } else if (key == "memory") {
      std::string_view digits = value;
      if (!digits.empty() && (digits.back() == 'k' || digits.back() == 'K'))
        digits.remove_suffix(1);
      int kb = 0;
      if (!parseInt(digits, kb) || kb < 1 || kb > 65535) badValue(key, value, "KB from 1 to 65535");
      p.memoryKB = kb;
    } else if (key == "coprocessor") {
      p.coprocessor = yesNo(key, value, "yes", "no");
    } else if (key == "mouse") {
      p.mouse = yesNo(key, value, "yes", "no");
    } else if (key == "printer") {
      // An empty printer name means no printer in Profile, so that choice has to be spelled out as
      // "none".
      if (value.empty()) badValue(key, value, "none|lpr|FILE");
      // The keywords match in any case, and "LPR" is stored as "lpr" because Printer compares
      // exactly. A file path keeps its case.
      if (ascii::lower(value) == "none")
        p.printer.clear();
      else if (ascii::lower(value) == "lpr")
        p.printer = "lpr";
      else
        p.printer = std::string(value);
    } else if (key == "numlock") {
      p.numLockAtStart = yesNo(key, value, "on", "off");
    } else {
      throw std::invalid_argument("unknown machine key '" + std::string(item.substr(0, eq)) +
                                  "' (known: adapter, display, dos, memory, coprocessor, mouse, "
                                  "printer, numlock)");
    }
  }
  // A monochrome card drives a monochrome display only.
  if (p.adapter == Adapter::mda || p.adapter == Adapter::hercules) {
    // Checked after the loop so that the order of keys does not matter. "adapter=mda" alone
    // quietly turns the default colour display off, while "display=colour,adapter=mda" throws.
    if (displayGiven && p.colourDisplay)
      throw std::invalid_argument("adapter=" + std::string(adapterName(p.adapter)) +
                                  " cannot drive a colour display");
    p.colourDisplay = false;
  }
  return p;
}

}  // namespace pc
