#include "platform/pc.h"

#include <algorithm>
#include <cmath>

namespace pc {

namespace {

constexpr int kIdleThreshold = 4;  // polls with nothing new before the host may sleep
// How far ahead a sleep on the real clock may be asked for when nothing is due: the hosts
// wake at input and at their own deadlines, and come back within a second anyway.
constexpr double kLongSleep = 1.0;
constexpr double kSecondsPerDay = 86400;
// The last instant before midnight: nextafter(86400, 0) (the spacing of doubles there is 2^-36).
constexpr double kLastInstantOfDay = kSecondsPerDay - 0x1p-36;
// Where the interrupt vectors point: a mouse driver's handler, and the BIOS's dummy IRET.
// The driver sits low in conventional memory, where MOUSE.COM loads: its segment is positive
// as a signed number, so the DOS 2 rule of the detection (which skips high segments) finds it.
constexpr FarPointer kMouseHandler{0x0C80, 0x0010};
constexpr FarPointer kDummyHandler{0xF000, 0xFF53};
constexpr std::uint32_t linear(FarPointer p) { return (std::uint32_t{p.segment} << 4) + p.offset; }
constexpr std::uint8_t kIret = 0xCF;
constexpr std::uint8_t kMouseHandlerFirstByte = 0xEB;  // a JMP, as drivers begin

// A printer file named relative to the run's folder, like the DOS files.
std::string printerTarget(const PcOptions& o) {
  const std::string& t = o.profile.printer;
  if (t.empty() || t == "lpr") return t;
  const std::filesystem::path p(t);
  return p.is_absolute() ? t : (o.currentDirectory / p).string();
}

bool hasDac(Adapter a) { return a == Adapter::vga || a == Adapter::mcga; }

}  // namespace

std::filesystem::path workingDirectory() noexcept {
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  return ec ? std::filesystem::path() : here;
}

Pc::Pc(Host& host, PcOptions options)
    : host_(host),
      options_(std::move(options)),
      video_(options_.profile),
      printer_(printerTarget(options_)),
      dos_(options_.currentDirectory, options_.commandInterpreter),
      realClock_(host.realClock()) {
  // A start time outside one day folds into the date.
  double start = options_.startSecondsOfDay;
  if (!std::isfinite(start)) start = 0;
  while (start >= kSecondsPerDay) {
    start -= kSecondsPerDay;
    options_.startDate = nextDay(options_.startDate);
  }
  if (start < 0) start = 0;
  options_.startSecondsOfDay = start;
  currentDate_ = options_.startDate;
  if (options_.passesPerSecond < 0 || !std::isfinite(options_.passesPerSecond))
    options_.passesPerSecond = 0;

  mouse_.setInstalled(options_.profile.mouse);
  keyboard_.setFlags(options_.profile.numLockAtStart ? 0x20 : 0x00);
  auto& area = keyboard_.area();
  const std::uint16_t equipment = equipmentWord();
  area[0x10] = static_cast<std::uint8_t>(equipment & 0xFF);
  area[0x11] = static_cast<std::uint8_t>(equipment >> 8);
  const int memory = std::clamp(options_.profile.memoryKB, 0, 0xFFFF);
  area[0x13] = static_cast<std::uint8_t>(memory & 0xFF);
  area[0x14] = static_cast<std::uint8_t>(memory >> 8);
  syncMouseRange();
  lastDrawCount_ = video_.drawCount();
}

Pc::~Pc() = default;

// ---- DOS and BIOS answers ----------------------------------------------------------------

DosVersion Pc::dosVersion() const { return {options_.profile.dosMajor, options_.profile.dosMinor}; }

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
      return colour ? 4 : 5;
    default:
      return std::nullopt;
  }
}

EgaInformation Pc::egaInformation() const {
  EgaInformation info;
  const Adapter a = options_.profile.adapter;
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
      return static_cast<std::uint8_t>(ticks() >> (8 * (offset - 0x6C)));
    case 0x70:
      return 0;  // the midnight flag: the clock keeps the date itself
    default:
      return keyboard_.peek(offset);
  }
}

std::uint8_t Pc::peek(std::uint16_t segment, std::uint16_t offset) {
  const std::uint32_t address = ((std::uint32_t{segment} << 4) + offset) & 0xFFFFF;
  if (address < 0x400) {  // the interrupt vector table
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
  if (address >= 0x46C && address + 1 <= 0x46F) {  // read the tick count once
    const std::uint32_t t = ticks();
    return static_cast<std::uint16_t>(t >> (8 * (address - 0x46C)));
  }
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
      if (a == Adapter::mda || !options_.profile.colourDisplay) return 0x00;
      return 0xFF;
    case 0x3C7:
      if (!hasDac(a)) return 0xFF;
      return dacReading_ ? 0x03 : 0x00;
    case 0x3C8:
      if (!hasDac(a)) return 0xFF;
      return static_cast<std::uint8_t>(dacWriteIndex_);
    case 0x3C9: {
      if (!hasDac(a)) return 0xFF;
      const auto entry = video_.dacEntry(dacReadIndex_);
      const std::uint8_t v = entry[static_cast<std::size_t>(dacReadPhase_)];
      if (++dacReadPhase_ == 3) {
        dacReadPhase_ = 0;
        dacReadIndex_ = (dacReadIndex_ + 1) & 0xFF;
      }
      return v;
    }
    default:
      return 0xFF;
  }
}

void Pc::out(std::uint16_t port, std::uint8_t value) {
  if (!hasDac(options_.profile.adapter)) return;
  switch (port) {
    case 0x3C7:
      dacReadIndex_ = value;
      dacReadPhase_ = 0;
      dacReading_ = true;
      break;
    case 0x3C8:
      dacWriteIndex_ = value;
      dacWritePhase_ = 0;
      dacReading_ = false;
      break;
    case 0x3C9:
      dacLatch_[dacWritePhase_] = value & 0x3F;
      if (++dacWritePhase_ == 3) {
        dacWritePhase_ = 0;
        video_.setDacEntry(dacWriteIndex_, dacLatch_[0], dacLatch_[1], dacLatch_[2]);
        dacWriteIndex_ = (dacWriteIndex_ + 1) & 0xFF;
      }
      break;
    default:
      break;
  }
}

// ---- poll points and idle ----------------------------------------------------------------

void Pc::updateMouseRange() {
  const ModeInfo& mi = video_.info();
  lastVideoMode_ = mi.mode;
  lastColumns_ = mi.columns;
  if (mi.text) {
    mouse_.setRange(639, 199);
    mouse_.setCell(mi.columns <= 40 ? 16 : 8, 8);
  } else {
    mouse_.setCell(1, 1);
    const int width = mi.width <= 320 ? mi.width * 2 : mi.width;
    mouse_.setRange(width - 1, mi.height - 1);
  }
}

double Pc::poll() {
  syncMouseRange();
  if (fastPass_ && now_ < workUntil_ && waitUntil_ < 0) {
    // Inside passes at full speed on the real clock the host is asked only every
    // kLookEvery-th poll: the others take the time of the last look (a few microseconds
    // old) and see its input, which waits at the host until the next look.
    if (looksSkipped_ < kLookEvery - 1) {
      ++looksSkipped_;
      sharedReads_ = kSharedReads;
      return now_;
    }
  }
  looksSkipped_ = 0;
  now_ = host_.pollNow(*this);
  syncMouseRange();
  sharedReads_ = fastPass_ && now_ < workUntil_ ? kSharedReads : 0;
  return now_;
}

Pc::Stamp Pc::stampAt(double now) {
  return Stamp{ticksAt(now), keyboard_.peek(0x1A), keyboard_.peek(0x1C), mouse_.eventCount(),
               speaker_.length(now)};
}

void Pc::afterPoll(bool foundSomething) {
  // A note that ended is news too: a program pacing itself by the speaker queue goes on at
  // once with its next note.
  const double now = now_;
  if (realClock_ && now < workUntil_) {
    // Work on the real clock: nothing here counts as waiting, whatever came, so the stamp
    // is not taken; the first poll after the work counts as news.
    idlePolls_ = 0;
    lastStampKept_ = false;
    return;
  }
  const Stamp s = stampAt(now);
  const std::uint64_t drawn = video_.drawCount();
  const bool news =
      foundSomething || !lastStampKept_ || !(s == lastStamp_) || drawn != lastDrawCount_;
  lastStamp_ = s;
  lastStampKept_ = true;
  lastDrawCount_ = drawn;
  if (news || now < workUntil_) {
    idlePolls_ = 0;
    return;
  }
  if (++idlePolls_ > kIdleThreshold) {
    idlePolls_ = 0;
    sleepHost(nextWake(now), neededWake(now));
  }
}

double Pc::nextTick(double now) const {
  const double abs = options_.startSecondsOfDay + now;
  const double day = std::floor(abs / kSecondsPerDay);
  const std::uint32_t t = ticksOf(abs - day * kSecondsPerDay);
  double nextTickOfDay = (t + 1) * kTickSeconds;
  if (t + 1 >= kTicksPerDay) nextTickOfDay = kSecondsPerDay;
  // A hair past the boundary, so the tick count has surely moved when the host returns.
  return day * kSecondsPerDay + nextTickOfDay - options_.startSecondsOfDay + 1e-9;
}

double Pc::nextWake(double now) {
  double wake = nextTick(now);
  const double noteEnd = speaker_.nextEnd(now);
  if (noteEnd > now) wake = std::min(wake, noteEnd);
  if (waitUntil_ > now) wake = std::min(wake, waitUntil_);
  // A paced demonstration may go on at its next pass slot.
  if (const double slot = nextPassSlot(); slot > now) wake = std::min(wake, slot);
  return std::max(wake, now);
}

double Pc::neededWake(double now) {
  double wake = now + kLongSleep;
  if (watchingClock(now)) wake = std::min(wake, nextTick(now));
  const double noteEnd = speaker_.nextEnd(now);
  if (noteEnd > now) wake = std::min(wake, noteEnd);
  if (waitUntil_ > now) wake = std::min(wake, waitUntil_);
  if (const double slot = nextPassSlot(); slot > now) wake = std::min(wake, slot);
  return std::max(wake, now);
}

bool Pc::waitUntilHost(double target, bool inputEnds) {
  const double saved = waitUntil_;
  waitUntil_ = target;
  const std::uint64_t presses = mouse_.pressEvents();
  bool ended = false;
  try {
    // Inside the wait the program looks at nothing: on the real clock only its end (and
    // input, which wakes the host by itself) needs a wake-up.
    double now = host_.now();
    while (now < target) {
      now = poll();
      if (now >= target) break;
      if (inputEnds && inputSince(presses)) {
        ended = true;
        break;
      }
      sleepHost(nextWake(now), target);
      now = host_.now();
    }
    now_ = now;
  } catch (...) {
    waitUntil_ = saved;
    throw;
  }
  waitUntil_ = saved;
  idlePolls_ = 0;
  return ended;
}

// ---- clock ---------------------------------------------------------------------------------

double Pc::absoluteSeconds() { return options_.startSecondsOfDay + host_.now(); }

double Pc::secondsOfDay() {
  passReadTime_ = true;
  return secondsOfDayAt(host_.now());
}

double Pc::hostNow() {
  passReadTime_ = true;
  return host_.now();
}

double Pc::secondsOfDayAt(double hostSeconds) {
  const double abs = options_.startSecondsOfDay + hostSeconds;
  // The clock is read at every poll point: the day is taken from the range it was last found
  // in, which lies a whole second inside that day (floor(abs / day) cannot differ there).
  if (!(abs >= dayLow_ && abs <= dayHigh_)) {
    dayStart_ = std::floor(abs / kSecondsPerDay) * kSecondsPerDay;
    dayLow_ = dayStart_ + 1;
    dayHigh_ = dayStart_ + kSecondsPerDay - 1;
  }
  return std::clamp(abs - dayStart_, 0.0, kLastInstantOfDay);
}

std::uint32_t Pc::currentTicks() { return ticksAt(host_.now()); }

std::uint32_t Pc::ticksAt(double hostSeconds) {
  const double sod = secondsOfDayAt(hostSeconds);
  // Likewise the tick: within a microsecond of its edges the division decides; inside, the
  // quotient is far from a whole number and the tick is the one last computed.
  if (sod >= tickLow_ && sod <= tickHigh_) return tick_;
  // A new tick: the estimate by multiplication holds when the time lies well inside it.
  const auto estimate = static_cast<std::uint32_t>(sod * (1 / kTickSeconds));
  const double low = estimate * kTickSeconds + 1e-6, high = (estimate + 1) * kTickSeconds - 1e-6;
  if (sod >= low && sod <= high && estimate < kTicksPerDay) {
    tick_ = estimate;
  } else {
    tick_ = ticksOf(sod);
  }
  tickLow_ = tick_ * kTickSeconds + 1e-6;
  tickHigh_ = (tick_ + 1) * kTickSeconds - 1e-6;
  return tick_;
}

std::uint32_t Pc::ticks() {
  if (sharedReads_ > 0) {
    // Inside a pass at full speed: the time its command poll read (see paceFrame).
    --sharedReads_;
    lastClockRead_ = now_;
    return ticksAt(now_);
  }
  const double now = poll();
  lastClockRead_ = now;
  const std::uint32_t t = ticksAt(now);
  afterPoll(false);
  return t;
}

double Pc::timer() { return ticks() * kTickSeconds; }

Date Pc::date() {
  const auto day = static_cast<long long>(std::floor(absoluteSeconds() / kSecondsPerDay));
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
  if (!(seconds > 0)) {
    afterPoll(false);
    return;
  }
  // Host time runs on across midnight, so the wait needs no wrap of its own.
  waitUntilHost(host_.now() + std::min(seconds, 7 * kSecondsPerDay));
}

bool Pc::sleepSecondsOrInput(double seconds) {
  if (!realClock_) {
    sleepSeconds(seconds);
    return false;
  }
  const double now = poll();
  if (keyboard_.waiting() > 0) {
    idlePolls_ = 0;
    return true;
  }
  if (!(seconds > 0)) {
    afterPoll(false);
    return false;
  }
  return waitUntilHost(now + std::min(seconds, 7 * kSecondsPerDay), true);
}

void Pc::waitTicks(std::uint32_t count) {
  std::uint32_t last = currentTicks();
  std::uint32_t seen = 0;
  while (seen < count) {
    const double now = poll();
    lastClockRead_ = now;
    const std::uint32_t t = ticksAt(now);
    if (t != last) {
      seen += (t + kTicksPerDay - last) % kTicksPerDay;
      last = t;
      continue;
    }
    sleepHost(nextWake(now), nextTick(now));
  }
  idlePolls_ = 0;
}

// ---- keyboard ------------------------------------------------------------------------------

std::string Pc::inkey() {
  poll();
  const auto k = keyboard_.pop();
  afterPoll(k.has_value());
  return k ? keyText(*k) : std::string();
}

int Pc::keysWaiting() {
  poll();
  const int n = keyboard_.waiting();
  afterPoll(false);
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
  afterPoll(false);
  return s;
}

void Pc::mouseSetPosition(int x, int y) {
  syncMouseRange();
  mouse_.setPosition(x, y);
}

MousePresses Pc::mousePresses(int button) {
  poll();
  const MousePresses p = mouse_.presses(button);
  afterPoll(p.count > 0);
  return p;
}

MouseMotion Pc::mouseMotion() {
  poll();
  const MouseMotion m = mouse_.motion();
  afterPoll(m.dx != 0 || m.dy != 0);
  return m;
}

// ---- speaker -------------------------------------------------------------------------------

void Pc::sound(double frequencyHz, double ticks) {
  if (!(frequencyHz >= 0 && frequencyHz <= 32767) || !(ticks >= 0 && ticks <= 65535))
    throw DosError(err::illegalFunctionCall, "Illegal function call: SOUND " +
                                                 std::to_string(frequencyHz) + ", " +
                                                 std::to_string(ticks));
  // A full queue makes SOUND wait for room, as the music buffer does.
  while (speaker_.length(host_.now()) >= Speaker::capacity) {
    const double now = poll();
    if (speaker_.length(now) < Speaker::capacity) break;
    const double noteEnd = speaker_.nextEnd(now);
    sleepHost(nextWake(now), noteEnd > now ? noteEnd : nextWake(now));
  }
  const Note note = speaker_.queue(host_.now(), frequencyHz, ticks);
  if (note.durationSeconds() > 0) host_.noteQueued(note);
}

void Pc::beep() { sound(800, 0.25 / kTickSeconds); }

int Pc::soundQueueLength() {
  const int n = speaker_.length(poll());
  afterPoll(false);
  return n;
}

void Pc::silence() {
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
    host_.resume();
    throw;
  }
  host_.resume();
  return status;
}

void Pc::exit(int code) { throw Halt{code}; }

// ---- pacing --------------------------------------------------------------------------------

double Pc::nextPassSlot() const {
  const double rate = options_.passesPerSecond;
  if (!paced_ || rate <= 0) return -1;
  const double slot = 1.0 / rate;
  return (std::floor(lastPassSeconds_ / slot + 1e-9) + 1) * slot;
}

void Pc::paceFrame(bool stepped, bool quietUntilTick) { (void)pace(stepped, quietUntilTick); }

bool Pc::pace(bool stepped, bool quietUntilTick) {
  const double rate = options_.passesPerSecond;
  // At full speed on the real clock a stepping pass whose command poll asked the host already
  // takes its time from that poll: one clock reading (and one look at the host) a pass. The
  // next pass's command poll comes at once and shows what this one drew.
  const bool fast = realClock_ && rate <= 0 && stepped;
  if (fast && sharedReads_ > 0) {
    sharedReads_ = 0;
    workUntil_ = now_ + kTickSeconds;
    idlePolls_ = 0;
    return false;
  }
  fastPass_ = fast;
  const double now = poll();
  workUntil_ = stepped ? now + kTickSeconds : -1;
  if (rate <= 0) {
    afterPoll(false);
    sharedReads_ = 0;
    return false;
  }
  bool quiet = false;
  if (paced_) {
    // A late pass goes at once and the slots start again from it, so no backlog builds up.
    const double target = nextPassSlot();
    quiet = realClock_ && !stepped && !passReadTime_ && video_.drawCount() == passDraws_ &&
            stampAt(now) == passStamp_;
    // Told that the next pass would be quiet until the next tick: unless the tick moved since
    // the program last read it (then the next pass may have work), waited for as that pass
    // would wait, news counted from now.
    if (!quiet && realClock_ && stepped && quietUntilTick &&
        ticksAt(now) == ticksAt(lastClockRead_)) {
      passStamp_ = stampAt(now);
      passDraws_ = video_.drawCount();
      quiet = true;
    }
    if (quiet)
      sleepUntilNews(target);
    else if (now < target)
      waitUntilHost(target);
  }
  startNextPass();
  return quiet;
}

void Pc::startNextPass() {
  paced_ = true;
  lastPassSeconds_ = now_;  // the time after the wait
  idlePolls_ = 0;
  if (realClock_) {
    passStamp_ = stampAt(lastPassSeconds_);
    passDraws_ = video_.drawCount();
    passReadTime_ = false;
  }
}

int Pc::paceOverSilentPasses() {
  const double rate = options_.passesPerSecond;
  if (!realClock_ || rate <= 0 || !paced_) return -1;
  const double period = 1 / rate;
  const double before = lastPassSeconds_;
  if (!pace(true, true)) return 0;  // paced as a stepping pass: no slot went by unseen
  // The slots after this pass's up to the one the wait ended in; that one is the next pass's.
  const double slotsGone =
      std::floor(lastPassSeconds_ / period + 1e-9) - std::floor(before / period + 1e-9) - 1;
  const double most = std::ceil(kTickSeconds * rate) + 1;  // a host that stalled: no backlog
  return static_cast<int>(std::clamp(slotsGone, 0.0, most));
}

bool Pc::takeUnseenPass() {
  if (!(fastPass_ && now_ < workUntil_ && waitUntil_ < 0 && looksSkipped_ < kLookEvery - 1))
    return false;
  // The skipped look of the command poll (see poll) and the pacing of a pass whose poll
  // asked the host already (see paceFrame): the batch's clock reads share the last look.
  ++looksSkipped_;
  sharedReads_ = kSharedReads;
  idlePolls_ = 0;
  return true;
}

void Pc::sleepUntilNews(double slot) {
  const Stamp quiet = passStamp_;
  const std::uint64_t drawn = passDraws_;
  const double period = 1.0 / options_.passesPerSecond;
  for (;;) {
    const double now = poll();
    const Stamp s = stampAt(now);
    if (!s.sameInput(quiet)) return;  // input is answered at once
    if (!(s == quiet) || video_.drawCount() != drawn) {
      if (now < slot) waitUntilHost(slot);
      return;
    }
    double wake = now + kLongSleep;
    // The next tick, when the loop reads the clock, at the first slot at or after it.
    if (watchingClock(now)) {
      const double tick = nextTick(now);
      double at = std::ceil(tick / period - 1e-9) * period;
      if (at < tick) at += period;
      wake = std::min(wake, std::max(at, slot));
    }
    const double noteEnd = speaker_.nextEnd(now);
    if (noteEnd > now) wake = std::min(wake, std::max(noteEnd, slot));
    host_.idle(*this, std::max(wake, now));
  }
}

}  // namespace pc
