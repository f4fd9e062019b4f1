#pragma once
// The emulated PC of one program run: the platform interface of all four programs. A program
// receives a Pc& and calls it as a DOS program calls DOS, the BIOS, the mouse driver, the
// screen and the speaker. Nothing here is global: many Pc objects can live in one process.
//
// Poll points (inkey, keysWaiting, ticks/timer/timeText and the tick count at 0040:006C, the
// mouse functions 3, 5 and 11, soundQueueLength, paceFrame) let the host deliver input and
// present the screen. When a program only polls without
// finding anything new, without drawing and outside a stepping demonstration pass, Pc blocks at the
// next poll through Host::idle until the next clock tick, input event, note end, pass slot of a
// paced loop or 1 ms, so a waiting program sleeps. A note ending counts as something new. On a
// host whose clock is the real one (Host::realClock) the sleep lasts until what the program
// looks at can change: the next tick only while it reads the clock, the end of a wait, a note
// end, a pass slot, input (the host wakes at input itself).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "platform/clock.h"
#include "platform/data_export.h"
#include "platform/dos.h"
#include "platform/errors.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/printer.h"
#include "platform/profile.h"
#include "platform/speaker.h"
#include "platform/video.h"

namespace pc {

// The process's current directory, empty when it cannot be read (removed, no permission): the
// DOS calls then fail on their files as on a missing directory. Not throwing also keeps the
// exception path out of every PcOptions{} (GCC 12 at -O3 warned, falsely, on that path that a
// string member may be destroyed uninitialised).
std::filesystem::path workingDirectory() noexcept;

struct PcOptions {
  Profile profile;
  std::string commandTail;              // the DOS command tail (arguments joined by blanks)
  double startSecondsOfDay = 9 * 3600;  // the clock at start
  Date startDate{};
  // Demonstration pacing: passes of a demonstration loop per second (paceFrame); 0 = no limit.
  double passesPerSecond = 60;
  std::filesystem::path currentDirectory = workingDirectory();
  std::string commandInterpreter = "/bin/sh";
  // Where the program's numbers go (--export); null: nowhere. Not owned; outlives the Pc.
  DataExport* dataExport = nullptr;
};

struct DosVersion {
  int major = 6, minor = 22;
};
struct FarPointer {
  std::uint16_t segment = 0, offset = 0;
};
// Interrupt 10h, AH = 12h, BL = 10h. An adapter without EGA BIOS leaves BL at 10h.
struct EgaInformation {
  std::uint8_t bh = 0;     // 0 colour, 1 monochrome
  std::uint8_t bl = 0x10;  // memory: 0..3 (64K..256K); 10h = call not supported
  std::uint8_t cl = 0;     // switch settings
};
struct VideoModeQuery {
  int mode = 3;
  int columns = 80;
};

class Pc {
 public:
  Pc(Host& host, PcOptions options);
  ~Pc();
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  const Profile& profile() const { return options_.profile; }
  const std::string& commandTail() const { return options_.commandTail; }

  Video& video() { return video_; }
  const Video& video() const { return video_; }
  Keyboard& keyboard() { return keyboard_; }
  Mouse& mouse() { return mouse_; }
  Speaker& speaker() { return speaker_; }
  Printer& printer() { return printer_; }
  Dos& dos() { return dos_; }

  // ---- DOS and BIOS answers, derived from the profile -------------------------------------
  DosVersion dosVersion() const;        // int 21h, function 30h
  std::uint16_t equipmentWord() const;  // int 11h: display bits 4-5 (11 = mono 80x25,
                                        // 10 = colour 80x25), coprocessor bit 1, printers
                                        // bits 14-15, bit 0 (diskette) set
  // int 10h, AX = 1A00h: the display combination code (VGA 8 colour / 7 mono, MCGA 12 / 11,
  // EGA 4 / 5), nullopt when the BIOS does not support the call.
  std::optional<int> displayCombinationCode() const;
  EgaInformation egaInformation() const;         // int 10h, AH = 12h, BL = 10h
  VideoModeQuery videoModeQuery() const;         // int 10h, function 0Fh
  int memorySizeKB() const;                      // int 12h
  FarPointer interruptVector(int number) const;  // int 21h, function 35h
  // Memory reads: the BIOS data area (0040:0000-00FF, also as 0000:0400-04FF, with the tick
  // count at 0040:006C read live), the first byte of the int 33h handler (CFh, an IRET,
  // without a mouse driver); 0 elsewhere.
  std::uint8_t peek(std::uint16_t segment, std::uint16_t offset);
  std::uint16_t peekWord(std::uint16_t segment, std::uint16_t offset);
  void poke(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
  // I/O ports: 3BAh (bit 7 toggles only on a Hercules card), the DAC ports 3C7h (read index),
  // 3C8h (write index) and 3C9h (data, red, green, blue in turn). Others read FFh / ignore.
  std::uint8_t inp(std::uint16_t port);
  void out(std::uint16_t port, std::uint8_t value);

  // ---- clock (poll points) ----------------------------------------------------------------
  std::uint32_t ticks();   // BIOS ticks since midnight
  double timer();          // TIMER: ticks x kTickSeconds
  Date date();             // the date (advances at midnight)
  std::string dateText();  // DATE$: "MM-DD-YYYY"
  std::string timeText();  // TIME$: "HH:MM:SS"
  // Waits `seconds` of clock time (handles midnight), sleeping at the poll points.
  void sleepSeconds(double seconds);
  // Waits as sleepSeconds does; on a host whose clock is the real one a key (one already
  // waiting included) or a mouse button press ends the wait at once. Returns whether input
  // ended it. The clock and the screen are as the wait found them: only the reaction to the
  // input comes sooner. On a virtual clock it is sleepSeconds.
  bool sleepSecondsOrInput(double seconds);
  // Waits until the tick count has advanced `ticks` times.
  void waitTicks(std::uint32_t ticks);

  // ---- keyboard (poll points) -------------------------------------------------------------
  // INKEY$: the next key text, "" when none.
  std::string inkey();
  int keysWaiting();

  // ---- mouse driver (poll points for 3, 5, 11) ---------------------------------------------
  int mouseReset(int* buttons = nullptr);  // 0 when no driver is installed
  void mouseShow();
  void mouseHide();
  MouseState mousePosition();
  void mouseSetPosition(int x, int y);
  MousePresses mousePresses(int button);
  MouseMotion mouseMotion();

  // ---- speaker ------------------------------------------------------------------------------
  // SOUND frequency, ticks: queued to play in the background; waits for room when the queue
  // is full.
  void sound(double frequencyHz, double ticks);
  // BEEP: 800 Hz for a quarter second.
  void beep();
  int soundQueueLength();  // a poll point
  void silence();

  // ---- DOS ----------------------------------------------------------------------------------
  // Runs a command through the host's shell with the host screen suspended; returns its exit
  // status; throws DosError(5) when the shell cannot be started.
  int runCommand(const std::string& command);
  // Ends the program with an exit code: throws Halt, which unwinds to the entry point.
  [[noreturn]] void exit(int code);

  // ---- pacing -------------------------------------------------------------------------------
  // Called once per pass of a demonstration loop that runs "as fast as the machine allows":
  // waits for the next pass slot of --speed (60 a second by default, none with max).
  // `stepped` says whether the pass advanced the model. A stepping pass is work, whatever it
  // drew: neither it nor the poll points of the next pass count as waiting, so at --speed max
  // the loop never sleeps. A pass that stepped nothing (paused, or a clock gate still shut)
  // is a poll like any other and lets a waiting loop sleep. On a host whose clock is the real
  // one, a pass that stepped nothing, drew nothing and saw nothing new (no tick, input or note
  // end since the pass before) is not repeated until something it looks at changes: the next
  // pass comes at the first slot after the next tick (when the loop reads the clock) or a
  // note end, or at once with input. `quietUntilTick`: the caller knows that until the
  // clock's next tick its next pass would step nothing and find nothing (a view stepping once
  // a tick, with no input and no script waiting); on the real clock this stepping pass then
  // waits as that quiet pass would, unless the tick has moved since the program last read
  // the clock.
  void paceFrame(bool stepped = true, bool quietUntilTick = false);
  // In place of paceFrame after a stepping pass, on a host whose clock is the real one at a
  // paced speed, when the caller knows that its passes until the clock's next tick would each
  // step the model without drawing and find nothing (no input, no script): waits as a quiet
  // pass (until the first slot after the next tick, a note end or input) and returns how many
  // pass slots went by in between, at most one tick's worth, for the caller to take their
  // steps now; the next pass is then the one of the slot the wait ended in. When the tick
  // has moved since the program last read the clock it paces as paceFrame(true) and returns
  // 0. Elsewhere it returns -1 and does nothing: the caller paces the pass with paceFrame.
  // (paceFrame(true, true) with the slots that went by counted.)
  int paceOverSilentPasses();
  // At full speed on the real clock, after a stepping pass: whether the next pass's poll
  // points would not ask the host (see paceFrame), taking that pass's poll and pacing when so.
  // A loop whose command poll would then find nothing (no key waiting, no mouse news, no
  // script) may run its next batch at once: the host and the program see the same.
  bool takeUnseenPass();
  // In such passes the host is looked at every kLookEvery-th poll point (see poll): a key
  // waits at most that many passes (microseconds) longer.
  static constexpr int kLookEvery = 32;
  // Whether the next clock read shares the last look at the host (full speed on the real
  // clock, see poll): a loop that reads the clock once gets the time its further reads in
  // this pass would get.
  bool clockReadShared() const { return sharedReads_ > 0; }
  // The pacing in force (0 = no limit); the window host's faster / slower keys change it.
  double passesPerSecond() const { return options_.passesPerSecond; }
  void setPassesPerSecond(double passes) { options_.passesPerSecond = passes < 0 ? 0 : passes; }

  // ---- numbers for a spreadsheet ----------------------------------------------------------
  // Whether anyone takes the program's numbers (--export): a program that offers some checks
  // this before it forms a row.
  bool exporting() const { return options_.dataExport != nullptr; }
  // A new block of rows under `columns`, and one row of it (see DataExport); nothing when
  // not exporting.
  void exportBlock(std::span<const ExportColumn> columns) {
    if (options_.dataExport != nullptr) options_.dataExport->beginBlock(columns);
  }
  void exportRow(std::span<const double> values) {
    if (options_.dataExport != nullptr) options_.dataExport->row(values);
  }

  // The host time now, and the time of day in seconds since midnight (not rounded to ticks).
  double hostNow();
  double secondsOfDay();

 private:
  // The poll point: the mouse range follows the screen, then the host delivers input.
  // Returns the host time, read once (now_). Inside passes at full speed on the real clock
  // only every kLookEvery-th poll asks the host; the others return the time of the last.
  double poll();
  // The idle rule after a poll point: count polls that found nothing new while nothing was
  // drawn; past a few, let the host sleep until the next thing that can happen.
  void afterPoll(bool foundSomething);
  // The host time of the next event the program may be waiting for: the next clock tick,
  // the end of the playing note, the end of the current wait, the next pass slot.
  double nextWake(double now);
  // The same on a host whose clock is the real one, without what cannot change anything the
  // program looks at: the next tick only when the clock was read within the last second.
  double neededWake(double now);
  // The host time just past the next clock tick.
  double nextTick(double now) const;
  // Whether the program read the tick count within the last second (host time `now`).
  bool watchingClock(double now) const { return now - lastClockRead_ < 1.0; }
  // Sleeps through the host until `untilSeconds` (or input): on a host with a virtual clock
  // until `untilSeconds`, on one with the real clock until `neededSeconds`.
  void sleepHost(double untilSeconds, double neededSeconds) {
    host_.idle(*this, realClock_ ? neededSeconds : untilSeconds);
  }
  // A paced pass that found nothing to do: sleeps until something it looks at changes
  // (real clock only); not before `slot` but for input.
  void sleepUntilNews(double slot);
  // The slot of the next paced pass: the one after the previous pass's; negative when the
  // loop is not paced (yet).
  double nextPassSlot() const;
  // Waits (through poll points and Host::idle) until host time `target`; with `inputEnds`, a
  // key waiting or a new button press ends it sooner (returns true then).
  bool waitUntilHost(double target, bool inputEnds = false);
  bool inputSince(std::uint64_t pressEvents) const {
    return keyboard_.waiting() > 0 || mouse_.pressEvents() != pressEvents;
  }
  void syncMouseRange() {
    if (video_.info().mode != lastVideoMode_ || video_.info().columns != lastColumns_)
      updateMouseRange();
  }
  void updateMouseRange();
  double absoluteSeconds();  // the clock since midnight of the start date
  std::uint32_t currentTicks();
  // The same at a given host time (read once per poll point).
  double secondsOfDayAt(double hostSeconds);
  std::uint32_t ticksAt(double hostSeconds);
  std::uint8_t biosDataByte(int offset);

  struct Stamp {
    std::uint32_t ticks = 0;
    std::uint8_t head = 0, tail = 0;
    std::uint64_t mouseEvents = 0;
    int notes = 0;  // in the speaker queue
    bool operator==(const Stamp&) const = default;
    bool sameInput(const Stamp& o) const {
      return head == o.head && tail == o.tail && mouseEvents == o.mouseEvents;
    }
  };
  Stamp stampAt(double now);
  // paceFrame; true when the pass waited as a quiet pass (until news), not for its slot.
  bool pace(bool stepped, bool quietUntilTick);
  // The end of a pass's pacing: the slots go on from now_, what the next pass starts from.
  void startNextPass();

  Host& host_;
  PcOptions options_;
  Video video_;
  Keyboard keyboard_;
  Mouse mouse_;
  Speaker speaker_;
  Printer printer_;
  Dos dos_;
  const bool realClock_;
  double now_ = 0;  // the host time read at the last poll point
  // A pass at full speed on the real clock (see paceFrame): after each look at the host, up
  // to kSharedReads clock reads and the pass's pacing take its time instead of the host's.
  static constexpr int kSharedReads = 3;
  bool fastPass_ = false;
  int sharedReads_ = 0;
  int looksSkipped_ = 0;
  int idlePolls_ = 0;
  double lastClockRead_ = -1e9;  // host time of the last read of the tick count
  // What the last paced pass started from (the end of paceFrame), to tell a pass that found
  // nothing to do; whether the program read the host time or the time of day since.
  Stamp passStamp_{};
  std::uint64_t passDraws_ = 0;
  bool passReadTime_ = true;
  std::uint64_t lastDrawCount_ = 0;
  Stamp lastStamp_{};
  bool lastStampKept_ = true;  // false: the last poll took no stamp (work on the real clock)
  int lastVideoMode_ = -1;
  int lastColumns_ = 0;
  bool paced_ = false;
  double lastPassSeconds_ = 0;
  // Poll points before this host time belong to a stepping pass (see paceFrame); negative:
  // none. It lapses by itself one clock tick after the last stepping pass, so a loop that
  // has ended (back at a menu) waits again.
  double workUntil_ = -1;
  double waitUntil_ = -1;   // host seconds at which the current wait ends; negative: none
  long long dayIndex_ = 0;  // days since the start date of currentDate_
  Date currentDate_{};
  int dacReadIndex_ = 0, dacWriteIndex_ = 0, dacReadPhase_ = 0, dacWritePhase_ = 0;
  bool dacReading_ = false;
  std::uint8_t dacLatch_[3] = {0, 0, 0};
  std::uint32_t herculesReads_ = 0;
  // The clock's last day and tick, with the ranges of the clock inside which they surely hold
  // (empty at start).
  double dayStart_ = 0, dayLow_ = 1, dayHigh_ = 0;
  std::uint32_t tick_ = 0;
  double tickLow_ = 1, tickHigh_ = 0;
};

}  // namespace pc
