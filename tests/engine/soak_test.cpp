#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "pipeline/thread_handle.h"
#include "sumworks.h"
#include "test_support.h"

#ifndef SUMWORKS_SOAK_SCALE
#define SUMWORKS_SOAK_SCALE 1
#endif

namespace {

// Counts closing notices by the run number carried in user value 1, so that a notice of an
// earlier run on the same key is never taken for the current one.
class Closings {
public:
    static int32_t Callback(int32_t type, int64_t, int32_t, int32_t run, int32_t) {
        if (type == SW_PROGRESS_DONE || type == SW_PROGRESS_CANCELLED ||
            type == SW_PROGRESS_FAILED) {
            std::lock_guard lock(mutex_);
            if (type == SW_PROGRESS_DONE && run == expectedRun_[run % kSlots]) {
                ++done_;
            } else {
                ++other_;
            }
            changed_.notify_all();
        }
        return 0;
    }
    static void Reset() {
        std::lock_guard lock(mutex_);
        done_ = 0;
        other_ = 0;
    }
    static void Expect(int32_t run) {
        std::lock_guard lock(mutex_);
        expectedRun_[run % kSlots] = run;
    }
    // Waits until `count` runs have ended with DONE; false when one ended otherwise or when
    // the patience runs out.
    static bool WaitForDone(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, enginetest::kPatience,
                          [count] { return done_ >= count || other_ > 0; });
        return done_ == count && other_ == 0;
    }

    static constexpr int kSlots = 64;

private:
    static inline std::mutex mutex_;
    static inline std::condition_variable changed_;
    static inline int done_ = 0;
    static inline int other_ = 0;
    static inline int32_t expectedRun_[kSlots] = {};
};

enum class Mode { RunNowWithoutCallback, RunNowWithCallback, QueuedWithCallback };

struct SoakCase {
    const char* name;
    Mode mode;
    int runs;  // runs in all, spread over `keys` jobs
    int keys;
};

void PrintTo(const SoakCase& c, std::ostream* out) {
    *out << c.name;
}

class Soak : public testing::TestWithParam<SoakCase> {};

// Many runs on a few keys must leave no thread, file descriptor or memory (the leak check of
// the sanitizer builds) behind, and every run must give the file's digest.
TEST_P(Soak, ManyRunsLeaveNothingBehind) {
    const SoakCase& c = GetParam();
    Closings::Reset();
    const bool withCallback = c.mode != Mode::RunNowWithoutCallback;
    const int32_t async = c.mode == Mode::QueuedWithCallback ? 1 : 0;
    enginetest::TempDir dir;
    const std::vector<uint8_t> data = enginetest::PatternBytes(20000);
    const std::string path = dir.MakeFile("input", data);
    std::vector<std::string> expected(SW_METHOD_BLAKE2B + 1);
    for (int32_t method = 1; method <= SW_METHOD_BLAKE2B; ++method) {
        expected[method] = enginetest::ExpectedText(method, data);
    }
    const int32_t firstKey = 1000 * (static_cast<int32_t>(c.mode) + 1);
    std::vector<std::array<char, 257>> buffers(static_cast<size_t>(c.keys));

    // Count after a first run.
    ASSERT_EQ(IO_Initialize(firstKey), 1);
    ASSERT_EQ(IO_Input_Set(firstKey, path.c_str(), 1, 0), 1);
    ASSERT_EQ(IO_Output_Set(firstKey, buffers[0].data(), 0, 0), 1);
    ASSERT_EQ(HashCalc(firstKey, 1, 0, 0), 1);
    const size_t threadsBefore = enginetest::CountEntries("/proc/self/task");
    const uint64_t spawnedBefore = sumworks::ThreadHandle::SpawnedThreadCount();
    const size_t fdsBefore = enginetest::CountEntries("/proc/self/fd");

    int started = 0;
    for (int round = 0; started < c.runs; ++round) {
        const int first = started;
        for (int slot = 0; slot < c.keys && started < c.runs; ++slot, ++started) {
            const int32_t key = firstKey + slot;
            const int32_t run = started;
            buffers[slot][0] = 0;
            Closings::Expect(run);
            ASSERT_EQ(IO_Initialize(key), 1) << "run " << run;
            ASSERT_EQ(IO_Input_Set(key, path.c_str(), 1, 0), 1);
            ASSERT_EQ(IO_Output_Set(key, buffers[slot].data(), 0, 0), 1);
            ASSERT_EQ(IO_CallBack(key, withCallback ? Closings::Callback : nullptr, run, 0), 1);
            // Queued runs go to queue 3 and, every third, to the unlimited queue 0.
            ASSERT_EQ(HashCalc(key, 1 + run % SW_METHOD_BLAKE2B, async, run % 3 == 0 ? 1 : 0), 1);
        }
        if (withCallback) {
            ASSERT_TRUE(Closings::WaitForDone(started)) << "round " << round;
        }
        for (int run = first; run < started; ++run) {
            ASSERT_EQ(std::string(buffers[run - first].data()),
                      expected[1 + run % SW_METHOD_BLAKE2B])
                << "run " << run;
        }
    }
    // Runs take no thread of their own: the workers and the one notifier are all that the
    // runs may have added, however many there were. Workers are as many as the places (queue
    // 0's, the two of queues 1 to 5) and the runs beside them: this test's one caller has at
    // most one run-now run waiting for a worker while the last one's is still on its way back.
    const size_t kept = static_cast<size_t>(IO_Concurrency()) + 2 + 1 + 1;
    EXPECT_LE(enginetest::CountEntries("/proc/self/task"), threadsBefore + kept)
        << threadsBefore << " threads before";
    for (int slot = 0; slot < c.keys; ++slot) {
        EXPECT_EQ(IO_Release(firstKey + slot), 1);
    }
    EXPECT_EQ(enginetest::CountEntries("/proc/self/fd"), fdsBefore - 1)
        << "every descriptor closed, the first key's input too";
    EXPECT_LE(sumworks::ThreadHandle::SpawnedThreadCount() - spawnedBefore, kept)
        << "no thread per run";
}

INSTANTIATE_TEST_SUITE_P(Modes, Soak,
                         testing::Values(SoakCase{"RunNowWithoutCallback",
                                                  Mode::RunNowWithoutCallback,
                                                  10000 / SUMWORKS_SOAK_SCALE, 1},
                                         SoakCase{"RunNowWithCallback", Mode::RunNowWithCallback,
                                                  200 / SUMWORKS_SOAK_SCALE, 1},
                                         SoakCase{"QueuedWithCallback", Mode::QueuedWithCallback,
                                                  240 / SUMWORKS_SOAK_SCALE, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
