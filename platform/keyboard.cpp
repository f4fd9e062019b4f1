// SPDX-License-Identifier: MIT
#include "platform/keyboard.h"

namespace pc {

namespace {
// Offsets in the BIOS data area.
constexpr int kHead = 0x1A, kTail = 0x1C, kBufferStart = 0x1E, kBufferEnd = 0x3E;
constexpr int kBufferStartPointer = 0x80, kBufferEndPointer = 0x82;
}  // namespace

Keyboard::Keyboard() {
  // Only the low byte is written: the offsets are below 256, and area_ starts out all zero.
  area_[kBufferStartPointer] = kBufferStart;
  area_[kBufferEndPointer] = kBufferEnd;
  clear();
}

namespace {
int word(const std::array<std::uint8_t, 256>& a, int offset) {
  // Words are stored low byte first, as on the PC.
  return a[static_cast<std::size_t>(offset)] | (a[static_cast<std::size_t>(offset + 1)] << 8);
}
void setWord(std::array<std::uint8_t, 256>& a, int offset, int value) {
  a[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(value & 0xFF);
  a[static_cast<std::size_t>(offset + 1)] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
bool validPointer(int p) {
  // Accepts the even offsets from 0x1E to 0x3C, where a whole word still fits in the ring.
  return p >= kBufferStart && p < kBufferEnd && (p - kBufferStart) % 2 == 0;
}
int advance(int p) { return p + 2 >= kBufferEnd ? kBufferStart : p + 2; }
}  // namespace

void Keyboard::clear() {
  setWord(area_, kHead, kBufferStart);
  setWord(area_, kTail, kBufferStart);
}

bool Keyboard::push(KeyCode k) {
  int tail = word(area_, kTail);
  // A program that wrote nonsense into the pointers gets an empty ring rather than keys
  // stored outside the buffer.
  if (!validPointer(tail) || !validPointer(word(area_, kHead))) {
    clear();
    tail = kBufferStart;
  }
  const int next = advance(tail);
  // One of the sixteen words stays free, because equal pointers already mean an empty ring.
  if (next == word(area_, kHead)) return false;  // full: the key is lost, as on the PC
  // The scan code goes into the high byte and the character into the low one, which is how pop
  // takes them apart.
  setWord(area_, tail, k.scan << 8 | k.ascii);
  setWord(area_, kTail, next);
  return true;
}

bool Keyboard::pushKeypad(KeypadKey k) { return push(keypadKey(k, numLock())); }

std::optional<KeyCode> Keyboard::pop() {
  const int head = word(area_, kHead);
  const int tail = word(area_, kTail);
  if (!validPointer(head) || !validPointer(tail)) {
    clear();
    return std::nullopt;
  }
  if (head == tail) return std::nullopt;
  const int entry = word(area_, head);
  setWord(area_, kHead, advance(head));
  return KeyCode{static_cast<std::uint8_t>(entry & 0xFF), static_cast<std::uint8_t>(entry >> 8)};
}

int Keyboard::waiting() const {
  const int head = word(area_, kHead);
  const int tail = word(area_, kTail);
  if (!validPointer(head) || !validPointer(tail)) return 0;
  // Adding 32 allows for a tail that has wrapped round. With head 0x3A and tail 0x20, (-26 + 32) %
  // 32 = 6 bytes, so three keys wait.
  return ((tail - head + 32) % 32) / 2;
}

void Keyboard::poke(int offset, std::uint8_t value) {
  // Offsets wrap at 256, so a poke cannot land outside the area.
  area_[static_cast<std::size_t>(offset & 0xFF)] = value;
}

}  // namespace pc
