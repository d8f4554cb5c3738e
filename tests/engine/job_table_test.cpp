#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "jobs/job_table.h"
#include "test_support.h"

namespace sumworks {
namespace {

// A script of table operations: "I<key>" IO_Initialize, "R<key>" IO_Release, "F<key>" a lookup
// through the export frame. Then what the table holds afterwards.
struct TableCase {
    const char* name;
    std::vector<std::string> script;
    std::vector<int32_t> keysInSlots;  // slots 0 .. count-1; -1 for a released slot
    // Room in the table, not slots in use: it stays 8 for up to eight keys and becomes 16 with the
    // ninth.
    int32_t capacity;
    bool compactionPending;
    std::vector<int32_t> found;  // keys that must be found afterwards, each with its own job
};

void PrintTo(const TableCase& c, std::ostream* out) {
    *out << c.name;
}

class JobTableScript : public testing::TestWithParam<TableCase> {};

TEST_P(JobTableScript, LeavesTheTableAsExpected) {
    const TableCase& c = GetParam();
    JobTable table;
    for (const std::string& step : c.script) {
        // The rest of the step is parsed as a signed number, so "I-1" initialises key -1. A step
        // without digits makes stoi throw, which fails the test.
        const int32_t key = std::stoi(step.substr(1));
        switch (step[0]) {
            case 'I':
                ASSERT_TRUE(table.Initialize(key)) << step;
                break;
            case 'R':
                ASSERT_TRUE(table.Release(key)) << step;
                break;
            // Run for its side effect, so a miss is fine: F99 finds nothing, yet it turns the
            // slots 10, -1, 30 into 10, 30 and clears the pending flag.
            case 'F':
                (void)table.Find(key);
                break;
        }
    }
    // The layout is read before the lookups below, since a Find may compact. For the same reason
    // the case that expects a pending compaction lists no keys to find.
    std::vector<int32_t> keys;
    for (int32_t slot = 0; slot < table.count(); ++slot) {
        keys.push_back(table.KeyAt(slot));
    }
    EXPECT_EQ(keys, c.keysInSlots);
    EXPECT_EQ(table.capacity(), c.capacity);
    EXPECT_EQ(table.compactionPending(), c.compactionPending);
    std::vector<Job*> jobs;
    for (int32_t key : c.found) {
        Job* job = table.Find(key);
        ASSERT_NE(job, nullptr) << "key " << key;
        for (Job* other : jobs) {
            EXPECT_NE(job, other) << "key " << key << " shares a job";
        }
        jobs.push_back(job);
    }
}

// In the last case keys 1 to 8 fill the table and R3 leaves a hole. I9 then gets its room from
// compaction, so 9 lands in slot 7 and the capacity stays 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, JobTableScript,
    testing::Values(
        TableCase{"EightKeysFit",
                  {"I1", "I2", "I3", "I4", "I5", "I6", "I7", "I8"},
                  {1, 2, 3, 4, 5, 6, 7, 8},
                  8,
                  false,
                  {1, 2, 3, 4, 5, 6, 7, 8}},
        TableCase{"NinthKeyDoublesCapacity",
                  {"I1", "I2", "I3", "I4", "I5", "I6", "I7", "I8", "I9"},
                  {1, 2, 3, 4, 5, 6, 7, 8, 9},
                  16,
                  false,
                  {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        TableCase{"SameKeyTwiceIsOneJob", {"I4", "I4"}, {4}, 8, false, {4}},
        TableCase{"ReleaseWaitsForTheNextExport",
                  {"I10", "I20", "I30", "R20"},
                  {10, -1, 30},
                  8,
                  true,
                  {}},
        TableCase{"CompactionKeepsOrder",
                  {"I10", "I20", "I30", "R20", "F99"},
                  {10, 30},
                  8,
                  false,
                  {10, 30}},
        TableCase{"ReAddedKeyGoesBehindTheLiveOnes",
                  {"I10", "I20", "I30", "R10", "I10"},
                  {20, 30, 10},
                  8,
                  false,
                  {20, 30, 10}},
        TableCase{"ReleaseOfUnknownKeyChangesNothing", {"I10", "R99"}, {10}, 8, false, {10}},
        TableCase{
            "MinusOneIsAKeyLikeAnyOther", {"I5", "I-1", "R5", "I7"}, {-1, 7}, 8, false, {-1, 7}},
        TableCase{"GrowthAfterReleasesCompactsFirst",
                  {"I1", "I2", "I3", "I4", "I5", "I6", "I7", "I8", "R3", "I9"},
                  {1, 2, 4, 5, 6, 7, 8, 9},
                  8,
                  false,
                  {1, 2, 4, 5, 6, 7, 8, 9}}),
    [](const auto& info) { return std::string(info.param.name); });

int32_t NoCallback(int32_t, int64_t, int32_t, int32_t, int32_t) {
    return 0;
}

TEST(JobTable, InitializeResetsTheSameJobAndKeepsItsCallback) {
    enginetest::TempDir dir;
    const std::string path = dir.MakeFile("data", 10);
    JobTable table;
    ASSERT_TRUE(table.Initialize(1));
    Job* job = table.Find(1);
    job->callback = NoCallback;
    job->callbackUser1 = 7;
    job->callbackUser2 = 8;
    job->appendRawDigest = 1;
    ASSERT_TRUE(job->input.open(path.c_str()));
    job->SetState(JobState::Finished);
    job->SetBytesDone(10);
    job->SetCancelRequested(1);

    ASSERT_TRUE(table.Initialize(1));
    EXPECT_EQ(table.Find(1), job);
    EXPECT_EQ(table.count(), 1);
    EXPECT_EQ(job->State(), JobState::Idle);
    EXPECT_EQ(job->BytesDone(), 0u);
    EXPECT_EQ(job->CancelRequested(), 0);
    EXPECT_FALSE(job->input.isOpen());
    EXPECT_EQ(job->input.size(), 0u);
    EXPECT_EQ(job->callback, &NoCallback);
    EXPECT_EQ(job->callbackUser1, 7);
    EXPECT_EQ(job->callbackUser2, 8);
    EXPECT_EQ(job->appendRawDigest, 1);
}

TEST(JobTable, ReleaseAndTeardownCloseTheInputs) {
    enginetest::TempDir dir;
    const std::string path = dir.MakeFile("data", 10);
    const size_t fdsBefore = enginetest::CountEntries("/proc/self/fd");
    {
        JobTable table;
        for (int32_t key : {1, 2, 3}) {
            ASSERT_TRUE(table.Initialize(key));
            ASSERT_TRUE(table.Find(key)->input.open(path.c_str()));
        }
        table.Find(1)->digest = CreateDigest(5);
        EXPECT_EQ(enginetest::CountEntries("/proc/self/fd"), fdsBefore + 3);
        ASSERT_TRUE(table.Release(1));
        EXPECT_EQ(enginetest::CountEntries("/proc/self/fd"), fdsBefore + 2);
        EXPECT_EQ(table.Find(1), nullptr);
        ASSERT_TRUE(table.Release(2));  // left uncompacted for the teardown
    }
    EXPECT_EQ(enginetest::CountEntries("/proc/self/fd"), fdsBefore);
}

}  // namespace
}  // namespace sumworks
