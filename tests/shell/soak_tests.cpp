// SPDX-License-Identifier: MIT
// The kiosk: zantrell in repeat mode for a whole day of virtual time, across midnight.
#include <gtest/gtest.h>

#include <fstream>

#include "programs/tables.h"
#include "tests/support/headless_run.h"

namespace {

// AddressSanitizer keeps freed memory in quarantine, so resident memory says nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentMemoryMeaningful = false;
#else
constexpr bool kResidentMemoryMeaningful = true;
#endif
#else
constexpr bool kResidentMemoryMeaningful = true;
#endif

// Resident memory of this process in kilobytes.
long residentKB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * 4;
}

TEST(Kiosk, ZantrellRunsADayInRepeatModeWithFlatMemory) {
  support::HeadlessRun run;
  run.tail = "R";
  run.until = 86400;
  std::vector<long> memory;
  for (double t : {20000.0, 50000.0, 60000.0, 86000.0})
    run.at(t, [&](pc::Pc&) { memory.push_back(residentKB()); });
  run.capture(86390.0, "late");
  EXPECT_EQ(run.run(programs::zantrellMain), 124);
  ASSERT_EQ(memory.size(), 4u);
  if (kResidentMemoryMeaningful) {
    EXPECT_LT(memory[3] - memory[0], 4096)
        << "resident memory grew from " << memory[0] << " KB to " << memory[3] << " KB";
  }
  EXPECT_NEAR(run.endSeconds(), 86400, 1);
  // Still running its script the next morning.
  EXPECT_TRUE(run.errors.empty()) << run.errors;
  EXPECT_EQ(run.pc().dateText(), "01-05-1993");
  EXPECT_FALSE(run.shot("late").contains("Internal error"));
}

}  // namespace
