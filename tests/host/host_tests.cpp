// SPDX-License-Identifier: MIT
// The headless host, its event files and snapshots (the command line: command_line_tests.cpp).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "brakemoor_version.h"
#include "platform/cp437.h"
#include "platform/host/cli.h"
#include "platform/host/headless/headless_host.h"
#include "platform/host/headless/snapshot.h"
#include "platform/host_port.h"
#include "platform/speaker.h"
#include "tests/support/headless_run.h"

namespace {

using pc::headless::Event;
using Kind = pc::headless::Event::Kind;

// Events from a string; ev.txt is only the name used in messages. A malformed line comes out as an
// EventError.
std::vector<Event> parse(const std::string& text) {
  std::istringstream in(text);
  return pc::headless::parseEvents(in, "ev.txt");
}

// ---- event files ---------------------------------------------------------------------------

TEST(EventFile, ReadsEveryVerbWithCommentsAndBlankLines) {
  // A # after a blank starts a comment, except where a key name is expected: "key #" is the key
  // itself. After "text Hello" the comment goes together with the blank before it.
  auto ev = parse(
      "# a whole-line comment\n"
      "\n"
      "0 key A\n"
      "0.5 key Ctrl+Home   # a trailing comment\n"
      "0.5 key #\n"
      "1 text Hello # world\n"
      "1.25 mouse 100 -3\n"
      "2 press left\n"
      "2 release right\n"
      "2 click right\n"
      "3 snapshot menu-1.a\n"
      "   4 quit\n");
  ASSERT_EQ(ev.size(), 10u);
  EXPECT_EQ(ev[0].kind, Kind::key);
  EXPECT_EQ(ev[0].key, *pc::keyFromName("A"));
  EXPECT_EQ(ev[0].line, 3);
  EXPECT_EQ(ev[1].key, *pc::keyFromName("Ctrl+Home"));
  EXPECT_DOUBLE_EQ(ev[1].seconds, 0.5);
  EXPECT_EQ(ev[2].key, pc::keyForChar('#'));
  EXPECT_EQ(ev[3].kind, Kind::text);
  EXPECT_EQ(ev[3].text, "Hello");
  EXPECT_EQ(ev[4].kind, Kind::mouse);
  EXPECT_EQ(ev[4].x, 100);
  EXPECT_EQ(ev[4].y, -3);
  EXPECT_EQ(ev[5].kind, Kind::press);
  // Buttons are numbered from 0 for left and 1 for right.
  EXPECT_EQ(ev[5].button, 0);
  EXPECT_EQ(ev[6].kind, Kind::release);
  EXPECT_EQ(ev[6].button, 1);
  EXPECT_EQ(ev[7].kind, Kind::click);
  EXPECT_EQ(ev[8].kind, Kind::snapshot);
  EXPECT_EQ(ev[8].text, "menu-1.a");
  EXPECT_EQ(ev[9].kind, Kind::quit);
  EXPECT_EQ(ev[9].line, 12);
}

TEST(EventFile, TextKeepsInnerBlanksAndHashesInsideWords) {
  // Both blanks inside the text are kept, and the # in b#c starts no comment because no blank
  // stands before it.
  auto ev = parse("0 text a  b#c\n");
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].text, "a  b#c");
}

TEST(EventFile, MalformedLinesNameTheFileAndLine) {
  struct Case {
    std::string text;
    const char* message;  // expected start of what()
    const char* mentions;
  };
  const Case cases[] = {
      {"x key A\n", "ev.txt:1: ", "bad time 'x'"},
      {"-1 key A\n", "ev.txt:1: ", "bad time '-1'"},
      {"1e999 key A\n", "ev.txt:1: ", "bad time"},
      {"\n2 key A\n1 key B\n", "ev.txt:3: ", "before the previous"},
      {"1\n", "ev.txt:1: ", "missing verb"},
      {"1 # only a comment\n", "ev.txt:1: ", "missing verb"},
      {"1 jump\n", "ev.txt:1: ", "unknown verb 'jump'"},
      {"1 key\n", "ev.txt:1: ", "missing key name"},
      {"1 key Foo\n", "ev.txt:1: ", "unknown key name 'Foo'"},
      {"1 key A B\n", "ev.txt:1: ", "unexpected 'B'"},
      {"1 text\n", "ev.txt:1: ", "missing string"},
      {"1 mouse 10\n", "ev.txt:1: ", "mouse X Y"},
      {"1 mouse 10 y\n", "ev.txt:1: ", "bad coordinates"},
      {"1 mouse 1.5 2\n", "ev.txt:1: ", "bad coordinates"},
      {"1 press middle\n", "ev.txt:1: ", "unknown button 'middle'"},
      {"1 click\n", "ev.txt:1: ", "left|right"},
      {"1 snapshot\n", "ev.txt:1: ", "snapshot NAME"},
      {"1 snapshot ../etc/x\n", "ev.txt:1: ", "bad name"},
      {"1 snapshot .hidden\n", "ev.txt:1: ", "bad name"},
      {"1 quit now\n", "ev.txt:1: ", "quit"},
      {std::string("\x00\xff key A\n", 9), "ev.txt:1: ", "bad time '\\x00\\xFF'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parse(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const pc::headless::EventError& e) {
      std::string what = e.what();
      EXPECT_EQ(what.rfind(c.message, 0), 0u) << what;
      EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
      // Messages echo parts of the input and still have to fit on one line.
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
  }
}

TEST(EventFile, ArbitraryBytesGiveEventsOrAnEventErrorNeverACrash) {
  // The fixed seed gives the same 500 texts in every run, so a failure can be repeated.
  std::uint32_t seed = 12345;
  auto next = [&] {
    // A linear congruential step; unsigned overflow gives the modulus of 2^32. Only the top eight
    // bits are used, because the low bits of such a generator repeat after short periods.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 24;
  };
  const std::string pieces[] = {"0 ",        "1.5 ", "key ", "text ", "mouse ", "click ",
                                "snapshot ", "quit", "#",    " ",     "\t",     "\n",
                                "Enter",     "left", "-",    "9e9",   "x"};
  for (int round = 0; round < 500; ++round) {
    std::string text;
    for (int k = 0; k < 12; ++k) {
      // About a third of the pieces, 86 of 256 byte values, become a raw byte. The others are
      // words of the format, so that lines can get past the time field and reach the later checks.
      if (next() % 3 == 0) {
        text += static_cast<char>(next());
      } else {
        text += pieces[next() % std::size(pieces)];
      }
    }
    try {
      parse(text);
    } catch (const pc::headless::EventError& e) {
      // Only EventError is caught, so any other exception leaves the test body and fails the test.
      EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
    }
    std::vector<std::string> args;
    std::istringstream words(text);
    // The same bytes, cut at white space and given a leading --, serve as options. What comes out
    // does not matter, only that nothing but a UsageError is thrown.
    for (std::string w; words >> w;) args.push_back("--" + w);
    try {
      pc::host::parseHostOptions(args);
    } catch (const pc::host::UsageError&) {
    }
  }
}

// ---- the headless clock and input ----------------------------------------------------------

TEST(HeadlessHost, UntilEndsALongWaitExactlyAtTheLimit) {
  support::HeadlessRun run;
  run.until = 5;
  // The wait is cut at the limit itself, not at the end of some longer step, so the end time can
  // be compared with 5.0 directly.
  EXPECT_EQ(run.run([](pc::Pc& p) { p.sleepSeconds(1000); }), 124);
  EXPECT_DOUBLE_EQ(run.endSeconds(), 5.0);
}

TEST(HeadlessHost, KeysArriveAtTheirTimeAndOverflowTheRingAsOnThePc) {
  support::HeadlessRun run;
  run.key(2.0, "Enter").type(3.0, "ABCDEFGHIJKLMNOPQRST").quit(4.0);
  double enterSeconds = -1;
  std::string typed;
  run.run([&](pc::Pc& p) {
    // There is no sleep in this loop: polling with inkey() alone has to bring the run to 2.0
    // seconds.
    while (p.inkey() != "\r") {
    }
    enterSeconds = p.hostNow();
    // Sleeps from about 2.0 to 3.5 seconds, so the 20 letters typed at 3.0 arrive while nobody
    // reads them. A to O stay in the ring and P to T are dropped.
    p.sleepSeconds(1.5);
    for (std::string k = p.inkey(); !k.empty(); k = p.inkey()) typed += k;
    for (;;) p.inkey();
  });
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_GE(enterSeconds, 2.0);
  EXPECT_LT(enterSeconds, 2.01);
  EXPECT_EQ(typed, "ABCDEFGHIJKLMNO");  // 15 keys wait; the rest were lost
}

TEST(HeadlessHost, MouseEventsReachTheDriver) {
  support::HeadlessRun run;
  run.mouse(1.0, 320, 100).click(1.0).click(1.5).mouse(1.5, 330, 116).quit(3.0);
  pc::MouseState pos;
  pc::MousePresses presses;
  run.run([&](pc::Pc& p) {
    // The reset comes before the first event at 1.0 seconds, so both clicks are counted. Each
    // click is a press and a release, which leaves no button down at the end.
    p.mouseReset();
    p.sleepSeconds(2.0);
    pos = p.mousePosition();
    presses = p.mousePresses(0);
    for (;;) p.inkey();
  });
  // 330 / 8 is 41 in whole cells and 41 * 8 = 328; in the same way 116 becomes 14 * 8 = 112.
  EXPECT_EQ(pos.x, 328);  // in text modes the driver reports the corner of the cell
  EXPECT_EQ(pos.y, 112);
  EXPECT_EQ(pos.buttons, 0);
  EXPECT_EQ(presses.count, 2);
}

TEST(HeadlessHost, CallbacksRunInTimeOrderAfterEventsOfTheSameTime) {
  support::HeadlessRun run;
  std::string seen;
  // inkey() finds the Q although its event is added after this callback: at the same time, events
  // are delivered first. The callback for 0.5 is added later still and yet runs first.
  run.at(1.0, [&](pc::Pc& p) { seen += "cb1:" + p.inkey() + ";"; });
  run.key(1.0, "Q");
  run.at(0.5, [&](pc::Pc&) { seen += "cb0;"; });
  run.at(1.5, [&](pc::Pc& p) {
    support::pushKey(p, "F1");
    support::pushText(p, "ok");
    // F1, o and k make three keys; the Q was already taken by the callback before.
    seen += "cb2:" + std::to_string(p.keysWaiting()) + ";";
  });
  run.quit(2.0);
  run.run(support::waitForever);
  EXPECT_EQ(seen, "cb0;cb1:Q;cb2:3;");
}

TEST(HeadlessHost, TonesLogTheNotesPlayedWithTheirStartTimes) {
  pc::Note n;
  n.startSeconds = 1.23456;
  n.frequencyHz = 800;
  n.ticks = 4.5;
  // A line holds the start in seconds rounded to four decimals, the frequency, and the length in
  // ticks.
  EXPECT_EQ(pc::headless::toneLine(n), "1.2346 800 4.5");

  support::HeadlessRun run;
  run.tones = true;
  run.quit(5);
  run.run([](pc::Pc& p) {
    p.sleepSeconds(1);
    // Notes queue up, so the second starts when the first has had its two ticks, which the
    // difference between the start times checks below.
    p.sound(440, 2);
    p.sound(880, 0.5);
    p.sleepSeconds(1);
    p.sound(1000, 18.2);
    p.sound(2000, 1);  // never heard: silenced while the 1000 Hz note plays
    p.sleepSeconds(0.5);
    // 18.2 ticks last about a second, so after half a second the 1000 Hz note still sounds and the
    // one behind it has not begun. The log keeps the full 18.2 for the note that is cut short.
    p.silence();
    for (;;) p.inkey();
  });
  auto log = support::linesOf(run.dir.read("tones.txt"));
  ASSERT_EQ(log.size(), 3u);
  double first = std::stod(log[0]);
  double second = std::stod(log[1]);
  EXPECT_NEAR(first, 1.0, 0.01);
  EXPECT_NEAR(second - first, 2 * pc::kTickSeconds, 1e-3);
  // Cutting at the first blank leaves out the start time, which can only be compared with a
  // tolerance.
  EXPECT_EQ(log[0].substr(log[0].find(' ')), " 440 2");
  EXPECT_EQ(log[1].substr(log[1].find(' ')), " 880 0.5");
  EXPECT_EQ(log[2].substr(log[2].find(' ')), " 1000 18.2");
}

// ---- snapshots -----------------------------------------------------------------------------

TEST(Snapshot, TextScreenGivesTextAttributesPictureAndFacts) {
  support::HeadlessRun run;
  run.snapshot(1.0, "text").quit(2.0);
  run.run([](pc::Pc& p) {
    pc::Video& v = p.video();
    v.color(14, 1);
    v.cls();
    v.printAt(2, 3, "Hi");
    // Adding 16 to the foreground asks for blinking: 7 + 16 on black is attribute 87 in
    // hexadecimal, 80 for the blink and 7 for the colour.
    v.color(7 + 16, 0);
    v.printAt(24, 80, std::string(1, char(201)));  // a box corner in the last column
    v.locate(5, 9);
    v.setCursorVisible(true);
    for (;;) p.inkey();
  });
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  const pc::Video& v = run.pc().video();

  auto text = support::linesOf(run.dir.read("text.txt"));
  ASSERT_EQ(text.size(), 25u);
  EXPECT_EQ(text[1], "  Hi" + std::string(76, ' '));
  EXPECT_EQ(text[23], std::string(79, ' ') + "\u2554");
  EXPECT_EQ(text[0], std::string(80, ' '));

  auto attr = support::linesOf(run.dir.read("text.attr"));
  ASSERT_EQ(attr.size(), 25u);
  // Each cell takes two hexadecimal digits, so 80 columns give 160. The background comes first: 14
  // on 1 is 1E.
  EXPECT_EQ(attr[1].size(), 160u);
  EXPECT_EQ(attr[1].substr(0, 8), "1E1E1E1E");
  // 156 is 2 * 78, so this is the last two cells of the row.
  EXPECT_EQ(attr[23].substr(156), "1E87");  // blink in bit 7

  // The file is compared as a whole, so the order and the spacing of its fields are fixed too.
  EXPECT_EQ(run.dir.read("text.json"),
            "{\n  \"mode\": 0,\n  \"columns\": 80,\n  \"rows\": 25,\n  \"width\": " +
                std::to_string(v.info().width) +
                ",\n  \"height\": " + std::to_string(v.info().height) +
                ",\n  \"page\": 0,\n  \"border\": 0,\n"
                "  \"cursor\": {\"row\": 5, \"column\": 9, \"visible\": true}\n}\n");

  auto png = support::readPng(run.dir / "text.png");
  EXPECT_TRUE(png.indexed);
  EXPECT_EQ(png.bitDepth, 8);
  ASSERT_EQ(png.width, v.info().width);
  ASSERT_EQ(png.height, v.info().height);
  ASSERT_GE(png.palette.size(), 16u);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(png.palette[static_cast<std::size_t>(i)], pc::HostPort::colourOf(v, i));
  // The cell of "H" (row 2, column 3) holds yellow glyph pixels on blue, nothing else.
  const int cw = v.info().cellWidth, ch = v.info().cellHeight;
  int yellow = 0, other = 0;
  // Text rows and columns count from 1 but pixels from 0, so row 2 starts at one cell height and
  // column 3 at two cell widths.
  for (int y = ch; y < 2 * ch; ++y) {
    for (int x = 2 * cw; x < 3 * cw; ++x) {
      int i = png.at(x, y);
      if (i == 14)
        ++yellow;
      else if (i != 1)
        ++other;
    }
  }
  EXPECT_GT(yellow, 4);
  EXPECT_EQ(other, 0);
  EXPECT_EQ(png.at(0, 0), 1);  // cleared to the blue background
}

TEST(Snapshot, FortyColumnTextShowsTheVisiblePage) {
  support::HeadlessRun run;
  run.snapshot(1.0, "w").quit(2.0);
  run.run([](pc::Pc& p) {
    pc::Video& v = p.video();
    v.setWidth(40);
    // The first number is the page written to, the second the page shown. P1 goes to the visible
    // page and P0, after the switch, to the hidden one, so P0 must not turn up in the text.
    v.setPages(1, 1);
    v.printAt(1, 39, "P1");
    v.setPages(0, 1);  // written to page 0, still showing page 1
    v.printAt(1, 1, "P0");
    for (;;) p.inkey();
  });
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  auto text = support::linesOf(run.dir.read("w.txt"));
  ASSERT_EQ(text.size(), 25u);
  EXPECT_EQ(text[0], std::string(38, ' ') + "P1");
  EXPECT_EQ(support::linesOf(run.dir.read("w.attr"))[0].size(), 80u);
  std::string json = run.dir.read("w.json");
  EXPECT_NE(json.find("\"columns\": 40,"), std::string::npos) << json;
  EXPECT_NE(json.find("\"page\": 1,"), std::string::npos) << json;
  auto png = support::readPng(run.dir / "w.png");
  EXPECT_EQ(png.width, run.pc().video().info().width);
}

// One picture per graphics mode of a VGA: the physical size, colour masking, the text grid.
TEST(Snapshot, EveryGraphicsModeOfAVgaGivesItsPixelsAndText) {
  struct Case {
    int mode, width, height, colours, columns, rows;
  };
  const Case cases[] = {
      {1, 320, 200, 4, 40, 25},   {2, 640, 200, 2, 80, 25},  {7, 320, 200, 16, 40, 25},
      {8, 640, 200, 16, 80, 25},  {9, 640, 350, 16, 80, 25}, {11, 640, 480, 2, 80, 30},
      {12, 640, 480, 16, 80, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    support::HeadlessRun run;
    run.machine = "adapter=vga";
    run.snapshot(1.0, "g").quit(2.0);
    int printedIn = -1;
    run.run([&](pc::Pc& p) {
      pc::Video& v = p.video();
      v.setScreen(c.mode);
      v.pset(100, 100, 15);
      v.pset(101, 100, 5);
      v.line(0, c.height - 1, c.width - 1, c.height - 1, 2);
      // Mode 1 keeps the foreground it starts with. printedIn takes whatever colour the text
      // really gets, so the checks below hold in either case.
      if (c.mode != 1) v.color(c.colours - 1);
      printedIn = v.foreground();
      v.printAt(2, 1, "M" + std::to_string(c.mode));
      for (;;) p.inkey();
    });
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // The colour counts are powers of two, so one less is a bit mask. With 4 colours 15 & 3 = 3
    // and 5 & 3 = 1; with 2 colours the line drawn in 2 becomes 2 & 1 = 0.
    const int mask = c.colours - 1;

    auto png = support::readPng(run.dir / "g.png");
    ASSERT_EQ(png.width, c.width);
    ASSERT_EQ(png.height, c.height);
    EXPECT_EQ(png.at(100, 100), 15 & mask);
    EXPECT_EQ(png.at(101, 100), 5 & mask);
    EXPECT_EQ(png.at(102, 100), 0);
    EXPECT_EQ(png.at(0, c.height - 1), 2 & mask);
    EXPECT_EQ(png.at(c.width - 1, c.height - 1), 2 & mask);
    EXPECT_EQ(png.at(0, c.height - 2), 0);
    const pc::Video& v = run.pc().video();
    ASSERT_GE(png.palette.size(), static_cast<std::size_t>(c.colours));
    for (int i = 0; i < c.colours; ++i) {
      EXPECT_EQ(png.palette[static_cast<std::size_t>(i)], pc::HostPort::colourOf(v, i)) << i;
    }
    // The glyphs of "M.." sit in row 2 in the colour they were printed in.
    const int cw = v.info().cellWidth, ch = v.info().cellHeight;
    int lit = 0, wrong = 0;
    for (int y = ch; y < 2 * ch; ++y) {
      // Only the first cell is examined, the one with the M.
      for (int x = 0; x < cw; ++x) {
        int i = png.at(x, y);
        if (i == (printedIn & mask))
          ++lit;
        else if (i != 0)
          ++wrong;
      }
    }
    EXPECT_GT(lit, 4);
    EXPECT_EQ(wrong, 0);

    auto text = support::linesOf(run.dir.read("g.txt"));
    ASSERT_EQ(text.size(), static_cast<std::size_t>(c.rows));
    std::string label = "M" + std::to_string(c.mode);
    EXPECT_EQ(text[1],
              label + std::string(static_cast<std::size_t>(c.columns) - label.size(), ' '));
    EXPECT_EQ(text[0], std::string(static_cast<std::size_t>(c.columns), ' '));
    auto attr = support::linesOf(run.dir.read("g.attr"));
    ASSERT_EQ(attr.size(), static_cast<std::size_t>(c.rows));
    char expected[3];
    // Two digits and the closing zero just fill the buffer; the mask keeps the number from needing
    // more.
    std::snprintf(expected, sizeof expected, "%02X", printedIn & 0xFF);
    EXPECT_EQ(attr[1].substr(0, 2), expected);
    EXPECT_EQ(attr[1].size(), static_cast<std::size_t>(2 * c.columns));

    std::string json = run.dir.read("g.json");
    EXPECT_NE(json.find("\"mode\": " + std::to_string(c.mode) + ","), std::string::npos) << json;
    EXPECT_NE(json.find("\"width\": " + std::to_string(c.width) + ","), std::string::npos);
    EXPECT_NE(json.find("\"height\": " + std::to_string(c.height) + ","), std::string::npos);
    EXPECT_NE(json.find("\"columns\": " + std::to_string(c.columns) + ","), std::string::npos);
    EXPECT_NE(json.find("\"rows\": " + std::to_string(c.rows) + ","), std::string::npos);
  }
}

TEST(Snapshot, PaletteShowsWhatThePersonSeesWhileIndicesStayColourNumbers) {
  support::HeadlessRun run;
  run.snapshot(1.0, "p").quit(2.0);
  run.run([](pc::Pc& p) {
    p.video().setScreen(12);
    p.video().fillPixels(0, 0, 639, 479, 1);
    p.video().palette(1, 4);  // colour 1 now looks red
    for (;;) p.inkey();
  });
  auto png = support::readPng(run.dir / "p.png");
  EXPECT_EQ(png.at(320, 240), 1);
  EXPECT_EQ(png.palette.at(1), pc::HostPort::colourOf(run.pc().video(), 1));
  // Colour 1 is blue to begin with, so more red than blue shows that the change reached the
  // picture's palette.
  EXPECT_GT(png.palette.at(1).r, png.palette.at(1).b);
}

TEST(Snapshot, TheSameEventsTwiceGiveByteIdenticalFiles) {
  const std::string events = "0.3 text 12\n0.7 key Up\n0.9 snapshot a\n1.4 snapshot b\n2 quit\n";
  auto program = [](pc::Pc& p) {
    p.video().setScreen(9);
    // The drawing depends on the clock, the keys and the number of passes, so a difference in the
    // timing of the two runs would show in the files.
    for (int pass = 0;; ++pass) {
      std::string k = p.inkey();
      int t = static_cast<int>(p.timer() * 100) % 640;
      p.video().line(t, 0, 639 - t, 349, (pass % 15) + 1);
      // The string for Up is longer than one character, so only the typed 1 and 2 are printed.
      if (k.size() == 1) p.video().print(k);
      p.pacer().pass();
    }
  };
  support::HeadlessRun first, second;
  first.events = second.events = events;
  first.run(program);
  second.run(program);
  for (const char* name : {"a.txt", "a.attr", "a.png", "a.json", "b.png", "b.txt"}) {
    SCOPED_TRACE(name);
    std::string bytes = first.dir.read(name);
    EXPECT_FALSE(bytes.empty());
    EXPECT_EQ(bytes, second.dir.read(name));
  }
  // If the picture never changed, equal files would prove little, so the two snapshots of one run
  // must differ.
  EXPECT_NE(first.dir.read("a.png"), first.dir.read("b.png"));
}

TEST(Snapshot, AFolderThatCannotBeWrittenEndsTheRunWithItsReason) {
  support::TempDir dir;
  // A file of this name stands where the snapshot folder is wanted, so no folder can be made
  // there.
  dir.write("blocker", "");
  pc::headless::HeadlessOptions ho;
  std::istringstream in("0.5 snapshot s\n");
  ho.events = pc::headless::parseEvents(in, "ev");
  ho.snapshotDirectory = dir / "blocker";
  // The host is built by hand so that its failure() can be read after the run. The options are
  // moved into it and not used again.
  pc::headless::HeadlessHost host(std::move(ho));
  pc::PcOptions po;
  po.currentDirectory = dir.path();
  int code = pc::host::runOnHost(host, po, {"t", "1", "", ""}, support::waitForever, std::cerr);
  EXPECT_EQ(code, 70);
  EXPECT_NE(host.failure().find("blocker"), std::string::npos) << host.failure();
  // writeSnapshot itself refuses a name that would leave the folder; it does not rely on the event
  // parser having checked it.
  EXPECT_THROW(pc::headless::writeSnapshot(pc::Video(pc::Profile{}), dir.path(), "../x"),
               std::runtime_error);
}

}  // namespace
