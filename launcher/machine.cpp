// SPDX-License-Identifier: MIT
#include "launcher/machine.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "launcher/screen.h"
#include "launcher/text.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/pc.h"

namespace launcher {

// Measures the machine, reads what a requirement line asks for, and reduces the difference to a
// bit mask. detectMachine builds the profile on its own and the caller passes it in;
// checkRequirements then runs parseRequirements, failureMask and, for a non-zero mask,
// showCapabilityTable. Both sides use the same units, hundredths for DOS versions and KB for
// memory, and adapters compare by the order of their enum values. The rows of the table follow the
// order of the mask bits.
std::string_view adapterClassName(AdapterClass c) {
  switch (c) {
    case AdapterClass::mda:
      return "MDA";
    case AdapterClass::hercules:
      return "Hercules";
    case AdapterClass::cga:
      return "CGA";
    case AdapterClass::mcga:
      return "MCGA";
    case AdapterClass::ega:
      return "EGA";
    case AdapterClass::vga:
      return "VGA";
  }
  return "MDA";
}

double numberAt(std::string_view line, long long q) {
  // Callers subtract from a found position, so q can drop below 1: for "64K" parseRequirements
  // passes 3 - 3 = 0.
  if (q < 1) q = 1;
  if (q > static_cast<long long>(line.size())) return 0;
  std::size_t i = static_cast<std::size_t>(q - 1);
  // Past the end this gives a NUL, which is no blank, sign, point or digit, so the scans below
  // stop there without bounds checks of their own.
  const auto at = [&](std::size_t k) { return k < line.size() ? line[k] : '\0'; };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (at(i) == ' ' || at(i) == '\t' || at(i) == '\n') ++i;
  bool negative = false;
  if (at(i) == '+' || at(i) == '-') {
    negative = at(i) == '-';
    ++i;
  }
  // The longest run of digits, point and fraction; converted as a whole, so that the value
  // is the double nearest to the decimal text.
  const std::size_t start = i;
  bool anyDigit = false;
  for (; digit(at(i)); ++i) anyDigit = true;
  if (at(i) == '.') {
    ++i;
    for (; digit(at(i)); ++i) anyDigit = true;
  }
  if (!anyDigit) return 0;
  // The sign stays outside the converted part because from_chars does not accept a plus.
  const std::string_view number = line.substr(start, i - start);
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                      std::chars_format::fixed);
  // On a range error from_chars leaves value untouched, so without this line an enormous number
  // would read as 0.
  if (result.ec == std::errc::result_out_of_range) value = HUGE_VAL;
  return negative ? -value : value;
}

namespace {

// 1-based position of the first occurrence, 0 when absent.
long long positionOf(std::string_view line, std::string_view part) {
  const auto p = line.find(part);
  return p == std::string_view::npos ? 0 : static_cast<long long>(p) + 1;
}

// Converts to int without overflow: requirement lines may hold absurdly long numbers.
int clampToInt(double v) {
  constexpr double limit = 1e9;
  // The negated comparison also catches a NaN. Converting a double outside the range of int would
  // be undefined behaviour.
  if (!(v > -limit)) return static_cast<int>(-limit);
  if (v > limit) return static_cast<int>(limit);
  return static_cast<int>(v);
}

}  // namespace

Requirements parseRequirements(std::string_view line) {
  Requirements r;
  bool versionGiven = false;
  double version = 2.0;
  // Reading starts one character before the point, so this takes a one-digit major number. A "DOS"
  // in the line replaces the result below.
  if (const auto p = positionOf(line, "."); p > 0) {
    version = numberAt(line, p - 1);
    versionGiven = true;
  }
  if (const auto p = positionOf(line, "DOS"); p > 0) {
    version = numberAt(line, p + 3);
    versionGiven = true;
  }
  // Rounds to the nearest hundredth, since a product can land just under the whole number: 4.35 *
  // 100 gives 434.999..., which plain truncation would turn into 434.
  if (versionGiven) r.requiredDos = clampToInt(std::floor(version * 100 + 0.5));
  if (const auto p = positionOf(line, "K"); p > 0) {
    // The three characters before the K are read, blanks skipped: "640K" gives 640 and ", 64K"
    // gives 64. So short a number cannot overflow int, and clampToInt is not needed.
    r.requiredMemoryKB = static_cast<int>(pc::roundHalfEven(numberAt(line, p - 3)));
  }
  auto adapter = AdapterClass::mda;
  // Later matches overwrite earlier ones, so the highest class named wins. "MCGA" contains "CGA",
  // so its test must come after the CGA test or it would end as a CGA.
  if (contains(line, "HGA") || contains(line, "HERC")) adapter = AdapterClass::hercules;
  if (contains(line, "CGA")) adapter = AdapterClass::cga;
  if (contains(line, "MCGA")) adapter = AdapterClass::mcga;
  if (contains(line, "EGA")) adapter = AdapterClass::ega;
  if (contains(line, "VGA")) adapter = AdapterClass::vga;
  r.requiredAdapterClass = adapter;
  r.requiredAdapterName = std::string(adapterClassName(adapter));
  r.needsCoprocessor = contains(line, "COPROC");
  r.needsMouse = contains(line, "MOUSE");
  r.needsPrinter = contains(line, "PRINT");
  return r;
}

int failureMask(const Requirements& r, const MachineProfile& m) {
  int mask = 0;
  if (r.requiredDos > m.dosVersion) mask |= failure::dos;
  // Allows a shortfall of 1 KB: with 512 KB present, a need of 513 passes (512 > 512 is false) and
  // 514 fails.
  if (r.requiredMemoryKB - 1 > m.memoryKB) mask |= failure::memory;
  // The EGA ranks above the MCGA, so the rank comparison alone would let it pass; the second
  // condition rejects that pair.
  if (r.requiredAdapterClass > m.adapterClass ||
      (r.requiredAdapterClass == AdapterClass::mcga && m.adapterClass == AdapterClass::ega))
    mask |= failure::adapter;
  if (r.needsCoprocessor && !m.hasCoprocessor) mask |= failure::coprocessor;
  if (r.needsMouse && !m.hasMouse) mask |= failure::mouse;
  if (r.needsPrinter && !m.hasPrinter) mask |= failure::printer;
  return mask;
}

namespace {

// Whether the Hercules graphics mode can be switched on, judged as at program start: BIOS
// mode 7, no EGA with a monochrome display, and bit 7 of port 3BAh toggling (the vertical
// retrace of a Hercules card; an MDA holds it still).
bool herculesPresent(pc::Pc& pc) {
  if (pc.videoModeQuery().mode != 7) return false;
  const auto ega = pc.egaInformation();
  // The answer counts only when all three registers are in range; otherwise the port test below
  // decides.
  const bool egaAnswer = ega.cl < 0x0C && ega.bh <= 1 && ega.bl <= 3;
  if (egaAnswer && ega.bh == 1) return false;
  const int first = pc.inp(0x3BA) & 0x80;
  int changes = 0;
  for (int i = 0; i < 32768 && changes < 10; ++i) {
    // Counts readings that differ from the first one, not transitions. Ten are needed, so a single
    // stray reading does not make a Hercules, and the loop ends as soon as they are reached.
    if ((pc.inp(0x3BA) & 0x80) != first) ++changes;
  }
  return changes >= 10;
}

}  // namespace

MachineProfile detectMachine(pc::Pc& pc) {
  MachineProfile m;
  const auto dos = pc.dosVersion();
  m.dosMajor = static_cast<std::uint8_t>(dos.major);
  m.dosMinor = static_cast<std::uint8_t>(dos.minor);
  m.dosVersion = m.dosMajor * 100 + m.dosMinor;

  const std::uint16_t equipment = pc.equipmentWord();
  // Bits 4 and 5 both set mean a monochrome display. This gives a first guess at the adapter,
  // which stands when the display combination code is absent or below 4.
  m.isColourDisplay = (equipment & 0x30) != 0x30;
  m.adapterClass = m.isColourDisplay ? AdapterClass::cga : AdapterClass::mda;
  const int code = pc.displayCombinationCode().value_or(0);
  if (code == 4) m.adapterClass = AdapterClass::ega;
  if (code == 5) m.adapterClass = AdapterClass::mda;
  // Codes 11 and 12 also pass this test, so the MCGA line has to follow it.
  if (code > 5) m.adapterClass = AdapterClass::vga;
  if (code == 11 || code == 12) m.adapterClass = AdapterClass::mcga;

  if (m.adapterClass == AdapterClass::mda && herculesPresent(pc)) {
    try {
      // A refused mode switch throws here and skips the next two lines, so the class changes only
      // after graphics mode has really come on.
      pc.video().setScreen(3);
      m.adapterClass = AdapterClass::hercules;
      pc.video().setScreen(0);
    } catch (const pc::DosError&) {
      // No Hercules graphics: the adapter stays an MDA.
    }
  }
  m.adapterName = std::string(adapterClassName(m.adapterClass));

  // Rounds to the nearest 64 KB, so a machine reporting 639 KB, a little being reserved, counts as
  // 640: 639 / 64 + 0.5 is 10.48, floored to 10.
  m.memoryKB = static_cast<int>(std::floor(pc.memorySizeKB() / 64.0 + 0.5)) * 64;
  m.hasCoprocessor = (equipment & 2) == 2;

  const pc::FarPointer vector = pc.interruptVector(0x33);
  if (vector.segment == 0) {
    m.hasMouse = false;
  } else if (static_cast<std::int16_t>(vector.segment) > 0 || m.dosMajor > 2) {
    // 0xCF is the IRET instruction: a handler that starts with it returns at once, so no mouse
    // driver is behind the vector. Segments from 8000h up are negative as int16 and get this far
    // only from DOS 3 on.
    m.hasMouse = pc.peek(vector.segment, vector.offset) != 0xCF;
  } else {
    m.hasMouse = false;
  }
  m.hasPrinter = (equipment & 0xC000) != 0;
  return m;
}

void showCapabilityTable(pc::Pc& pc, const MachineProfile& m, const Requirements& r, int mask) {
  auto& v = pc.video();
  const int bg = screenBackground(m);
  standardBeep(pc);
  v.color(15, bg);
  for (int row = 4; row <= 21; ++row) v.printAt(row, 1, std::string(79, ' '));
  v.color(12);
  v.printAt(7, 8, "This program requires more capability than exists in your computer.");
  v.printAt(8, 10, "Check the table below to determine what corrections are needed.");
  v.printAt(11, 42, "Current       Required");
  v.printAt(13, 15, "DOS Version       ");
  v.print(pc::formatUsing("############.#", m.dosVersion / 100.0));
  v.print(pc::formatUsing("############.#", r.requiredDos / 100.0));
  const auto yesNo = [](bool b) { return std::string(b ? "Yes" : "No"); };
  const auto row = [&](int at, std::string_view label, const std::string& current,
                       const std::string& required) {
    v.printAt(at, 15, label);
    v.printAt(at, 43, " " + current);
    v.printAt(at, 57, " " + required);
  };
  row(14, "Total Memory", std::to_string(m.memoryKB) + "K",
      std::to_string(r.requiredMemoryKB) + "K");
  row(15, "Graphics Adapter", m.adapterName, r.requiredAdapterName);
  row(16, "Math Coprocessor", yesNo(m.hasCoprocessor), yesNo(r.needsCoprocessor));
  row(17, "Mouse", yesNo(m.hasMouse), yesNo(r.needsMouse));
  row(18, "Printer", yesNo(m.hasPrinter), yesNo(r.needsPrinter));
  drawBox(v, 5, 3, 20, 78);
  // Bit k belongs to row 13 + k, so mask 5 marks rows 13 (DOS) and 15 (adapter). A new requirement
  // needs its bit, its row and this loop bound changed together.
  for (int k = 0; k < 6; ++k) {
    if (mask & (1 << k)) {
      v.color(31, bg);
      v.printAt(13 + k, 11, "-->");
    }
  }
  v.color(15, bg);
}

int checkRequirements(pc::Pc& pc, std::string_view requirementLine, const MachineProfile& m) {
  const Requirements r = parseRequirements(requirementLine);
  const int mask = failureMask(r, m);
  if (mask != 0) showCapabilityTable(pc, m, r, mask);
  return mask;
}

}  // namespace launcher
