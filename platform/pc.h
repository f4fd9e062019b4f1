// SPDX-License-Identifier: MIT
#pragma once
// The emulated PC of one program run: the platform interface of all four programs. A program
// receives a Pc& and calls it as a DOS program calls DOS, the BIOS, the mouse driver, the
// screen and the speaker. Nothing here is global: many Pc objects can live in one process.
//
// Poll points (inkey, keysWaiting, ticks/timer/timeText and the tick count at 0040:006C, the
// mouse functions 3, 5 and 11, soundQueueLength) let the host deliver input and present the
// screen. What happens between them (the idle rule, waits, the pass slots of demonstration
// loops) is the pacer's (platform/pacer.h): a program that only polls without finding anything
// new sleeps there.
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
#include "platform/pacer.h"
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
  // Demonstration pacing: passes of a demonstration loop per second (Pacer::pass); 0 = no
  // limit.
  double passesPerSecond = 60;
  std::filesystem::path currentDirectory = workingDirectory();
  std::string commandInterpreter = "/bin/sh";
  // Where the program's numbers go (--export); null: nowhere. Not owned; outlives the Pc.
  DataExport* dataExport = nullptr;
  // Kiosk mode (--kiosk): an unattended exhibit that no visitor may end. The launcher's start
  // screen then takes Esc as "the start screen again"; the operator's Ctrl+Home, then Esc
  // ends it.
  bool kiosk = false;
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

class Pc final : private PacedMachine {
 public:
  Pc(Host& host, PcOptions options);
  ~Pc();
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  const Profile& profile() const { return options_.profile; }
  const std::string& commandTail() const { return options_.commandTail; }
  bool kiosk() const { return options_.kiosk; }

  Video& video() { return video_; }
  const Video& video() const { return video_; }
  Keyboard& keyboard() { return keyboard_; }
  Mouse& mouse() { return mouse_; }
  Speaker& speaker() { return speaker_; }
  Printer& printer() { return printer_; }
  Dos& dos() { return dos_; }
  // The scheduler of the demonstration loops' passes and of the waits (platform/pacer.h).
  Pacer& pacer() { return pacer_; }
  const Pacer& pacer() const { return pacer_; }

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
  // Whether the host's clock is the real one (a person waits through it), not a virtual one.
  bool realClock() const { return host_.realClock(); }
  // Seconds (at most 1) until timeText() reads another second; on a real clock a program
  // that shows only the time of day need not look sooner.
  double secondsUntilTimeTextChanges();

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
  // The error beep of the shell and the launcher: 1000 Hz then 750 Hz, 0.3 clock ticks each.
  void errorBeep();
  int soundQueueLength();  // a poll point
  void silence();

  // ---- DOS ----------------------------------------------------------------------------------
  // Runs a command through the host's shell with the host screen suspended; returns its exit
  // status; throws DosError(5) when the shell cannot be started.
  int runCommand(const std::string& command);
  // Ends the program with an exit code: throws Halt, which unwinds to the entry point.
  [[noreturn]] void exit(int code);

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
  // PacedMachine: a look at the host (the mouse range follows the screen before and after
  // it), a sleep through it, its time.
  double lookAtHost() override;
  void sleepHost(double untilSeconds) override { host_.idle(*this, untilSeconds); }
  double hostTime() override { return host_.now(); }
  // The poll point: the mouse range follows the screen, then the pacer's look (the host
  // delivers input); returns the host time, read once.
  double poll() {
    syncMouseRange();
    return pacer_.poll();
  }
  void syncMouseRange() {
    if (video_.info().mode != lastVideoMode_ || video_.info().columns != lastColumns_)
      updateMouseRange();
  }
  void updateMouseRange();
  double absoluteSeconds();  // the clock since midnight of the start date
  std::uint8_t biosDataByte(int offset);

  Host& host_;
  PcOptions options_;
  Video video_;
  Keyboard keyboard_;
  Mouse mouse_;
  Speaker speaker_;
  Printer printer_;
  Dos dos_;
  TimeOfDay clock_;
  Pacer pacer_;
  int lastVideoMode_ = -1;
  int lastColumns_ = 0;
  long long dayIndex_ = 0;  // days since the start date of currentDate_
  Date currentDate_{};
  std::uint32_t herculesReads_ = 0;
};

}  // namespace pc
