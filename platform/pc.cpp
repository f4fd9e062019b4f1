// SPDX-License-Identifier: MIT
#include "platform/pc.h"

#include <algorithm>
#include <cmath>

namespace pc {

namespace {

// Where the interrupt vectors point: a mouse driver's handler, and the BIOS's dummy IRET.
// The driver sits low in conventional memory, where MOUSE.COM loads: its segment is positive
// as a signed number, so the DOS 2 rule of the detection (which skips high segments) finds it.
constexpr FarPointer kMouseHandler{0x0C80, 0x0010};
constexpr FarPointer kDummyHandler{0xF000, 0xFF53};
// Gives the address as segment times 16 plus offset, so 0C80:0010 becomes 0xC810 and F000:FF53
// becomes 0xFFF53. Nothing is masked here; both handlers lie below 0x100000, so peek() can compare
// them with its 20-bit addresses.
constexpr std::uint32_t linear(FarPointer p) { return (std::uint32_t{p.segment} << 4) + p.offset; }
constexpr std::uint8_t kIret = 0xCF;
constexpr std::uint8_t kMouseHandlerFirstByte = 0xEB;  // a JMP, as drivers begin

// A printer file named relative to the run's folder, like the DOS files.
std::string printerTarget(const PcOptions& o) {
  const std::string& t = o.profile.printer;
  // Both values pass through as they stand instead of becoming paths, so a file called lpr in the
  // run's folder has to be given as ./lpr.
  if (t.empty() || t == "lpr") return t;
  const std::filesystem::path p(t);
  return p.is_absolute() ? t : (o.currentDirectory / p).string();
}

}  // namespace

std::filesystem::path workingDirectory() noexcept {
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? std::filesystem::path() : here;
}

// The members after options_ are built from options_, not from the parameter, which has been moved
// from. The pacer keeps references to the devices and to this object, so they must be declared
// before pacer_ and never be replaced by other objects.
Pc::Pc(Host& host, PcOptions options)
    : host_(host),
      options_(std::move(options)),
      video_(options_.profile),
      printer_(printerTarget(options_)),
      dos_(options_.currentDirectory, options_.commandInterpreter),
      pacer_(*this, PacerDevices{video_, keyboard_, mouse_, speaker_, clock_}, host.realClock(),
             options_.passesPerSecond) {
  // A start time outside one day folds into the date.
  double start = options_.startSecondsOfDay;
  // Infinity would never leave the loop below and NaN would slip through both comparisons, so
  // either starts the clock at midnight.
  if (!std::isfinite(start)) start = 0;
  // 90000 seconds, for example, become 3600 seconds on the following date. A negative start is
  // only raised to midnight; the date does not go back.
  while (start >= kSecondsPerDay) {
    start -= kSecondsPerDay;
    options_.startDate = nextDay(options_.startDate);
  }
  if (start < 0) start = 0;
  options_.startSecondsOfDay = start;
  // Assigned in place: the pacer already holds a reference to this clock.
  clock_ = TimeOfDay(start);
  currentDate_ = options_.startDate;

  mouse_.setInstalled(options_.profile.mouse);
  keyboard_.setFlags(options_.profile.numLockAtStart ? 0x20 : 0x00);
  auto& area = keyboard_.area();
  const std::uint16_t equipment = equipmentWord();
  // The BIOS data area holds words low byte first. A memory size of 640 (0x0280) is stored as 0x80
  // at offset 0x13 and 0x02 at 0x14; the clamp keeps the value within 16 bits.
  area[0x10] = static_cast<std::uint8_t>(equipment & 0xFF);
  area[0x11] = static_cast<std::uint8_t>(equipment >> 8);
  const int memory = std::clamp(options_.profile.memoryKB, 0, 0xFFFF);
  area[0x13] = static_cast<std::uint8_t>(memory & 0xFF);
  area[0x14] = static_cast<std::uint8_t>(memory >> 8);
  // lastVideoMode_ starts at -1 to differ from the screen's mode, so this call sets the first
  // mouse range.
  syncMouseRange();
}

Pc::~Pc() = default;

// ---- DOS and BIOS answers ----------------------------------------------------------------

DosVersion Pc::dosVersion() const { return {options_.profile.dosMajor, options_.profile.dosMinor}; }

// With a coprocessor, a colour display and a printer the word is 0x0001 + 0x0002 + 0x0020 + 0x4000
// = 0x4023.
std::uint16_t Pc::equipmentWord() const {
  std::uint16_t w = 0x0001;  // a diskette drive
  if (options_.profile.coprocessor) w |= 0x0002;
  w |= options_.profile.colourDisplay ? 0x0020 : 0x0030;  // 80x25 colour / monochrome
  if (printer_.present()) w |= 0x4000;                    // one parallel port
  return w;
}

std::optional<int> Pc::displayCombinationCode() const {
  const bool colour = options_.profile.colourDisplay;
  switch (options_.profile.adapter) {
    case Adapter::vga:
      return colour ? 8 : 7;
    case Adapter::mcga:
      return colour ? 12 : 11;
    case Adapter::ega:
      // For EGA the lower code is the colour one, the other way round from VGA and MCGA.
      return colour ? 4 : 5;
    default:
      return std::nullopt;
  }
}

EgaInformation Pc::egaInformation() const {
  EgaInformation info;
  const Adapter a = options_.profile.adapter;
  // Any other adapter, MCGA included, keeps the defaults of EgaInformation, whose BL of 10h means
  // the call is not supported.
  if (a == Adapter::ega || a == Adapter::vga) {
    info.bh = options_.profile.colourDisplay ? 0 : 1;
    info.bl = 3;  // 256K
    info.cl = 9;
  }
  return info;
}

VideoModeQuery Pc::videoModeQuery() const { return {video_.biosMode(), video_.info().columns}; }

int Pc::memorySizeKB() const { return options_.profile.memoryKB; }

FarPointer Pc::interruptVector(int number) const {
  if (number == 0x33 && mouse_.installed()) return kMouseHandler;
  return kDummyHandler;
}

std::uint8_t Pc::biosDataByte(int offset) {
  switch (offset) {
    case 0x49:
      return static_cast<std::uint8_t>(videoModeQuery().mode);
    case 0x4A:
      return static_cast<std::uint8_t>(videoModeQuery().columns);
    case 0x4B:
      return 0;
    case 0x6C:
    case 0x6D:
    case 0x6E:
    case 0x6F:
      // Picks one byte of the count: offset 0x6E shifts by 16. Each such read calls ticks() and is
      // a poll point of its own, so bytes read one by one may come from different ticks.
      return static_cast<std::uint8_t>(ticks() >> (8 * (offset - 0x6C)));
    case 0x70:
      return 0;  // the midnight flag: the clock keeps the date itself
    default:
      return keyboard_.peek(offset);
  }
}

std::uint8_t Pc::peek(std::uint16_t segment, std::uint16_t offset) {
  // The address wraps at 1 MB as on an 8086: FFFF:0010 reads address 0. It also makes 0040:006C
  // and 0000:046C the same byte.
  const std::uint32_t address = ((std::uint32_t{segment} << 4) + offset) & 0xFFFFF;
  if (address < 0x400) {  // the interrupt vector table
    // A vector takes four bytes, offset first and then segment, each low byte first. Address 0xCE
    // is vector 0x33, byte 2: with a mouse installed that is the low byte of the segment 0x0C80,
    // so 0x80.
    const FarPointer v = interruptVector(static_cast<int>(address / 4));
    const std::uint16_t w = (address % 4) < 2 ? v.offset : v.segment;
    return static_cast<std::uint8_t>((address % 2) == 0 ? (w & 0xFF) : (w >> 8));
  }
  if (address < 0x500) return biosDataByte(static_cast<int>(address - 0x400));
  if (address == linear(kDummyHandler)) return kIret;
  if (address == linear(kMouseHandler) && mouse_.installed()) return kMouseHandlerFirstByte;
  return 0;
}

std::uint16_t Pc::peekWord(std::uint16_t segment, std::uint16_t offset) {
  const std::uint32_t address = ((std::uint32_t{segment} << 4) + offset) & 0xFFFFF;
  // Two separate byte reads could straddle a tick: going from 0x00FF to 0x0100 they might combine
  // into 0x01FF. Only words lying wholly inside the four bytes take this path; 0x46E gives the
  // high half of the count.
  if (address >= 0x46C && address + 1 <= 0x46F) {  // read the tick count once
    const std::uint32_t t = ticks();
    return static_cast<std::uint16_t>(t >> (8 * (address - 0x46C)));
  }
  // The cast wraps offset FFFF to 0000 within the same segment instead of running on into the next
  // 64K.
  return static_cast<std::uint16_t>(peek(segment, offset) |
                                    (peek(segment, static_cast<std::uint16_t>(offset + 1)) << 8));
}

void Pc::poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  const std::uint32_t address = ((std::uint32_t{segment} << 4) + offset) & 0xFFFFF;
  if (address < 0x400 || address >= 0x500) return;  // ROM and the rest: not writable here
  const int o = static_cast<int>(address - 0x400);
  if ((o >= 0x49 && o <= 0x4B) || (o >= 0x6C && o <= 0x70)) return;  // kept by video and clock
  keyboard_.poke(o, value);
}

std::uint8_t Pc::inp(std::uint16_t port) {
  const Adapter a = options_.profile.adapter;
  switch (port) {
    case 0x3BA:
      // The status port of a monochrome card; only the Hercules card toggles bit 7 (vertical
      // sync) as it is read in a loop.
      if (a == Adapter::hercules) return (herculesReads_++ & 1) ? 0x80 : 0x00;
      // A monochrome setup reads bit 7 as steadily clear, while a colour one reads FFh, the same
      // as a port nobody answers.
      if (a == Adapter::mda || !options_.profile.colourDisplay) return 0x00;
      return 0xFF;
    case 0x3C7:
    case 0x3C8:
    case 0x3C9:
      return video_.dacPortRead(port);
    default:
      return 0xFF;
  }
}

void Pc::out(std::uint16_t port, std::uint8_t value) { video_.dacPortWrite(port, value); }

// ---- poll points and idle ----------------------------------------------------------------

void Pc::updateMouseRange() {
  const ModeInfo& mi = video_.info();
  lastVideoMode_ = mi.mode;
  lastColumns_ = mi.columns;
  if (mi.text) {
    // Text modes share one range of 640 by 200 units whatever the column count; the cell width
    // makes the difference, 640 / 16 = 40 columns or 640 / 8 = 80.
    mouse_.setRange(639, 199);
    mouse_.setCell(mi.columns <= 40 ? 16 : 8, 8);
  } else {
    mouse_.setCell(1, 1);
    // Narrow graphics modes count two mouse units per pixel across: 320x200 gives 0 to 639 by 0 to
    // 199, while 640x350 keeps its own width.
    const int width = mi.width <= 320 ? mi.width * 2 : mi.width;
    mouse_.setRange(width - 1, mi.height - 1);
  }
}

double Pc::lookAtHost() {
  syncMouseRange();
  const double now = host_.pollNow(*this);
  syncMouseRange();
  return now;
}

// ---- clock ---------------------------------------------------------------------------------

double Pc::absoluteSeconds() { return clock_.startSecondsOfDay() + host_.now(); }

double Pc::secondsOfDay() {
  // Tells the pacer that this pass depends on a time finer than ticks, so it must not be treated
  // as quiet. Unlike ticks(), this is no poll point and delivers no input.
  pacer_.timeRead();
  return clock_.secondsOfDayAt(host_.now());
}

double Pc::hostNow() {
  pacer_.timeRead();
  return host_.now();
}

std::uint32_t Pc::ticks() {
  // Inside a pass at full speed: the time its command poll read (see Pacer).
  if (pacer_.takeSharedRead()) return clock_.ticksAt(pacer_.lastLook());
  const double now = poll();
  // Must come before afterPoll(): on a real clock the pacer wakes for the next tick only if the
  // clock was read within the last second.
  pacer_.clockRead(now);
  // Taken before afterPoll(), which may sleep, so the result belongs to the moment of the look; a
  // tick that passes during the sleep shows in the next call.
  const std::uint32_t t = clock_.ticksAt(now);
  pacer_.afterPoll(false);
  return t;
}

double Pc::timer() { return ticks() * kTickSeconds; }

double Pc::secondsUntilTimeTextChanges() {
  const double now = hostNow();
  const double sod = clock_.secondsOfDayAt(now);
  // timeText() reads the end of the tick: the second shown changes at the first tick whose
  // end reaches the next whole second.
  const double shown = std::floor((clock_.ticksAt(now) + 1.0) * kTickSeconds);
  // Finds the first tick whose end reaches the next second. With about 18.2 ticks a second and 0
  // shown, ceil(18.2) - 1 = 18: tick 17 ends near 0.989 s, tick 18 near 1.044 s. At 0.5 s the wait
  // is thus about 0.489 s, up to the start of tick 18.
  const double nextTick = std::ceil((shown + 1) / kTickSeconds) - 1;
  // The added microsecond puts the wake-up just past the tick's start, so rounding does not end
  // the wait a moment early with the old text still shown.
  return std::clamp(nextTick * kTickSeconds - sod + 1e-6, 0.0, 1.0);
}

Date Pc::date() {
  const auto day = static_cast<long long>(std::floor(absoluteSeconds() / kSecondsPerDay));
  // currentDate_ and dayIndex_ move together and only forwards. A start at 23:00 plus two hours of
  // host time is 90000 seconds, day 1, so the date advances once; several midnights between calls
  // are caught up one by one.
  while (dayIndex_ < day) {
    currentDate_ = nextDay(currentDate_);
    ++dayIndex_;
  }
  return currentDate_;
}

std::string Pc::dateText() { return pc::dateText(date()); }

std::string Pc::timeText() { return pc::timeText(ticks()); }

void Pc::sleepSeconds(double seconds) {
  poll();
  // Written as a negation so that NaN also counts as no wait. The call still counts as an idle
  // poll, so a loop of zero waits can be put to sleep.
  if (!(seconds > 0)) {
    pacer_.afterPoll(false);
    return;
  }
  // Host time runs on across midnight, so the wait needs no wrap of its own.
  pacer_.waitUntil(host_.now() + std::min(seconds, 7 * kSecondsPerDay));
}

bool Pc::sleepSecondsOrInput(double seconds) {
  if (!host_.realClock()) {
    sleepSeconds(seconds);
    return false;
  }
  const double now = poll();
  // Checked before the duration, so a waiting key returns true even for a wait of zero. The key
  // stays in the buffer for the program to read.
  if (keyboard_.waiting() > 0) {
    pacer_.busy();
    return true;
  }
  if (!(seconds > 0)) {
    pacer_.afterPoll(false);
    return false;
  }
  return pacer_.waitUntil(now + std::min(seconds, 7 * kSecondsPerDay), true);
}

void Pc::waitTicks(std::uint32_t count) {
  syncMouseRange();
  pacer_.waitTicks(count);
}

// ---- keyboard ------------------------------------------------------------------------------

std::string Pc::inkey() {
  poll();
  // Popped after the poll, so a key delivered by this very look is returned at once. One that
  // arrives while afterPoll() sleeps is left for the next call.
  const auto k = keyboard_.pop();
  pacer_.afterPoll(k.has_value());
  return k ? keyText(*k) : std::string();
}

int Pc::keysWaiting() {
  poll();
  const int n = keyboard_.waiting();
  pacer_.afterPoll(false);
  return n;
}

// ---- mouse ---------------------------------------------------------------------------------

int Pc::mouseReset(int* buttons) {
  syncMouseRange();
  return mouse_.reset(buttons);
}

void Pc::mouseShow() { mouse_.show(); }
void Pc::mouseHide() { mouse_.hide(); }

MouseState Pc::mousePosition() {
  poll();
  const MouseState s = mouse_.position();
  // A position is there at every call, so reading it is not a find in itself; the pacer notices
  // real mouse news by its event count.
  pacer_.afterPoll(false);
  return s;
}

void Pc::mouseSetPosition(int x, int y) {
  syncMouseRange();
  mouse_.setPosition(x, y);
}

MousePresses Pc::mousePresses(int button) {
  poll();
  const MousePresses p = mouse_.presses(button);
  pacer_.afterPoll(p.count > 0);
  return p;
}

MouseMotion Pc::mouseMotion() {
  poll();
  const MouseMotion m = mouse_.motion();
  pacer_.afterPoll(m.dx != 0 || m.dy != 0);
  return m;
}

// ---- speaker -------------------------------------------------------------------------------

void Pc::sound(double frequencyHz, double ticks) {
  // NaN fails every comparison, so the negated ranges reject it along with values outside them;
  // both limits themselves are allowed.
  if (!(frequencyHz >= 0 && frequencyHz <= 32767) || !(ticks >= 0 && ticks <= 65535))
    throw DosError(err::illegalFunctionCall, "Illegal function call: SOUND " +
                                                 std::to_string(frequencyHz) + ", " +
                                                 std::to_string(ticks));
  // A full queue makes SOUND wait for room, as the music buffer does.
  while (speaker_.length(host_.now()) >= Speaker::capacity) {
    const double now = poll();
    // The look may have taken time, so the queue is measured again at its result before any sleep.
    if (speaker_.length(now) < Speaker::capacity) break;
    pacer_.waitForNoteEnd(now);
  }
  // Reads the host time afresh, since the wait for room may have moved it on.
  const Note note = speaker_.queue(host_.now(), frequencyHz, ticks);
  // A note without length is queued but not announced to the host.
  if (note.durationSeconds() > 0) host_.noteQueued(note);
}

// SOUND takes its length in ticks: a quarter second is about 4.55 of them.
void Pc::beep() { sound(800, 0.25 / kTickSeconds); }

void Pc::errorBeep() {
  sound(1000, 0.3);
  sound(750, 0.3);
}

int Pc::soundQueueLength() {
  const int n = speaker_.length(poll());
  pacer_.afterPoll(false);
  return n;
}

void Pc::silence() {
  // One reading serves both calls, so the queue and the host's sound stop at the same instant.
  const double now = host_.now();
  speaker_.silence(now);
  host_.speakerSilenced(now);
}

// ---- DOS -----------------------------------------------------------------------------------

int Pc::runCommand(const std::string& command) {
  host_.suspend();
  int status = 0;
  try {
    status = dos_.runCommand(command);
  } catch (...) {
    // The host must be resumed on the failing path too, or its screen would stay suspended while
    // the error travels up.
    host_.resume();
    throw;
  }
  host_.resume();
  return status;
}

// Destructors run on the way up. A program's catch (...) that does not rethrow would swallow the
// exit.
void Pc::exit(int code) { throw Halt{code}; }

}  // namespace pc
