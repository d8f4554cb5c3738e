#include <gtest/gtest.h>

#include <cstring>

#include "pipeline/thread_handle.h"
#include "sumworks.h"
#include "test_support.h"

#ifndef SUMWORKS_SOAK_RUNS
#define SUMWORKS_SOAK_RUNS 10000
#endif

namespace {

// Runs on one key, run-now and without a callback, must leave no thread, file descriptor or
// memory (the leak check of the sanitizer builds) behind.
TEST(Soak, ManyRunsOnOneKeyLeaveNothingBehind) {
    enginetest::TempDir dir;
    const std::vector<uint8_t> data = enginetest::PatternBytes(20000);
    const std::string path = dir.MakeFile("input", data);
    const std::string expected = enginetest::ExpectedText(1, data);
    constexpr int32_t kKey = 99;
    char buffer[257];

    // The first run starts the scheduler thread, which stays; count after it.
    ASSERT_EQ(IO_Initialize(kKey), 1);
    ASSERT_EQ(IO_Input_Set(kKey, path.c_str(), 1, 0), 1);
    ASSERT_EQ(IO_Output_Set(kKey, buffer, 0, 0), 1);
    ASSERT_EQ(HashCalc(kKey, 1, 0, 0), 1);
    const size_t threadsBefore = enginetest::CountEntries("/proc/self/task");
    const size_t fdsBefore = enginetest::CountEntries("/proc/self/fd");

    for (int run = 0; run < SUMWORKS_SOAK_RUNS; ++run) {
        buffer[0] = 0;
        ASSERT_EQ(IO_Initialize(kKey), 1);
        ASSERT_EQ(IO_Input_Set(kKey, path.c_str(), 1, 0), 1);
        ASSERT_EQ(IO_Output_Set(kKey, buffer, 0, 0), 1);
        ASSERT_EQ(HashCalc(kKey, 1 + run % 6, 0, 0), 1);
        if (run % 6 == 0) {
            ASSERT_EQ(std::string(buffer), expected) << "run " << run;
        }
    }
    EXPECT_EQ(enginetest::CountEntries("/proc/self/task"), threadsBefore);
    EXPECT_EQ(enginetest::CountEntries("/proc/self/fd"), fdsBefore);
    EXPECT_LE(sumworks::ThreadHandle::LiveThreadCount(), 2u)
        << "ended reader threads are joined, not piled up";
    EXPECT_EQ(IO_Release(kKey), 1);
}

}  // namespace
