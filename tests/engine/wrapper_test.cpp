// The C++ wrapper sumworks.hpp over the exports, and the engine's scheduling seen through it:
// queued runs start as soon as a place is free, and every started run closes exactly once.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sumworks.hpp"
#include "test_support.h"

namespace {

using enginetest::kPatience;
using enginetest::TempDir;
using sumworks::EngineJob;
using sumworks::Notice;

// What the listeners of several jobs heard, in arrival order; can hold a job's run inside its
// start notice until released.
class Board {
public:
    // The returned callable keeps a bare pointer to this board, so the board must outlive the jobs
    // that hold it. The tests declare the board before their jobs, and destruction in reverse
    // order then takes the jobs first.
    EngineJob::Listener ListenerFor(int job) {
        return [this, job](const Notice& notice) { Record(job, notice); };
    }

    // Must come before the job's start: a start notice that arrives while the job is not in the
    // held set passes straight through. Holding the same job twice still needs only one release,
    // as the set keeps it once.
    void Hold(int job) {
        std::lock_guard lock(mutex_);
        held_.insert(job);
    }
    // Wakes every waiter, since one condition variable serves both the held listeners and the
    // tests in WaitFor. Each one checks its own predicate again, so a job that is still held goes
    // back to waiting.
    void Release(int job) {
        std::lock_guard lock(mutex_);
        held_.erase(job);
        changed_.notify_all();
    }

    // Waits until `job` has heard `count` notices of `kind`.
    bool WaitFor(int job, int32_t kind, size_t count = 1) {
        std::unique_lock lock(mutex_);
        // The predicate is tested before any waiting, so a count of 0 returns true at once. If the
        // notices do not arrive within kPatience, the result is false and the caller's assertion
        // fails instead of hanging.
        return changed_.wait_for(lock, kPatience, [&] { return CountLocked(job, kind) >= count; });
    }
    size_t Count(int job, int32_t kind) {
        std::lock_guard lock(mutex_);
        return CountLocked(job, kind);
    }
    // Jobs in the order their notices of `kind` arrived.
    std::vector<int> Order(int32_t kind) {
        // The answer is built as a copy under the lock, so the caller can go through it while
        // listeners keep adding to the log.
        std::lock_guard lock(mutex_);
        std::vector<int> order;
        for (const auto& [job, notice] : heard_) {
            if (notice.kind == kind) {
                order.push_back(job);
            }
        }
        return order;
    }
    std::vector<Notice> Of(int job) {
        std::lock_guard lock(mutex_);
        std::vector<Notice> notices;
        for (const auto& [from, notice] : heard_) {
            if (from == job) {
                notices.push_back(notice);
            }
        }
        return notices;
    }

private:
    // Runs on whichever thread delivers the notice. The notice is logged and announced before the
    // hold, so a test can see the start of a run that is still held inside this call.
    void Record(int job, const Notice& notice) {
        std::unique_lock lock(mutex_);
        heard_.emplace_back(job, notice);
        changed_.notify_all();
        if (notice.kind == Notice::Start) {
            // Waiting gives up the mutex, so other jobs' notices are still recorded while this one
            // is held. The time limit lets the run go on even if a failed assertion left the test
            // before its Release.
            changed_.wait_for(lock, kPatience, [&] { return held_.count(job) == 0; });
        }
    }
    // The caller must hold mutex_. WaitFor calls this from its predicate with the lock already
    // taken, so locking here again would deadlock.
    size_t CountLocked(int job, int32_t kind) const {
        size_t count = 0;
        for (const auto& [from, notice] : heard_) {
            // The conditional applies to the whole comparison: 1 is added when both the job and
            // the kind match, otherwise 0.
            count += from == job && notice.kind == kind ? 1 : 0;
        }
        return count;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    // One log for all jobs, so that the order between different jobs' notices can be checked. It
    // is never cleared, so counts add up over the successive runs of a job.
    std::vector<std::pair<int, Notice>> heard_;
    std::set<int> held_;
};

// Keys of these tests, apart from those of the other engine tests.
constexpr int32_t kFirstKey = 9100;

// Holding a run inside its start notice keeps its place occupied for as long as the test likes,
// which makes the order of events certain without sleeping.
TEST(EngineJob, QueuedRunStartsAsSoonAsAnotherKeysRunEnds) {
    TempDir dir;
    const std::string file = dir.MakeFile("small", 1000);
    Board board;
    EngineJob first(kFirstKey, board.ListenerFor(1));
    EngineJob second(kFirstKey + 1, board.ListenerFor(2));
    EngineJob third(kFirstKey + 2, board.ListenerFor(3));
    board.Hold(1);
    board.Hold(2);
    ASSERT_EQ(first.start(file.c_str(), SW_METHOD_MD5).status, EngineJob::Status::Started);
    ASSERT_EQ(second.start(file.c_str(), SW_METHOD_MD5).status, EngineJob::Status::Started);
    ASSERT_TRUE(board.WaitFor(1, Notice::Start));
    ASSERT_TRUE(board.WaitFor(2, Notice::Start));
    // Started here means that the engine accepted the run, not that it is already running: both
    // places are occupied at this point.
    ASSERT_EQ(third.start(file.c_str(), SW_METHOD_MD5).status, EngineJob::Status::Started);
    // Both places are taken; the second run stays held throughout, so the third can only start
    // in the place the first frees when it ends.
    board.Release(1);
    ASSERT_TRUE(board.WaitFor(1, Notice::Done));
    ASSERT_TRUE(board.WaitFor(3, Notice::Done)) << "the third run took the free place";
    // Must be read before board.Release(2). A zero proves that the third run finished while the
    // second was still inside its start notice, so it cannot have used the second's place.
    EXPECT_EQ(board.Count(2, Notice::Done), 0u) << "while the second still held its own";
    board.Release(2);
    ASSERT_TRUE(board.WaitFor(2, Notice::Done));
    // The first two are admitted together and may begin in either order; the third comes last.
    EXPECT_EQ(board.Order(Notice::Start).back(), 3);
}

// Each run carries its number as its tag, and everything expected of it follows from that number:
// the slot is the tag modulo 2, the file the tag modulo 20. Run 47 belongs to slot 1 and hashes
// file 7, which has 259 bytes.
TEST(EngineJob, ThousandTinyRunsThroughTwoKeysEachCloseOnceWithTheirResult) {
    TempDir dir;
    std::vector<std::string> files;
    std::vector<std::string> expected;
    for (int index = 0; index < 20; ++index) {
        // Sizes go from 0 to 703 bytes in steps of 37, so the empty file is among the inputs.
        const size_t size = static_cast<size_t>(index * 37);
        files.push_back(dir.MakeFile("f" + std::to_string(index), size));
        expected.push_back(
            enginetest::ExpectedText(SW_METHOD_SHA256, enginetest::PatternBytes(size)));
    }
    Board board;
    EngineJob jobs[2] = {EngineJob(kFirstKey + 10, board.ListenerFor(0)),
                         EngineJob(kFirstKey + 11, board.ListenerFor(1))};
    constexpr int kRuns = 1000;
    for (int run = 0; run < kRuns; ++run) {
        const int slot = run % 2;
        // A key takes its next run once its previous one has closed.
        ASSERT_TRUE(board.WaitFor(slot, Notice::Done, static_cast<size_t>(run / 2)));
        const EngineJob::StartResult started =
            jobs[slot].start(files[static_cast<size_t>(run % 20)].c_str(), SW_METHOD_SHA256,
                             static_cast<uint64_t>(run));
        ASSERT_EQ(started.status, EngineJob::Status::Started) << "run " << run;
    }
    for (int slot = 0; slot < 2; ++slot) {
        ASSERT_TRUE(board.WaitFor(slot, Notice::Done, kRuns / 2));
        std::map<uint64_t, int> closings;
        // Holds the tag of the latest start notice. A closing notice has to carry the same tag, so
        // a close that follows another run's start is caught.
        uint64_t lastStart = 0;
        bool startBeforeClose = true;
        for (const Notice& notice : board.Of(slot)) {
            if (notice.kind == Notice::Start) {
                lastStart = notice.tag;
            } else if (notice.closing()) {
                ++closings[notice.tag];
                startBeforeClose = startBeforeClose && lastStart == notice.tag;
                EXPECT_EQ(notice.kind, Notice::Done);
                EXPECT_EQ(notice.result, expected[notice.tag % 20]) << "run " << notice.tag;
            }
        }
        EXPECT_TRUE(startBeforeClose);
        // 500 different tags, each with a count of 1 below, together mean that no run of the slot
        // was lost and none closed twice. The size alone would miss a repeated closing, since the
        // map merges equal tags.
        EXPECT_EQ(closings.size(), static_cast<size_t>(kRuns / 2));
        for (const auto& [tag, count] : closings) {
            EXPECT_EQ(count, 1) << "run " << tag;
        }
    }
}

// The two holders occupy both places, so the third run is certain to be still queued when it is
// cancelled. Tags 42 and 43 then tell the withdrawn run's notices from those of the run that
// follows on the same key.
TEST(EngineJob, WithdrawnRunClosesOnceAsCancelledAndNeverStarts) {
    TempDir dir;
    const std::string file = dir.MakeFile("small", 100);
    Board board;
    EngineJob holders[2] = {EngineJob(kFirstKey + 20, board.ListenerFor(1)),
                            EngineJob(kFirstKey + 21, board.ListenerFor(2))};
    EngineJob queued(kFirstKey + 22, board.ListenerFor(3));
    board.Hold(1);
    board.Hold(2);
    for (EngineJob& holder : holders) {
        ASSERT_EQ(holder.start(file.c_str(), SW_METHOD_CRC32).status, EngineJob::Status::Started);
    }
    ASSERT_TRUE(board.WaitFor(1, Notice::Start));
    ASSERT_TRUE(board.WaitFor(2, Notice::Start));
    const EngineJob::StartResult started = queued.start(file.c_str(), SW_METHOD_CRC32, 42);
    ASSERT_EQ(started.status, EngineJob::Status::Started);
    queued.cancel();
    // Counted without waiting, so the notice has to be there by the time cancel returns.
    ASSERT_EQ(board.Count(3, Notice::Cancelled), 1u) << "delivered by cancel itself";
    queued.cancel();  // nothing left to cancel: no second closing notice
    board.Release(1);
    board.Release(2);
    ASSERT_TRUE(board.WaitFor(1, Notice::Done));
    ASSERT_TRUE(board.WaitFor(2, Notice::Done));
    // The key is free for a new run, whose notices are its own.
    ASSERT_EQ(queued.start(file.c_str(), SW_METHOD_CRC32, 43).status, EngineJob::Status::Started);
    ASSERT_TRUE(board.WaitFor(3, Notice::Done));
    const std::vector<Notice> notices = board.Of(3);
    ASSERT_EQ(notices.size(), 4u);  // Cancelled of 42; Start, Update, Done of 43
    EXPECT_EQ(notices[0].kind, Notice::Cancelled);
    EXPECT_EQ(notices[0].tag, 42u);
    // Starts at 1 to pass over the withdrawn run's notice. With four notices, indexes 1 to 3 must
    // all belong to the second run.
    for (size_t index = 1; index < notices.size(); ++index) {
        EXPECT_EQ(notices[index].tag, 43u);
    }
    // A CRC-32 has 32 bits, which makes 8 hexadecimal digits.
    EXPECT_EQ(notices.back().result.size(), 8u);
}

// Goes through three ways for a start to fail: a missing path, a folder and a method number the
// engine refuses. The last uses a file that exists, so that its failure can only come from the
// method.
TEST(EngineJob, StartOfAFileThatCannotBeOpenedSendsNothing) {
    Board board;
    EngineJob job(kFirstKey + 30, board.ListenerFor(1));
    const EngineJob::StartResult missing = job.start("/nonexistent/file", SW_METHOD_MD5);
    EXPECT_EQ(missing.status, EngineJob::Status::OpenFailed);
    EXPECT_EQ(missing.input.reason, SW_INPUT_NOT_FOUND);
    EXPECT_EQ(missing.input.error, ENOENT);
    TempDir dir;
    const EngineJob::NowResult folder = job.hashNow(dir.path().c_str(), SW_METHOD_MD5);
    EXPECT_EQ(folder.status, EngineJob::Status::OpenFailed);
    EXPECT_EQ(folder.input.reason, SW_INPUT_FOLDER);
    EXPECT_EQ(folder.input.error, EISDIR);
    const std::string file = dir.MakeFile("f", 10);
    EXPECT_EQ(job.start(file.c_str(), 99).status, EngineJob::Status::Refused);
    // Checked after all three failures, so neither start nor hashNow may have reported any of them
    // through the listener.
    EXPECT_TRUE(board.Of(1).empty());
}

// startMany: one run, its Done notice carrying each method's text in the order asked for; a
// list the engine refuses starts nothing.
TEST(EngineJob, StartManyHandsOverEveryResultOfTheRun) {
    Board board;
    EngineJob job(kFirstKey + 35, board.ListenerFor(1));
    TempDir dir;
    const std::string file = dir.MakeFile("f", 100000);
    const std::vector<uint8_t> data = enginetest::ReadWholeFile(file);
    // One method in the list is accepted elsewhere in this test's calls and the other is not, so
    // this shows that a single bad entry refuses the whole list. The single start notice counted
    // below confirms that nothing ran for it.
    EXPECT_EQ(job.startMany(file.c_str(), {SW_METHOD_SHA256, 99}).status,
              EngineJob::Status::Refused);
    ASSERT_EQ(job.startMany(file.c_str(), {SW_METHOD_SHA512, SW_METHOD_SHA3_512, SW_METHOD_BLAKE2B})
                  .status,
              EngineJob::Status::Started);
    ASSERT_TRUE(board.WaitFor(1, Notice::Done));
    const std::vector<Notice> notices = board.Of(1);
    EXPECT_EQ(board.Count(1, Notice::Start), 1u);
    const Notice& done = notices.back();
    ASSERT_EQ(done.kind, Notice::Done);
    EXPECT_EQ(done.results,
              (std::vector<std::string>{enginetest::ExpectedText(SW_METHOD_SHA512, data),
                                        enginetest::ExpectedText(SW_METHOD_SHA3_512, data),
                                        enginetest::ExpectedText(SW_METHOD_BLAKE2B, data)}));
    // The single-result field stays in step with the list: it repeats the text of the first method
    // asked for, here SHA-512.
    EXPECT_EQ(done.result, done.results.front());
}

// The inner scope destroys the job without waiting for its Done notice. The count of what it had
// heard is taken just after that and must still be the same once a later job of the key has
// completed a run.
TEST(EngineJob, NoListenerCallAfterTheJobIsGone) {
    TempDir dir;
    const std::string file = dir.MakeFile("large", 8u << 20);
    Board board;
    {
        EngineJob job(kFirstKey + 40, board.ListenerFor(1));
        board.Hold(1);
        ASSERT_EQ(job.start(file.c_str(), SW_METHOD_SHA512).status, EngineJob::Status::Started);
        ASSERT_TRUE(board.WaitFor(1, Notice::Start));
        // Let go just before the scope ends, so that the job's destruction meets a run that has
        // passed its start notice and has 8 MiB to hash.
        board.Release(1);
    }
    const size_t heard = board.Of(1).size();
    // A later job of the same key waits for the old run's end through the engine and then
    // hears only its own run.
    EngineJob again(kFirstKey + 40, board.ListenerFor(2));
    EngineJob::StartResult started;
    // Busy means that the old run has not ended yet. Each turn then waits through cancel(true)
    // before trying again, and the limit of ten turns keeps the test from looping for ever.
    for (int attempt = 0; attempt < 10; ++attempt) {
        started = again.start(file.c_str(), SW_METHOD_CRC16, 7);
        if (started.status != EngineJob::Status::Busy) {
            break;
        }
        again.cancel(true);
    }
    ASSERT_EQ(started.status, EngineJob::Status::Started);
    ASSERT_TRUE(board.WaitFor(2, Notice::Done));
    EXPECT_EQ(board.Of(1).size(), heard) << "the first listener heard nothing more";
}

TEST(EngineJob, OlderJobOfAKeyGoingLeavesTheNewerOnesListener) {
    TempDir dir;
    const std::string file = dir.MakeFile("f", 100);
    Board board;
    // Held by pointer so that it can be destroyed while the newer job lives. As plain locals the
    // two would go in the opposite order, the newer one first.
    auto older = std::make_unique<EngineJob>(kFirstKey + 50, board.ListenerFor(1));
    EngineJob newer(kFirstKey + 50, board.ListenerFor(2));
    older.reset();
    ASSERT_EQ(newer.start(file.c_str(), SW_METHOD_SHA1).status, EngineJob::Status::Started);
    ASSERT_TRUE(board.WaitFor(2, Notice::Done));
    EXPECT_TRUE(board.Of(1).empty());
}

// Creating the second job on the key is enough to take it over: the older one is refused before
// the newer has started anything, both for queued runs and for hashNow.
TEST(EngineJob, JobTakenOverByANewerOneOfItsKeyHasNoSayAnyMore) {
    TempDir dir;
    const std::string file = dir.MakeFile("f", 100);
    Board board;
    EngineJob older(kFirstKey + 55, board.ListenerFor(1));
    EngineJob newer(kFirstKey + 55, board.ListenerFor(2));
    EXPECT_EQ(older.start(file.c_str(), SW_METHOD_SHA1, 1).status, EngineJob::Status::Refused);
    EXPECT_EQ(older.hashNow(file.c_str(), SW_METHOD_SHA1).status, EngineJob::Status::Refused);
    ASSERT_EQ(newer.start(file.c_str(), SW_METHOD_SHA1, 2).status, EngineJob::Status::Started);
    older.cancel();  // leaves the newer job's run alone
    // Waiting for Done, not merely for a closing notice, is what shows that the older job's cancel
    // had no effect on this run.
    ASSERT_TRUE(board.WaitFor(2, Notice::Done));
    EXPECT_TRUE(board.Of(1).empty());
    for (const Notice& notice : board.Of(2)) {
        EXPECT_EQ(notice.tag, 2u) << "kind " << notice.kind;
    }
}

// The destructor withdraws the queued run. Unlike an explicit cancel, which delivers a Cancelled
// notice, this must reach nobody: neither the old listener nor the one that the next job puts on
// the same key.
TEST(EngineJob, WithdrawnRunOfAJobThatWentIsNotHeardByTheNextJobOfItsKey) {
    TempDir dir;
    const std::string file = dir.MakeFile("small", 100);
    Board board;
    EngineJob holders[2] = {EngineJob(kFirstKey + 80, board.ListenerFor(1)),
                            EngineJob(kFirstKey + 81, board.ListenerFor(2))};
    board.Hold(1);
    board.Hold(2);
    for (EngineJob& holder : holders) {
        ASSERT_EQ(holder.start(file.c_str(), SW_METHOD_CRC32).status, EngineJob::Status::Started);
    }
    ASSERT_TRUE(board.WaitFor(1, Notice::Start));
    ASSERT_TRUE(board.WaitFor(2, Notice::Start));
    {
        // Both places are held, so this run is still queued when its job goes and withdraws it.
        EngineJob gone(kFirstKey + 82, board.ListenerFor(3));
        ASSERT_EQ(gone.start(file.c_str(), SW_METHOD_CRC32, 1).status, EngineJob::Status::Started);
    }
    board.Release(1);
    board.Release(2);
    EngineJob next(kFirstKey + 82, board.ListenerFor(4));
    ASSERT_EQ(next.start(file.c_str(), SW_METHOD_CRC32, 2).status, EngineJob::Status::Started);
    ASSERT_TRUE(board.WaitFor(4, Notice::Done));
    EXPECT_TRUE(board.Of(3).empty());
    for (const Notice& notice : board.Of(4)) {
        EXPECT_EQ(notice.tag, 2u) << "kind " << notice.kind << " of run " << notice.run;
    }
}

// Four threads, each handing its key from one job to the next while runs are queued, running or
// ending: every listener hears only the runs its own job started.
TEST(EngineJob, JobsThatGoWhileTheirRunsGoNeverPassTheirNoticesOn) {
    TempDir dir;
    const std::string small = dir.MakeFile("small", 4000);
    const std::string large = dir.MakeFile("large", 1u << 20);
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    std::atomic<int> foreign{0};
    std::atomic<int> unstarted{0};
    // Runs on several threads at once, so it only counts what went wrong in the two atomics. The
    // main thread checks them after joining.
    const auto handOver = [&](int32_t key, int thread) {
        for (int round = 0; round < kRounds; ++round) {
            // These three are declared outside the job's scope because the listener refers to them
            // until the job is destroyed.
            std::mutex lock;
            std::set<uint32_t> heard;
            std::set<uint32_t> started;
            {
                EngineJob job(key, [&](const Notice& notice) {
                    std::lock_guard guard(lock);
                    heard.insert(notice.run);
                });
                // One round in three uses the large file, shifted by thread: thread 0 takes it in
                // rounds 0, 3, 6 and so on, thread 1 in rounds 2, 5, 8. Jobs therefore go at
                // different stages of their runs.
                const std::string& file = (round + thread) % 3 == 0 ? large : small;
                EngineJob::StartResult result;
                for (int attempt = 0; attempt < 10; ++attempt) {
                    result = job.start(file.c_str(), SW_METHOD_SHA256);
                    if (result.status != EngineJob::Status::Busy) {
                        break;
                    }
                    job.cancel(true);  // the previous job's run still ends: wait for it
                }
                if (result.status == EngineJob::Status::Started) {
                    std::lock_guard guard(lock);
                    started.insert(result.run);
                } else {
                    ++unstarted;
                }
            }
            // The job is gone: its listener is never called again, so `heard` is complete.
            for (const uint32_t run : heard) {
                // A run number that was heard but not started in this round belongs to another job
                // of the key. The reverse is allowed, as a job may go before its run has sent
                // anything.
                foreign += started.count(run) == 0 ? 1 : 0;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        // Each thread has a key to itself, 9190 to 9193, so a key only passes between jobs made
        // one after the other on the same thread.
        threads.emplace_back(handOver, kFirstKey + 90 + thread, thread);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(foreign.load(), 0) << "notices of runs another job of the key started";
    EXPECT_EQ(unstarted.load(), 0);
}

TEST(EngineJob, RunStartedTheMomentTheEngineAllowsLosesNoClosingNotice) {
    TempDir dir;
    const std::string file = dir.MakeFile("f", 300);
    Board board;
    EngineJob job(kFirstKey + 60, board.ListenerFor(1));
    constexpr int kRuns = 300;
    for (int run = 0; run < kRuns; ++run) {
        // The job can be reset as soon as the run is over, just before its closing notice.
        EngineJob::StartResult started;
        // Tries again without pausing, so that the new run is accepted as early as possible, in
        // the narrow gap between the end of the old run and its closing notice.
        do {
            started = job.start(file.c_str(), SW_METHOD_CRC32, static_cast<uint64_t>(run));
        } while (started.status == EngineJob::Status::Busy);
        ASSERT_EQ(started.status, EngineJob::Status::Started) << "run " << run;
    }
    ASSERT_TRUE(board.WaitFor(1, Notice::Done, kRuns));
    std::vector<uint64_t> closed;
    for (const Notice& notice : board.Of(1)) {
        if (notice.closing()) {
            closed.push_back(notice.tag);
        }
    }
    std::vector<uint64_t> expected(kRuns);
    std::iota(expected.begin(), expected.end(), 0);
    // Comparing whole sequences, 0 to 299, catches a lost, repeated or misplaced closing notice in
    // one check.
    EXPECT_EQ(closed, expected) << "one closing notice per run, in order";
}

TEST(EngineJob, HashNowGivesTheResultOnTheCallingThreadWithoutNotices) {
    TempDir dir;
    const std::string file = dir.MakeFile("f", 5000);
    Board board;
    EngineJob job(kFirstKey + 70, board.ListenerFor(1));
    const EngineJob::NowResult now = job.hashNow(file.c_str(), SW_METHOD_MD5);
    // Status Started stands for success here too, although the hashing is already over and the
    // result filled in.
    ASSERT_EQ(now.status, EngineJob::Status::Started);
    EXPECT_EQ(now.result, enginetest::ExpectedText(SW_METHOD_MD5, enginetest::PatternBytes(5000)));
    EXPECT_EQ(job.hashNow("/nonexistent/file", SW_METHOD_MD5).status,
              EngineJob::Status::OpenFailed);
    // A queued run after it is heard as usual, and nothing of the run-now one was.
    ASSERT_EQ(job.start(file.c_str(), SW_METHOD_MD5, 5).status, EngineJob::Status::Started);
    ASSERT_TRUE(board.WaitFor(1, Notice::Done));
    const std::vector<Notice> notices = board.Of(1);
    // The log has not been cleared since the job was made, so a notice from either hashNow call
    // would stand in front of this Start.
    EXPECT_EQ(notices.front().kind, Notice::Start);
    EXPECT_EQ(notices.back().result, now.result);
}

}  // namespace
