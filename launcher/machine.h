// SPDX-License-Identifier: MIT
#pragma once
// What the machine offers (MachineProfile, measured once at start-up) against what the
// package needs (Requirements, read from the menu file's requirement line on every check).
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {
class Pc;
}

namespace launcher {

// The rank of a display adapter; a machine satisfies a requirement of its own class or any
// lower one, except that an EGA does not satisfy an MCGA requirement.
enum class AdapterClass { mda = 0, hercules = 1, cga = 2, mcga = 3, ega = 4, vga = 5 };
std::string_view adapterClassName(AdapterClass c);  // "MDA", "Hercules", "CGA", ...

struct MachineProfile {
  std::uint8_t dosMajor = 6, dosMinor = 22;
  int dosVersion = 622;  // hundredths
  bool isColourDisplay = true;
  std::string adapterName = "VGA";
  AdapterClass adapterClass = AdapterClass::vga;
  int memoryKB = 640;  // a multiple of 64
  bool hasCoprocessor = true, hasMouse = true, hasPrinter = false;
};

// The colour number behind every launcher screen: blue on colour displays, black otherwise.
inline int screenBackground(const MachineProfile& m) { return m.isColourDisplay ? 1 : 0; }

struct Requirements {
  int requiredDos = 200;  // hundredths
  int requiredMemoryKB = 64;
  std::string requiredAdapterName = "MDA";
  AdapterClass requiredAdapterClass = AdapterClass::mda;
  bool needsCoprocessor = false, needsMouse = false, needsPrinter = false;
};

// failureMask bits, one per row of the capability table (row 13 + bit number).
namespace failure {
inline constexpr int dos = 1, memory = 2, adapter = 4, coprocessor = 8, mouse = 16, printer = 32;
}

// The number read from `line` at 1-based position q (below 1 counts as 1, past the end reads
// 0): blanks, tabs and line feeds skipped, then the longest prefix of an optional sign,
// digits and an optional point and fraction; 0 when there is none.
double numberAt(std::string_view line, long long q);

// The requirements of an (upper-cased) requirement line: "DOS" and "." give the version, "K"
// the memory, "HGA"/"HERC", "CGA", "MCGA", "EGA", "VGA" the adapter, "COPROC", "MOUSE" and
// "PRINT" the devices, each found as a substring anywhere.
Requirements parseRequirements(std::string_view requirementLine);

// The failureMask of a machine against requirements (0 = all met).
int failureMask(const Requirements& r, const MachineProfile& m);

// The profile of the machine, asked through DOS and BIOS: DOS version, equipment word,
// display combination code, the Hercules probe (which may switch modes briefly and leaves
// text mode), memory size, the mouse vector and the printer ports. Never fails.
MachineProfile detectMachine(pc::Pc& pc);

// The capability table over the start screen (rows 4 to 21), with one blinking arrow per
// failing row. Sounds the standard beep first.
void showCapabilityTable(pc::Pc& pc, const MachineProfile& m, const Requirements& r, int mask);

// checkRequirements: parses the line, and when anything is missing shows the capability table.
// Returns the failureMask.
int checkRequirements(pc::Pc& pc, std::string_view requirementLine, const MachineProfile& m);

}  // namespace launcher
