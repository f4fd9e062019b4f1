// SPDX-License-Identifier: MIT
#pragma once
// The machine profile: what the emulated PC is. Every BIOS and DOS answer the programs read
// (equipment word, display combination code, video modes offered, memory size, mouse vector,
// port 3BAh, printer status) is derived from it.
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

enum class Adapter { mda, hercules, cga, ega, mcga, vga };

struct Profile {
  Adapter adapter = Adapter::vga;
  bool colourDisplay = true;  // display=colour|mono
  int dosMajor = 6;
  int dosMinor = 22;
  int memoryKB = 640;
  bool coprocessor = true;
  bool mouse = true;
  // "" = no printer; "lpr" = the host's print command; anything else is a file that printed
  // characters are appended to.
  std::string printer;
  bool numLockAtStart = false;
};

// Parses the --machine value "K=V,K=V,...": adapter=mda|hercules|cga|ega|mcga|vga,
// display=colour|color|mono, dos=MAJOR.MINOR, memory=KB, coprocessor=yes|no, mouse=yes|no,
// printer=none|lpr|FILE, numlock=on|off. Blanks around keys and values are ignored. Keys not
// given keep the values of `base`.
// Throws std::invalid_argument with a one-line message naming the bad key or value.
Profile parseProfile(std::string_view text, Profile base = {});

std::string_view adapterName(Adapter a);  // "mda", "hercules", ...

}  // namespace pc
