// SPDX-License-Identifier: MIT
#pragma once
// The BIOS keyboard: the ring buffer of the BIOS data area (head word at 0040:001A, tail word
// at 0040:001C, sixteen words from 0040:001E, so at most 15 keys wait) and the flags byte at
// 0040:0017 (Num Lock = bit 5). The 256 bytes of the BIOS data area live here.
#include <array>
#include <cstdint>
#include <optional>

#include "platform/keys.h"

namespace pc {

class HostPort;

class Keyboard {
 public:
  Keyboard();
  static constexpr int capacity = 15;
  // The next key (nullopt when none).
  std::optional<KeyCode> pop();
  int waiting() const;
  void clear();
  // The flags byte and the data area.
  std::uint8_t flags() const { return area_[0x17]; }
  void setFlags(std::uint8_t f) { area_[0x17] = f; }
  bool numLock() const { return (area_[0x17] & 0x20) != 0; }
  std::uint8_t peek(int offset) const { return area_.at(offset & 0xFF); }
  void poke(int offset, std::uint8_t value);
  std::array<std::uint8_t, 256>& area() { return area_; }

 private:
  // The host side (platform/host_port.h): a key typed. Returns false (the key is lost) when
  // the ring is full.
  friend class HostPort;
  bool push(KeyCode k);
  // A keypad key, turned into digits or cursor keys by the Num Lock flag.
  bool pushKeypad(KeypadKey k);

  std::array<std::uint8_t, 256> area_{};
};

}  // namespace pc
