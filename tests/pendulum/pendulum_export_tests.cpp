// SPDX-License-Identifier: MIT
// zantrell --export: the pendulum's numbers a step at a time, against the model's own state
// after every batch, against an independent integration of the equation and against the
// drive-phase points of the model's phase-section store, and the file as a spreadsheet-like
// reader (Python's csv module) takes it.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "pendulum/pendulum_demo.h"
#include "platform/host/csv_export.h"
#include "programs/tables.h"
#include "shell/shell.h"
#include "tests/support/headless_run.h"

namespace {

constexpr double kTwoPi = 2 * 3.14159265358979323846;

struct Row {
  double time, angle, unwrapped, velocity, drivePhase, A, B, w;
};
struct Csv {
  std::vector<std::string> headers;  // one a block
  std::vector<std::vector<Row>> blocks;
  std::vector<Row> all() const {
    std::vector<Row> rows;
    for (const auto& b : blocks) rows.insert(rows.end(), b.begin(), b.end());
    return rows;
  }
};

double numberOf(const std::string& text) {
  double v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  EXPECT_TRUE(ec == std::errc() && p == text.data() + text.size()) << "'" << text << "'";
  return v;
}

// Blocks: a header line, rows, an empty line before the next header.
Csv parseCsv(const std::string& text) {
  Csv csv;
  std::istringstream in(text);
  bool headerNext = true;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) {
      headerNext = true;
      continue;
    }
    if (headerNext) {
      csv.headers.push_back(line);
      csv.blocks.emplace_back();
      headerNext = false;
      continue;
    }
    std::vector<double> v;
    std::istringstream fields(line);
    for (std::string f; std::getline(fields, f, ',');) v.push_back(numberOf(f));
    EXPECT_EQ(v.size(), 8u) << line;
    if (v.size() != 8) continue;
    csv.blocks.back().push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
  }
  return csv;
}

// The model's state after a batch, with the number of rows written by then.
struct Seen {
  long long rows;
  pendulum::PendulumState state;
  pendulum::PendulumParameters params;
};

// What the visit left in the demonstration's phase-section store, and the frame's map.
struct StoreAtEnd {
  pendulum::PhaseSectionStore store;
  pendulum::FrameMap map;
};

// A visit in the phase-space view (ten unpaced steps a batch) exporting into `file`: 100
// batches, B up, 100 batches, R, 100 batches.
std::vector<Seen> exportedVisit(const std::filesystem::path& file, float& dt,
                                StoreAtEnd* end = nullptr) {
  std::vector<Seen> seen;
  support::HeadlessRun run;
  run.passesPerSecond = 0;
  pc::host::CsvExport csv(file);
  run.dataExport = &csv;
  run.run([&](pc::Pc& pc) {
    const shell::ProgramTables tables = programs::zantrellTables();
    shell::Shell sh(pc, tables);
    sh.state.menuItems = tables.menuItems;
    sh.state.explanationText = tables.explanationText;
    sh.state.isColourDisplay = pc.profile().colourDisplay;
    sh.state.currentItem = 1;
    pendulum::PendulumDemo demo(sh);
    ASSERT_TRUE(demo.begin());
    sh.state.currentView = 3;
    sh.state.lastKey = "V";
    demo.initPendulumView();
    dt = demo.dt;
    for (int k = 0; k < 300; ++k) {
      if (k == 100) demo.changeParameter('B', 1);
      if (k == 200) {
        sh.state.lastKey = "R";
        demo.initPendulumView();
      }
      demo.stepBatch();
      seen.push_back({csv.rows(), demo.state, demo.params});
    }
    if (end != nullptr) *end = {demo.store, demo.map};
  });
  EXPECT_TRUE(csv.finish()) << csv.failure();
  EXPECT_TRUE(run.errors.empty()) << run.errors;
  return seen;
}

TEST(PendulumExport, EveryStepIsARowOfTheModelsStateAndOfTheEquation) {
  support::TempDir dir;
  float dt = 0;
  StoreAtEnd end;
  const std::vector<Seen> seen = exportedVisit(dir / "pendulum.csv", dt, &end);
  const Csv csv = parseCsv(dir.read("pendulum.csv"));

  // The start, the change of B and the restart each begin a block under the same header.
  ASSERT_EQ(csv.blocks.size(), 3u);
  for (const std::string& h : csv.headers)
    EXPECT_EQ(h, "time,angle,angle_unwrapped,velocity,drive_phase,A,B,w");
  EXPECT_EQ(static_cast<float>(csv.blocks[0].front().B), 0.05f);
  EXPECT_EQ(static_cast<float>(csv.blocks[1].front().B), 0.1f);
  EXPECT_EQ(static_cast<float>(csv.blocks[2].front().B), 0.1f);
  const std::vector<Row> rows = csv.all();
  ASSERT_EQ(static_cast<long long>(rows.size()), seen.back().rows);

  // After every batch the last row is the model's own state, to the last bit.
  for (const Seen& s : seen) {
    ASSERT_GT(s.rows, 0);
    const Row& r = rows[static_cast<std::size_t>(s.rows - 1)];
    EXPECT_EQ(static_cast<float>(r.angle), s.state.x);
    EXPECT_EQ(static_cast<float>(r.velocity), s.state.v);
    EXPECT_EQ(r.drivePhase, static_cast<double>(s.params.w) * s.state.t);
    EXPECT_EQ(static_cast<float>(r.A), s.params.A);
    EXPECT_EQ(static_cast<float>(r.w), s.params.w);
  }

  // An independent integration of x'' + B x' + sin x = A sin(w t), one semi-implicit step
  // in double precision from each row to the next, agrees to single precision; the time
  // moves by dt, the unwrapped angle never jumps and wraps to the angle.
  double x = -0.098069f, v = 0.745286f, t = 0, time = 0;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    const Row& r = rows[n];
    const double a = r.A * std::sin(r.w * t) - std::sin(x) - r.B * v;
    const double vNew = (v + dt * (a + r.B * v / 2)) / (1 + r.B * dt / 2);
    const double xNew = x + dt * vNew;
    ASSERT_NEAR(r.velocity, vNew, 2e-6) << "row " << n;
    const double unwrappedBefore = n == 0 ? x : rows[n - 1].unwrapped;
    ASSERT_NEAR(r.unwrapped - unwrappedBefore, xNew - x, 2e-6) << "row " << n;
    ASSERT_NEAR(std::remainder(r.unwrapped - r.angle, kTwoPi), 0, 1e-6) << "row " << n;
    ASSERT_LE(std::abs(r.angle), kTwoPi / 2 + 1e-6) << "row " << n;
    time += dt;
    ASSERT_DOUBLE_EQ(r.time, time) << "row " << n;
    x = r.angle;
    v = r.velocity;
    t = r.drivePhase / r.w;
  }

  // The drive-phase points the store kept since R, found again from the rows: where the
  // phase enters the next of its 20 bins, the point stepped back to the boundary with the
  // step's acceleration (from the row before), each drive cycle a row of the store.
  int lastBin = 0, writeRow = 0, compared = 0;
  const std::size_t restart = csv.blocks[0].size() + csv.blocks[1].size();
  for (std::size_t n = 1; n < rows.size(); ++n) {
    const Row& r = rows[n];
    const Row& before = rows[n - 1];
    const double phase = 20 * r.drivePhase / kTwoPi;
    const int bin = static_cast<int>(std::floor(phase));
    if (bin != (lastBin + 1) % 20) continue;
    lastBin = bin;
    if (n < restart) continue;
    const double tau = (phase - bin) * kTwoPi / (20 * r.w);
    const float accel = static_cast<float>(r.A) * static_cast<float>(std::sin(before.drivePhase)) -
                        std::sin(static_cast<float>(before.angle)) -
                        static_cast<float>(r.B) * static_cast<float>(before.velocity);
    const int px = end.map.angleX(r.angle - tau * r.velocity);
    const int py = end.map.velocityY(r.velocity - tau * accel);
    if (!end.map.inside(px, py)) continue;
    ASSERT_LE(writeRow, end.store.lastRow());
    EXPECT_EQ(end.store.px(writeRow, bin), px) << "row " << writeRow << " bin " << bin;
    EXPECT_EQ(end.store.py(writeRow, bin), py) << "row " << writeRow << " bin " << bin;
    ++compared;
    if (bin == 19) ++writeRow;
  }
  EXPECT_EQ(end.store.writeRow, writeRow);
  EXPECT_GT(compared, 300);
}

TEST(PendulumExport, PythonsCsvModuleReadsTheFileAsASpreadsheetWould) {
  support::TempDir dir;
  float dt = 0;
  exportedVisit(dir / "pendulum.csv", dt);
  dir.write("read.py", R"(import csv, sys
blocks, header = [], None
with open(sys.argv[1], newline="") as f:
    for row in csv.reader(f):
        if not row:
            header = None
        elif header is None:
            header = row
            blocks.append([])
        else:
            blocks[-1].append(dict(zip(header, map(float, row))))
print(len(blocks), [len(b) for b in blocks], sorted(blocks[0][0]))
times = [r["time"] for b in blocks for r in b]
print(all(a < b for a, b in zip(times, times[1:])), [b[0]["B"] for b in blocks])
)");
  const std::string command =
      "python3 " + (dir / "read.py").string() + " " + (dir / "pendulum.csv").string() + " 2>&1";
  std::string out;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr) out += buffer;
    EXPECT_EQ(::pclose(p), 0) << out;
  }
  EXPECT_EQ(out,
            "3 [1000, 1000, 1000] ['A', 'B', 'angle', 'angle_unwrapped', 'drive_phase', "
            "'time', 'velocity', 'w']\n"
            "True [0.05, 0.1, 0.1]\n");
}

}  // namespace
