/*
 * Drives the exported C functions of the engine with real files, then compares what they write and
 * report with digests computed directly. The fixture's Prepare registers a key, opens its input,
 * sets its output buffer and optionally a notice log; HashCalc then runs the job at once or queues
 * it. Internal reaches past the integer key to the Job, so tests can check state, ticket and
 * digest that the exports do not return. Jobs live in a library-wide table shared by the tests, so
 * keys are not reused and teardown waits for runs to end before releasing them. Later fixtures
 * hold runs inside their first notice to test cancelling, refusal and withdrawal without depending
 * on timing.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>

#include "bound_socket.h"
#include "library.h"
#include "pipeline/cpu_budget.h"
#include "pipeline/hash_calc.h"
#include "pipeline/thread_handle.h"
#include "sumworks.h"
#include "test_support.h"

namespace sumworks {
namespace {

using namespace std::chrono_literals;
using enginetest::Eventually;
using enginetest::NoticeLog;
using enginetest::PatternBytes;
using enginetest::TempDir;

// Fill byte put into a result buffer before a run, so a byte that still holds it shows that the
// engine did not write there.
constexpr char kUntouched = '?';
// 49169 bytes: three blocks of 16384 and 17 more. The odd size means that reading in blocks of a
// power of two ends with a short last block.
constexpr size_t kFileSize = 3 * 16384 + 17;

// Returns null for a key without a job. The tests dereference the result directly only for keys
// that Prepare has set up.
Job* Internal(int32_t key) {
    return Library::Instance().table().Find(key);
}

using Sequence = std::vector<std::pair<int32_t, int64_t>>;

// Keeps type and value and drops the rest, such as the delivering thread, so a whole run's notices
// can be compared with a literal list.
Sequence TypesAndValues(const std::vector<enginetest::Notice>& notices) {
    Sequence result;
    for (const auto& notice : notices) {
        result.emplace_back(notice.type, notice.value);
    }
    return result;
}

// A failed IO_State is recorded but does not stop the test, because the fatal ASSERT macros cannot
// be used in a function that returns a value.
int32_t StateOf(int32_t key) {
    int32_t state = -1;
    EXPECT_EQ(IO_State(key, &state), 1);
    return state;
}

// Keys of their own per test, released at the end once their runs are over.
class Exports : public testing::Test {
protected:
    // IO_Release answers 0 while a run is in progress, so the run must be over first. A job whose
    // run was never made has no runEnded, and a withdrawn run never started, so neither is waited
    // for. Releasing a key that names no job still gives 1.
    void TearDown() override {
        for (int32_t key : keys_) {
            if (Job* job = Internal(key)) {
                EXPECT_TRUE(Eventually([&] { return !job->RunInProgress(); })) << "key " << key;
                if (job->runEnded && job->ticket->load() != TicketWithdrawn) {
                    EXPECT_TRUE(job->runEnded->Wait(enginetest::kPatience));
                }
            }
            EXPECT_EQ(IO_Release(key), 1);
        }
    }

    // A job over `path` writing into `buffer`, reporting to `log` when given.
    int32_t Prepare(const std::string& path, char* buffer, const NoticeLog* log = nullptr,
                    int32_t raw = 0) {
        const int32_t key = nextKey_++;
        // Recorded before the setup calls, so TearDown releases the key even when one of the
        // expectations below fails.
        keys_.push_back(key);
        EXPECT_EQ(IO_Initialize(key), 1);
        EXPECT_EQ(IO_Input_Set(key, path.c_str(), 1, 0), 1);
        EXPECT_EQ(IO_Output_Set(key, buffer, 0, raw), 1);
        if (log != nullptr) {
            EXPECT_EQ(IO_CallBack(key, NoticeLog::Callback, log->Id(), 77), 1);
        }
        return key;
    }

    // As a fixture member it is destroyed after TearDown, so the input files outlast the runs that
    // read them.
    TempDir dir_;
    std::vector<int32_t> keys_;
    // Static because googletest builds a new fixture object for each test while the job table
    // stays. A counter per object would hand out 5000 again and again.
    static inline int32_t nextKey_ = 5000;
};

// The exports fall into two groups for an unknown key: those that need a job answer 0, while
// release, wait, suspend and configuration answer 1 regardless.
TEST_F(Exports, KeysThatNameNoJobTouchNothing) {
    char buffer[8] = "same";
    const std::string path = dir_.MakeFile("input", 10);
    int32_t state = 1234;
    const int32_t unknown = 424242;
    EXPECT_EQ(IO_Input_Set(unknown, path.c_str(), 1, 0), 0);
    EXPECT_EQ(IO_Output_Set(unknown, buffer, 0, 0), 0);
    EXPECT_EQ(IO_CallBack(unknown, NoticeLog::Callback, 0, 0), 0);
    EXPECT_EQ(HashCalc(unknown, 2, 1, 0), 0);
    EXPECT_EQ(IO_State(unknown, &state), 0);
    EXPECT_EQ(state, 1234) << "the state word is not written";
    EXPECT_EQ(IO_Cansel(unknown, 1), 0);
    EXPECT_EQ(IO_Release(unknown), 1);
    EXPECT_EQ(IO_Wait(unknown, 2, 3), 1);
    EXPECT_EQ(IO_Suspend(unknown, 2), 1);
    EXPECT_EQ(Set_Config(unknown, 2, 3, 4), 1);
    EXPECT_STREQ(buffer, "same");
    EXPECT_EQ(Internal(unknown), nullptr);
    // Unlike the state word above, the error word is written even for an unknown key: -1 must
    // become 0.
    int32_t error = -1;
    EXPECT_EQ(IO_Input_Error(unknown, &error), SW_INPUT_REFUSED);
    EXPECT_EQ(error, 0);
}

// The budget follows the affinity mask (taskset) and never exceeds it.
TEST(Concurrency, IsWithinTheAffinityMaskAndAtLeastOne) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    EXPECT_GE(IO_Concurrency(), 1);
    EXPECT_LE(IO_Concurrency(), CPU_COUNT(&set));
}

TEST(Concurrency, QuotaTextGivesWholeCpusRoundedUp) {
    const struct {
        const char* text;
        int32_t cpus;
    } cases[] = {
        {"max 100000\n", 0},
        {"200000 100000\n", 2},
        {"150000 100000", 2},
        {"50000 100000\n", 1},
        {"", 0},
        {"junk", 0},
        {"-1 100000", 0},
        {"100000 0", 0},
        {"100000 x", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sumworks::CpusOfQuota(c.text), c.cpus) << c.text;
    }
}

TEST_F(Exports, InputThatCannotBeOpenedLeavesNoOpenInput) {
    const std::string good = dir_.MakeFile("good", 10);
    const std::string unreadable = dir_.MakeFile("unreadable", 10);
    chmod(unreadable.c_str(), 0);
    const std::string fifo = dir_.path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        int32_t mode;
        int32_t length;
        int32_t result;
    };
    // A length of 0 takes the name up to its terminator. With a length of good.size(), "-and-more"
    // is cut off and the good file opens; one byte more takes in the terminator, and a name with a
    // zero in it is refused.
    std::vector<Case> cases = {
        {good, 1, 0, 1},
        {"", 1, 0, 0},
        {dir_.path() + "/missing", 1, 0, 0},
        {dir_.path(), 1, 0, 0},
        {fifo, 1, 0, 0},
        {good, 0x211, 0, 1},                                   // another mode: the mode word
        {good + "-and-more", 0x211, int32_t(good.size()), 1},  // only `length` bytes name it
        {good, 0x211, int32_t(good.size() + 1), 0},            // a zero inside the name
        {good, 0x2, 0, 0},                                     // no creation bit opens nothing
    };
    if (geteuid() != 0) {  // root reads whatever it likes
        cases.push_back({unreadable, 1, 0, 0});
    }
    char buffer[80];
    const int32_t key = Prepare(good, buffer);
    for (const Case& c : cases) {
        // A good input is opened before each case, so finding none open afterwards proves that the
        // failed call also dropped the earlier one.
        ASSERT_EQ(IO_Input_Set(key, good.c_str(), 1, 0), 1);
        EXPECT_EQ(IO_Input_Set(key, c.path.c_str(), c.mode, c.length), c.result)
            << c.path << " mode " << c.mode << " length " << c.length;
        EXPECT_EQ(Internal(key)->input.isOpen(), c.result == 1) << c.path;
    }
}

// The engine tells why its own open failed, with the errno behind it, for every kind of name a
// caller may hand it; a pipe or socket is turned down at once.
TEST_F(Exports, InputErrorTellsWhyTheOpenFailed) {
    const std::string good = dir_.MakeFile("good", 10);
    const std::string unreadable = dir_.MakeFile("unreadable", 10);
    ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);
    const std::string fifo = dir_.path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string socketPath = dir_.path() + "/socket";
    // Stays in scope for the whole test, so the path names a bound socket while the cases run.
    const testsupport::BoundSocket socketAtPath(socketPath);
    ASSERT_TRUE(socketAtPath.valid());
    struct Case {
        const char* what;
        std::string path;
        int32_t mode;
        int32_t reason;
        int32_t error;
    };
    // The expected error is 0 where the engine turns the input down by its own rule, not because a
    // system call failed. A socket path gives ENXIO because that is what open reports for one. The
    // name of 300 letters exceeds the 255 bytes Linux file systems commonly allow for one name.
    std::vector<Case> cases = {
        {"a regular file", good, 1, SW_INPUT_OK, 0},
        {"a missing file", dir_.path() + "/missing", 1, SW_INPUT_NOT_FOUND, ENOENT},
        {"a file as a folder", good + "/inside", 1, SW_INPUT_NOT_FOUND, ENOTDIR},
        {"a name too long", dir_.path() + "/" + std::string(300, 'n'), 1, SW_INPUT_NOT_FOUND,
         ENAMETOOLONG},
        {"an empty name", "", 1, SW_INPUT_NOT_FOUND, ENOENT},
        {"a folder", dir_.path(), 1, SW_INPUT_FOLDER, EISDIR},
        {"a FIFO", fifo, 1, SW_INPUT_NOT_A_FILE, 0},
        {"a socket", socketPath, 1, SW_INPUT_NOT_A_FILE, ENXIO},
        {"a character device", "/dev/null", 1, SW_INPUT_NOT_A_FILE, 0},
        {"a mode that would write", good, 0x2, SW_INPUT_REFUSED, 0},
        {"a regular file in a spelled-out mode", good, 0x211, SW_INPUT_OK, 0},
    };
    if (geteuid() != 0) {  // root reads whatever it likes
        cases.push_back(
            {"a file without permission", unreadable, 1, SW_INPUT_NO_PERMISSION, EACCES});
    }
    char buffer[80];
    const int32_t key = Prepare(good, buffer);
    for (const Case& c : cases) {
        // Leaves "not found" with ENOENT behind before each case, so the rows that expect
        // SW_INPUT_OK also prove that a successful open clears the previous reason.
        ASSERT_EQ(IO_Input_Set(key, (dir_.path() + "/missing").c_str(), 1, 0), 0);
        EXPECT_EQ(IO_Input_Set(key, c.path.c_str(), c.mode, 0), c.reason == SW_INPUT_OK ? 1 : 0)
            << c.what;
        int32_t error = -1;
        EXPECT_EQ(IO_Input_Error(key, &error), c.reason) << c.what;
        EXPECT_EQ(error, c.error) << c.what << ": " << std::strerror(error);
        // The error pointer may be null, and asking once does not use up the reason.
        EXPECT_EQ(IO_Input_Error(key, nullptr), c.reason) << c.what << ", asked again";
    }

    EXPECT_EQ(IO_Input_Set(key, nullptr, 1, 0), 0);
    EXPECT_EQ(IO_Input_Error(key, nullptr), SW_INPUT_REFUSED);
    EXPECT_EQ(IO_Initialize(key), 1);
    int32_t error = -1;
    EXPECT_EQ(IO_Input_Error(key, &error), SW_INPUT_OK) << "initialising clears the reason";
    EXPECT_EQ(error, 0);
}

// Modes other than 1 may spell out the read-only open and nothing more: an input setter that
// writes, creates or truncates would change the caller's files.
TEST_F(Exports, InputModesThatWouldChangeAFileAreRefused) {
    const std::vector<uint8_t> data = PatternBytes(100);
    const std::string existing = dir_.MakeFile("existing", data);
    const std::string missing = dir_.path() + "/missing";
    char buffer[80];
    const int32_t key = Prepare(existing, buffer);
    struct Case {
        int32_t mode;
        int32_t result;
    };
    // The refused modes include accepted ones with one bit added: 0x213 is 0x211 with the write
    // bit 0x2, and 0x611 is 0x211 with 0x400. A check that only looked for the read bits would let
    // both through.
    const Case cases[] = {
        {1, 1},     {SW_OPEN_READ | SW_OPEN_EXISTING, 1},
        {0x211, 1}, {0x2, 0},
        {0x3, 0},   {0x102, 0},  // write, create always: would truncate
        {0x100, 0}, {0x101, 0},
        {0x400, 0}, {0x401, 0},  // open always: would create
        {0x213, 0}, {0x611, 0},
        {-1, 0},
    };
    for (const Case& c : cases) {
        for (const std::string& path : {existing, missing}) {
            ASSERT_EQ(IO_Input_Set(key, existing.c_str(), 1, 0), 1);
            // The missing file must fail under the accepted modes too, since none of them may
            // create it.
            const int32_t expected = path == existing ? c.result : 0;
            EXPECT_EQ(IO_Input_Set(key, path.c_str(), c.mode, 0), expected)
                << path << " mode " << c.mode;
            EXPECT_EQ(Internal(key)->input.isOpen(), expected == 1);
        }
        // Comparing the content catches truncation and writing, which the return value alone would
        // not show. It runs after both paths have been tried with the mode.
        EXPECT_EQ(enginetest::ReadWholeFile(existing), data) << "mode " << c.mode;
        EXPECT_NE(access(missing.c_str(), F_OK), 0) << "mode " << c.mode << " created a file";
    }
}

TEST_F(Exports, NullPointersAreRefused) {
    const std::string path = dir_.MakeFile("input", 10);
    char buffer[80] = "before";
    const int32_t key = Prepare(path, buffer);
    EXPECT_EQ(IO_State(key, nullptr), 0);
    EXPECT_EQ(IO_Output_Set(key, nullptr, 0, 0), 0);
    EXPECT_EQ(IO_Input_Set(key, nullptr, 1, 0), 0);
    // A non-zero length must not lead to four bytes being read from a null pointer.
    EXPECT_EQ(IO_Input_Set(key, nullptr, 0x211, 4), 0);
    EXPECT_FALSE(Internal(key)->input.isOpen());
    // The refused null path closed the input that Prepare had opened, so it has to be set again.
    // The output is not set again, because a refused null buffer leaves the earlier one in force.
    ASSERT_EQ(IO_Input_Set(key, path.c_str(), 1, 0), 1);
    ASSERT_EQ(HashCalc(key, 2, 0, 0), 1);
    EXPECT_EQ(std::strlen(buffer), 8u) << "the refused buffer left the job's own in place";
}

// Every run reads the whole input from its start into the job's output, however often it runs,
// and announces the input's size as it is at the start of the run.
TEST_F(Exports, EveryRunReadsTheInputFromItsStart) {
    std::vector<uint8_t> data = PatternBytes(kFileSize);
    const std::string path = dir_.MakeFile("input", data);
    char buffer[257];
    NoticeLog logs[4];
    const int32_t key = Prepare(path, buffer);
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        if (run == 2) {
            // Appends behind the job's back, with no new IO_Input_Set. The third run must announce
            // and hash 49169 + 20000 = 69169 bytes, which fails if the size is remembered from the
            // first open.
            const std::vector<uint8_t> more = PatternBytes(20000);
            std::ofstream(path, std::ios::binary | std::ios::app)
                .write(reinterpret_cast<const char*>(more.data()), std::streamsize(more.size()));
            data.insert(data.end(), more.begin(), more.end());
        }
        // HashCalc has to clear a leftover request, or this run would end as cancelled and the
        // wait for the done notice would fail.
        if (run == 3) {
            Internal(key)->SetCancelRequested(1);  // as a cancel of an earlier run leaves it
        }
        std::memset(buffer, kUntouched, sizeof buffer);
        ASSERT_EQ(IO_CallBack(key, NoticeLog::Callback, logs[run].Id(), 0), 1);
        ASSERT_EQ(HashCalc(key, 4, run % 2, 0), 1);  // run now and queued in turn
        ASSERT_TRUE(logs[run].WaitFor(SW_PROGRESS_DONE));
        const auto notices = logs[run].ReaderNotices();
        ASSERT_FALSE(notices.empty());
        EXPECT_EQ(notices.front().type, SW_PROGRESS_START);
        EXPECT_EQ(notices.front().value, static_cast<int64_t>(data.size()));
        EXPECT_EQ(std::string(buffer), enginetest::ExpectedText(4, data));
        // The done notice arrives before the run has fully ended. Without both waits the next
        // round's IO_CallBack could be refused because a run is still in progress.
        ASSERT_TRUE(Eventually([&] { return !Internal(key)->RunInProgress(); }));
        ASSERT_TRUE(Internal(key)->runEnded->Wait(enginetest::kPatience));
    }
}

// Which part of the setup is left out after the job has been initialised again.
enum class Missing { InputFailedToOpen, InputNeverSet, OutputNotSetAgain };

struct MissingCase {
    const char* name;
    Missing missing;
};

// googletest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const MissingCase& c, std::ostream* out) {
    *out << c.name;
}

class ExportsUnprepared : public Exports, public testing::WithParamInterface<MissingCase> {};

// A run with nothing to read or nowhere to write is a failure, never the digest of no data.
TEST_P(ExportsUnprepared, RunEndsFailedAndWritesNothing) {
    const std::string path = dir_.MakeFile("input", kFileSize);
    char buffer[257];
    const int32_t key = Prepare(path, buffer);
    // The earlier run gives the job a real input, output and digest. IO_Initialize must drop them,
    // or the cases below would succeed with leftovers.
    ASSERT_EQ(HashCalc(key, 4, 0, 0), 1);  // a completed run before
    ASSERT_EQ(IO_Initialize(key), 1);
    switch (GetParam().missing) {
        case Missing::InputFailedToOpen:
            ASSERT_EQ(IO_Input_Set(key, (dir_.path() + "/missing").c_str(), 1, 0), 0);
            ASSERT_EQ(IO_Output_Set(key, buffer, 0, 0), 1);
            break;
        case Missing::InputNeverSet:
            ASSERT_EQ(IO_Output_Set(key, buffer, 0, 0), 1);
            break;
        // The input is valid here. Only the buffer is missing, and the one from before the
        // initialisation must not be written to.
        case Missing::OutputNotSetAgain:
            ASSERT_EQ(IO_Input_Set(key, path.c_str(), 1, 0), 1);
            break;
    }
    std::memset(buffer, kUntouched, sizeof buffer);
    // HashCalc still answers 1 for such a run, because the failure is reported through the
    // notices. The second pass starts without initialising again, so a failed run must leave the
    // job usable.
    for (int32_t async : {1, 0}) {
        NoticeLog log;
        ASSERT_EQ(IO_CallBack(key, NoticeLog::Callback, log.Id(), 0), 1);
        ASSERT_EQ(HashCalc(key, 4, async, 0), 1);
        ASSERT_TRUE(log.WaitFor(SW_PROGRESS_FAILED)) << "async " << async;
        // The log is local to this pass, and the next pass changes the callback, so the run has to
        // be over before going on.
        ASSERT_TRUE(Internal(key)->runEnded->Wait(enginetest::kPatience));
        EXPECT_EQ(TypesAndValues(log.ReaderNotices()),
                  (Sequence{{SW_PROGRESS_START, 0}, {SW_PROGRESS_FAILED, 0}}));
        EXPECT_EQ(StateOf(key), SW_STATE_FINISHED);
        EXPECT_EQ(buffer[0], kUntouched);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Missing, ExportsUnprepared,
    testing::Values(MissingCase{"InputFailedToOpen", Missing::InputFailedToOpen},
                    MissingCase{"InputNeverSet", Missing::InputNeverSet},
                    MissingCase{"OutputNotSetAgain", Missing::OutputNotSetAgain}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Exports, UnknownMethodStartsNothing) {
    const std::string path = dir_.MakeFile("input", 10);
    char buffer[80] = "before";
    NoticeLog log;
    const int32_t key = Prepare(path, buffer, &log);
    // The values just outside the valid range on both sides, and a negative one.
    const int32_t refused[] = {0, SW_METHOD_XXH128 + 1, -1};
    for (int32_t method : refused) {
        for (int32_t async : {0, 1}) {
            EXPECT_EQ(HashCalc(key, method, async, 0), 0) << method;
            EXPECT_EQ(Internal(key)->State(), JobState::Idle);
            EXPECT_EQ(Internal(key)->digest, nullptr);
            EXPECT_FALSE(Internal(key)->runEnded) << "no run was ever made";
        }
    }
    EXPECT_TRUE(log.Notices().empty());
    EXPECT_STREQ(buffer, "before");
}

// Priorities 1 to 6 map to queues 0 to 5. Other values go to queue 3, the same as priority 4, so
// an out-of-range priority is not an error.
TEST(HashCalcQueues, PriorityPicksTheQueue) {
    const std::vector<std::pair<int32_t, int>> cases = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4},
                                                        {6, 5}, {0, 3}, {7, 3}, {-1, 3}};
    for (auto [priority, queue] : cases) {
        EXPECT_EQ(QueueForPriority(priority), queue) << "priority " << priority;
    }
}

TEST_F(Exports, QueuedRunWritesTheResultBeforeItsDoneNotice) {
    const std::vector<uint8_t> data = PatternBytes(kFileSize);
    const std::string path = dir_.MakeFile("input", data);
    char buffer[257];
    std::memset(buffer, kUntouched, sizeof buffer);
    NoticeLog log;
    std::string textAtDone;
    // Copies the buffer while the notice is being delivered. Reading it only after WaitFor would
    // miss a result written slightly later than its notice.
    log.SetHook([&](const enginetest::Notice& notice) {
        if (notice.type == SW_PROGRESS_DONE) {
            textAtDone = buffer;
        }
    });
    const int32_t key = Prepare(path, buffer, &log);
    EXPECT_EQ(StateOf(key), SW_STATE_IDLE);
    ASSERT_EQ(HashCalc(key, 2, 1, 0), 1);
    ASSERT_TRUE(log.WaitFor(SW_PROGRESS_DONE));
    ASSERT_TRUE(Internal(key)->runEnded->Wait(enginetest::kPatience));  // the hook is done
    EXPECT_EQ(textAtDone, enginetest::ExpectedText(2, data));
    EXPECT_EQ(StateOf(key), SW_STATE_FINISHED);
    for (const auto& notice : log.Notices()) {
        EXPECT_NE(notice.type, SW_PROGRESS_FAILED);
    }
}

TEST_F(Exports, RawFlagPutsTheDigestBytesAheadOfTheText) {
    const std::vector<uint8_t> data = PatternBytes(kFileSize);
    const std::string path = dir_.MakeFile("input", data);
    const std::vector<uint8_t> bytes = enginetest::ExpectedBytes(5, data);
    const std::string text = enginetest::ExpectedText(5, data);
    ASSERT_EQ(bytes.size(), 32u);
    ASSERT_EQ(text.size(), 64u);
    // Only the value 1 asks for raw bytes; 2 behaves like 0.
    for (int32_t raw : {1, 0, 2}) {
        char buffer[257];
        std::memset(buffer, kUntouched, sizeof buffer);
        const int32_t key = Prepare(path, buffer, nullptr, raw);
        ASSERT_EQ(HashCalc(key, 5, 0, 0), 1) << "run now";
        EXPECT_EQ(StateOf(key), SW_STATE_FINISHED);
        std::string expected;
        if (raw == 1) {
            expected.assign(bytes.begin(), bytes.end());
        }
        expected += text;
        expected.push_back('\0');
        // Compared by explicit length, since raw digest bytes may contain zeros that would end a C
        // string early.
        EXPECT_EQ(std::string(buffer, expected.size()), expected) << "raw flag " << raw;
        // One byte past the terminator must be untouched: index 32 + 64 + 1 = 97 with raw bytes,
        // 65 without.
        EXPECT_EQ(buffer[expected.size()], kUntouched);
    }
}

TEST_F(Exports, RunNowGivesTheSameResultWithAndWithoutACallback) {
    // Without a callback the run happens on the caller's thread; with one, the notices still
    // come from the engine's threads, never the caller's.
    const std::vector<uint8_t> data = PatternBytes(3 * 16384 + 5);
    const std::string path = dir_.MakeFile("input", data);
    NoticeLog log;
    const NoticeLog* const callbacks[] = {nullptr, &log};
    for (const NoticeLog* withLog : callbacks) {
        char buffer[257] = {};
        const int32_t key = Prepare(path, buffer, withLog);
        ASSERT_EQ(HashCalc(key, 6, 0, 0), 1);
        EXPECT_EQ(StateOf(key), SW_STATE_FINISHED);
        EXPECT_EQ(std::string(buffer), enginetest::ExpectedText(6, data));
    }
    // Uses Has and not WaitFor: a run started with async 0 must have delivered its done notice by
    // the time HashCalc returns.
    ASSERT_TRUE(log.Has(SW_PROGRESS_DONE));
    for (const auto& notice : log.Notices()) {
        EXPECT_NE(notice.thread, std::this_thread::get_id()) << "notice " << notice.type;
    }
}

TEST_F(Exports, ManyMoreRunsThanWorkersEachCloseOnceWithTheirOwnResult) {
    // Queue 0 and the limited queues at once, several methods, far more runs than places.
    const int runs = 4 * IO_Concurrency() + 40;
    std::vector<std::vector<uint8_t>> data;
    std::vector<std::unique_ptr<NoticeLog>> logs;
    // Sized once up front, because the jobs keep pointers into these arrays and growing the vector
    // would move them.
    std::vector<std::array<char, 257>> buffers(static_cast<size_t>(runs));
    std::vector<int32_t> keys;
    // The engine's own threads, not the process's: a sanitizer keeps threads of its own.
    const uint64_t spawnedBefore = sumworks::ThreadHandle::SpawnedThreadCount();
    for (int run = 0; run < runs; ++run) {
        // Sizes rise in steps of 977 bytes, and run 0 hashes an empty file, which must end as done
        // and not as failed.
        data.push_back(PatternBytes(static_cast<size_t>(run) * 977));
        const std::string path = dir_.MakeFile("input" + std::to_string(run), data.back());
        logs.push_back(std::make_unique<NoticeLog>());
        keys.push_back(Prepare(path, buffers[run].data(), logs.back().get()));
    }
    for (int run = 0; run < runs; ++run) {
        // Cycles through methods 1 to SW_METHOD_BLAKE2B. One run in four goes to queue 3 by
        // priority 4, the others to queue 0 by priority 1.
        const int32_t method = 1 + run % SW_METHOD_BLAKE2B;
        ASSERT_EQ(HashCalc(keys[run], method, 1, run % 4 == 3 ? 4 : 1), 1) << "run " << run;
    }
    for (int run = 0; run < runs; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(logs[run]->WaitFor(SW_PROGRESS_DONE));
        ASSERT_TRUE(Internal(keys[run])->runEnded->Wait(enginetest::kPatience));
        const auto notices = logs[run]->ReaderNotices();
        ASSERT_GE(notices.size(), 3u);
        EXPECT_EQ(notices.front().type, SW_PROGRESS_START);
        // Counts types from SW_PROGRESS_DONE upwards as closing, so this depends on the numeric
        // order of the notice types.
        const auto closings = std::count_if(notices.begin(), notices.end(), [](const auto& n) {
            return n.type >= SW_PROGRESS_DONE;
        });
        EXPECT_EQ(closings, 1) << "exactly one closing notice";
        EXPECT_EQ(notices.back().type, SW_PROGRESS_DONE);
        EXPECT_EQ(std::string(buffers[run].data()),
                  enginetest::ExpectedText(1 + run % SW_METHOD_BLAKE2B, data[run]));
    }
    // The runs took no thread each: at most the workers of every place and the notifier.
    EXPECT_LE(sumworks::ThreadHandle::SpawnedThreadCount() - spawnedBefore,
              static_cast<uint64_t>(IO_Concurrency()) + 2 + 1);
}

// With no run to stop, the request must not be remembered, or it could cancel the next run.
TEST_F(Exports, CancelOfAnIdleJobOnlyReturnsOne) {
    char buffer[80] = "before";
    const int32_t key = Prepare(dir_.MakeFile("input", 10), buffer);
    EXPECT_EQ(IO_Cansel(key, 1), 1);
    EXPECT_EQ(StateOf(key), SW_STATE_IDLE);
    EXPECT_EQ(Internal(key)->CancelRequested(), 0);
    ASSERT_EQ(HashCalc(key, 1, 0, 0), 1) << "a later run is not affected";
    EXPECT_EQ(std::strlen(buffer), 4u);
}

class ExportsCancel : public Exports, public testing::WithParamInterface<int32_t> {};

TEST_P(ExportsCancel, RunningRunEndsWithCancelledAndWritesNothing) {
    const int32_t wait = GetParam();
    const std::string path = dir_.MakeFile("input", kFileSize);
    char buffer[257];
    std::memset(buffer, kUntouched, sizeof buffer);
    NoticeLog log;
    // Must come before HashCalc, or the run could pass its start notice and finish before the
    // cancel is made.
    log.HoldStart();
    const int32_t key = Prepare(path, buffer, &log);
    ASSERT_EQ(HashCalc(key, 4, 1, 0), 1);
    ASSERT_TRUE(log.WaitFor(SW_PROGRESS_START));
    EXPECT_EQ(StateOf(key), SW_STATE_RUNNING);
    // The run stays in its first notice until the cancel has been asked for.
    Job* job = Internal(key);
    // A thread of its own is needed because IO_Cansel blocks this one. Releasing the run only once
    // the request is visible ensures that it meets the cancel when it goes on.
    std::thread releaser([&] {
        EXPECT_TRUE(Eventually([&] { return job->CancelRequested() == 1; }));
        log.Release();
    });
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(IO_Cansel(key, wait), 1);
    const auto elapsed = std::chrono::steady_clock::now() - before;
    // Taken before the join and the later WaitFor, which would give the run more time to end and
    // hide a cancel that returned too early.
    const bool endedWhenReturned = log.Has(SW_PROGRESS_CANCELLED);
    releaser.join();

    // The minimum applies to both wait flags: even without waiting for the end, the call takes at
    // least 250 ms.
    EXPECT_GE(elapsed, 250ms);
    // On a slow machine the call may take 1200 ms or longer, and then an unfinished run is not
    // counted as a failure.
    if (wait == 1 && elapsed < 1200ms) {
        EXPECT_TRUE(endedWhenReturned) << "the wait returns when the reader thread has ended";
    }
    ASSERT_TRUE(log.WaitFor(SW_PROGRESS_CANCELLED));
    const auto notices = log.ReaderNotices();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].type, SW_PROGRESS_START);
    EXPECT_EQ(notices[0].value, static_cast<int64_t>(kFileSize));
    EXPECT_EQ(notices[1].type, SW_PROGRESS_CANCELLED);
    EXPECT_EQ(notices[1].value, 0);
    EXPECT_FALSE(log.Has(SW_PROGRESS_DONE));
    EXPECT_EQ(StateOf(key), SW_STATE_FINISHED);
    EXPECT_EQ(buffer[0], kUntouched);
}

INSTANTIATE_TEST_SUITE_P(WaitFlag, ExportsCancel, testing::Values(1, 0));

// Two runs held in their first notice occupy both places of the library's scheduler.
class ExportsWithBusyScheduler : public Exports {
protected:
    void SetUp() override {
        path_ = dir_.MakeFile("input", kFileSize);
        // Both runs are started before either is waited for; each then blocks in its start notice
        // and keeps its place.
        for (int index = 0; index < 2; ++index) {
            holds_[index].HoldStart();
            heldKeys_[index] = Prepare(path_, heldBuffers_[index], &holds_[index]);
            ASSERT_EQ(HashCalc(heldKeys_[index], 3, 1, 0), 1);
        }
        for (NoticeLog& hold : holds_) {
            ASSERT_TRUE(hold.WaitFor(SW_PROGRESS_START));
        }
    }
    // Can be called twice, by a test and again by TearDown: the second time the done notices are
    // already logged and the waits return at once.
    void ReleaseHeldRuns() {
        for (NoticeLog& hold : holds_) {
            hold.Release();
            EXPECT_TRUE(hold.WaitFor(SW_PROGRESS_DONE));
        }
    }
    // The held runs must go on before the base class waits for them; otherwise those waits would
    // run out and the releases would be refused.
    void TearDown() override {
        ReleaseHeldRuns();
        Exports::TearDown();
    }

    std::string path_;
    NoticeLog holds_[2];
    int32_t heldKeys_[2] = {};
    char heldBuffers_[2][257] = {};
};

TEST_F(ExportsWithBusyScheduler, RunInProgressRefusesEveryChange) {
    const std::string other = dir_.MakeFile("other", 5);
    char buffer[257] = "queued";
    char otherBuffer[257] = "other";
    NoticeLog log;
    const int32_t queuedKey = Prepare(path_, buffer, &log);
    ASSERT_EQ(HashCalc(queuedKey, 3, 1, 0), 1);
    EXPECT_EQ(StateOf(queuedKey), SW_STATE_STARTED);

    // Covers both kinds of run in progress: one already running and one still queued in the
    // Started state.
    for (int32_t key : {heldKeys_[0], queuedKey}) {
        Job* job = Internal(key);
        const JobState state = job->State();
        const uint8_t* outputBuffer = job->output.Buffer();
        EXPECT_EQ(IO_Initialize(key), 0) << key;
        EXPECT_EQ(IO_Input_Set(key, other.c_str(), 1, 0), 0);
        EXPECT_EQ(IO_Input_Error(key, nullptr), SW_INPUT_REFUSED) << "the run is in progress";
        // Offers a different buffer and the raw flag 1, so a partly applied refusal would show in
        // the buffer and flag checks below.
        EXPECT_EQ(IO_Output_Set(key, otherBuffer, 0, 1), 0);
        EXPECT_EQ(IO_CallBack(key, nullptr, 0, 0), 0);
        EXPECT_EQ(HashCalc(key, 5, 1, 0), 0);
        EXPECT_EQ(HashCalc(key, 5, 0, 0), 0);
        EXPECT_EQ(IO_Release(key), 0);
        ASSERT_EQ(Internal(key), job) << "the job is kept";
        EXPECT_EQ(job->State(), state);
        EXPECT_EQ(job->output.Buffer(), outputBuffer);
        EXPECT_EQ(job->appendRawDigest, 0);
        EXPECT_EQ(job->callback, &NoticeLog::Callback);
        EXPECT_NE(job->digest, nullptr) << "the run's digest stays";
    }
    EXPECT_TRUE(Internal(queuedKey)->input.isOpen());
    EXPECT_EQ(Internal(queuedKey)->input.size(), kFileSize);
    ReleaseHeldRuns();
    ASSERT_TRUE(log.WaitFor(SW_PROGRESS_DONE)) << "the queued run goes on as it was";
    // 32 characters is the text of method 3. The refused calls asked for method 5, whose text has
    // 64.
    EXPECT_EQ(std::strlen(buffer), 32u);
    EXPECT_STREQ(otherBuffer, "other");
}

TEST_F(ExportsWithBusyScheduler, WithdrawnRunNeverStartsAndDoesNotHoldItsJob) {
    char buffer[257] = "queued";
    NoticeLog log;
    const int32_t key = Prepare(path_, buffer, &log);
    ASSERT_EQ(HashCalc(key, 2, 1, 2), 1);
    // A weak pointer lets the test see when the ticket is freed without keeping it alive itself.
    std::weak_ptr<TicketWord> ticket = Internal(key)->ticket;
    // Both places are taken, so no worker has picked up this run and the cancel can withdraw it
    // through its ticket.
    EXPECT_EQ(IO_Cansel(key, 1), 1);
    EXPECT_EQ(Internal(key)->ticket->load(), TicketWithdrawn);
    EXPECT_EQ(StateOf(key), SW_STATE_STARTED) << "a withdrawn run leaves the job Started";

    // The job is free again: a new run on it, queued behind the held ones.
    ASSERT_EQ(IO_Initialize(key), 1);
    EXPECT_EQ(StateOf(key), SW_STATE_IDLE);
    ASSERT_EQ(IO_Input_Set(key, path_.c_str(), 1, 0), 1);
    ASSERT_EQ(IO_Output_Set(key, buffer, 0, 0), 1);
    // The callback is not set again, because IO_Initialize clears input and output but keeps it.
    // Both runs therefore share one log, and notices from the withdrawn one would show up in the
    // count below.
    ASSERT_EQ(HashCalc(key, 2, 1, 2), 1);
    ReleaseHeldRuns();
    ASSERT_TRUE(log.WaitFor(SW_PROGRESS_DONE));
    EXPECT_EQ(log.ReaderNotices().size(), 3u) << "only the second run sent notices";
    EXPECT_EQ(std::strlen(buffer), 8u);
    // The withdrawn entry stays in its queue after the cancel, so the ticket may be freed only
    // some time after the held runs make room.
    EXPECT_TRUE(Eventually([&] { return ticket.expired(); }))
        << "the withdrawn run's ticket is freed once its entry is gone";
}

}  // namespace
}  // namespace sumworks
