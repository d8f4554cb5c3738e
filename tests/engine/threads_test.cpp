/*
 * Checks the pipeline's threading pieces from the bottom up: held threads, events and gates, then
 * a progress notifier run directly and through a ThreadRunner. The notifier tests send a job's
 * notices to a NoticeLog and judge the run by what the log holds and by the run state. Weak
 * pointers show when a thread has let go of its notifier and job. Short timeouts back the checks
 * that nothing happens, while kPatience bounds waits that a loaded machine may stretch.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "pipeline/event.h"
#include "pipeline/gate.h"
#include "pipeline/progress_notifier.h"
#include "pipeline/thread_runner.h"
#include "test_support.h"

namespace sumworks {
namespace {

using namespace std::chrono_literals;
using enginetest::kPatience;
using enginetest::NoticeLog;

// The calls made on a thread while it is still held, in order; the first one settles whether the
// body runs.
enum class Decision { Resume, Abandon, ResumeThenAbandon, AbandonThenResume };

struct HoldCase {
    const char* name;
    Decision decision;
    bool bodyRuns;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HoldCase.
void PrintTo(const HoldCase& c, std::ostream* out) {
    *out << c.name;
}

class HeldThread : public testing::TestWithParam<HoldCase> {};

TEST_P(HeldThread, RunsItsBodyOnlyWhenResumedFirst) {
    // Written by the spawned thread and read here, hence atomic; captured by reference, so the
    // thread must end before this goes out of scope.
    std::atomic<bool> ran{false};
    ThreadHandle thread =
        ThreadHandle::Spawn([&ran] { ran = true; }, ThreadStart::Held, ThreadPriority::Reader);
    ASSERT_TRUE(thread);
    // A thread that wrongly started gets 20 ms to show itself; a slow machine cannot make this
    // check fail.
    EXPECT_FALSE(thread.WaitForEnd(20ms)) << "a held thread waits";
    EXPECT_FALSE(ran);
    switch (GetParam().decision) {
        case Decision::Resume:
            EXPECT_TRUE(thread.Resume());
            break;
        case Decision::Abandon:
            thread.Abandon();
            break;
        case Decision::ResumeThenAbandon:
            EXPECT_TRUE(thread.Resume());
            thread.Abandon();
            break;
        case Decision::AbandonThenResume:
            thread.Abandon();
            EXPECT_FALSE(thread.Resume());
            break;
    }
    // An abandoned thread ends too, just without running its body, so this wait succeeds for all
    // four decisions and makes the value of ran final.
    ASSERT_TRUE(thread.WaitForEnd(kPatience));
    EXPECT_EQ(ran, GetParam().bodyRuns);
    thread.Close();
}

INSTANTIATE_TEST_SUITE_P(
    Decisions, HeldThread,
    testing::Values(HoldCase{"Resume", Decision::Resume, true},
                    HoldCase{"Abandon", Decision::Abandon, false},
                    HoldCase{"FirstDecisionWinsResume", Decision::ResumeThenAbandon, true},
                    HoldCase{"FirstDecisionWinsAbandon", Decision::AbandonThenResume, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ThreadHandle, FirstEndGivesTheLowestEndedIndexOrNothing) {
    std::vector<ThreadHandle> threads;
    for (int index = 0; index < 4; ++index) {
        threads.push_back(ThreadHandle::Spawn([] {}, ThreadStart::Held, ThreadPriority::Reader));
    }
    // All four threads are held and there is no stop condition, so only the timeout can end this
    // wait.
    EXPECT_EQ(ThreadHandle::WaitForFirstEnd(threads, 20ms, nullptr), std::nullopt);
    std::atomic<bool> stop{true};
    EXPECT_EQ(ThreadHandle::WaitForFirstEnd(threads, kPatience, [&] { return stop.load(); }),
              std::nullopt)
        << "a true stop condition ends the wait at once";

    // Thread 3 is resumed first and both have ended before the wait below, so its answer of 1
    // comes from the index and not from the order of ending.
    threads[3].Resume();
    threads[1].Resume();
    ASSERT_TRUE(threads[3].WaitForEnd(kPatience));
    ASSERT_TRUE(threads[1].WaitForEnd(kPatience));
    EXPECT_EQ(ThreadHandle::WaitForFirstEnd(threads, kPatience, nullptr), 1u);
    for (ThreadHandle& thread : threads) {
        // Lets the held threads 0 and 2 end; for 1 and 3, already resumed and over, it changes
        // nothing.
        thread.Abandon();
        ASSERT_TRUE(thread.WaitForEnd(kPatience));
        thread.Close();
    }
    EXPECT_FALSE(ThreadHandle().WaitForEnd(kPatience)) << "no thread: the wait fails at once";
}

TEST(Event, ResetModes) {
    Event automatic(EventReset::Automatic);
    Event manual(EventReset::Manual);
    EXPECT_FALSE(automatic.Wait(1ms));
    automatic.Set();
    // A zero timeout only polls: the earlier Set is remembered, and this successful wait uses it
    // up.
    EXPECT_TRUE(automatic.Wait(0ms));
    EXPECT_FALSE(automatic.Wait(1ms)) << "an automatic event lets one waiter through";
    manual.Set();
    EXPECT_TRUE(manual.Wait(0ms));
    EXPECT_TRUE(manual.Wait(0ms)) << "a manual event stays set";
    manual.Reset();
    EXPECT_FALSE(manual.Wait(1ms));
}

TEST(Gate, WaitPassesOnlyWhileClosedAndOpenWakesIt) {
    Gate gate;
    EXPECT_TRUE(gate.IsClosed());
    std::atomic<bool> woke{false};
    // The test holds whether this thread reaches Wait before or after Open, so no sleep is needed
    // to line them up.
    std::thread waiter([&] {
        gate.Wait(kInfinite);
        woke = true;
    });
    gate.Open();
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_FALSE(gate.IsClosed());
    // The elapsed time tells a pass through the open gate from a wait that ran into its timeout.
    const auto before = std::chrono::steady_clock::now();
    gate.Wait(kPatience);  // an open gate does not wait
    EXPECT_LT(std::chrono::steady_clock::now() - before, kPatience);
    gate.Close();
    EXPECT_TRUE(gate.IsClosed());
}

// Only the callback fields are filled in, since these tests hash no input; log.Id() travels along
// as the first user value.
std::shared_ptr<Job> JobReportingTo(const NoticeLog& log) {
    auto job = std::make_shared<Job>();
    job->callback = NoticeLog::Callback;
    job->callbackUser1 = log.Id();
    return job;
}

TEST(ProgressNotifier, StoppedBeforeItRunsSendsNothing) {
    NoticeLog log;
    auto job = JobReportingTo(log);
    ProgressNotifier notifier(job, job->Callback());
    notifier.RequestStop();
    // Runs on the calling thread, so the log and the run state can be checked right after it
    // without waiting.
    RunnableMain(notifier);
    EXPECT_TRUE(log.Notices().empty());
    EXPECT_EQ(notifier.runState(), RunReturned);
    EXPECT_FALSE(notifier.running());
}

TEST(ProgressNotifier, ReportsBytesDoneAndSendsAtMostOneNoticeOnceStopBegins) {
    NoticeLog log;
    auto job = JobReportingTo(log);
    job->SetBytesDone(12345);
    ThreadRunner runner(std::make_shared<ProgressNotifier>(job, job->Callback()),
                        ThreadPriority::Notifier);
    runner.Start();
    ASSERT_TRUE(log.WaitFor(SW_PROGRESS_UPDATE));
    // Counted before the stop, as one more notice may already be on its way: with 1 here, at most
    // 2 may be logged in the end.
    const size_t before = log.Notices().size();
    runner.Stop();
    EXPECT_EQ(runner.runnable().runState(), RunStopped);
    const auto notices = log.Notices();
    EXPECT_LE(notices.size(), before + 1);
    for (const auto& notice : notices) {
        EXPECT_EQ(notice.type, SW_PROGRESS_UPDATE);
        EXPECT_EQ(notice.value, 12345);
    }
}

TEST(ThreadRunner, StopRightAfterStartEndsTheThread) {
    // Whether or not the notifier thread has entered its loop yet, a stop makes it return at
    // its next check, with at most one notice. How long that takes depends on the machine's
    // load, so the end is awaited with patience rather than within the 500 ms join.
    for (int round = 0; round < 20; ++round) {
        NoticeLog log;
        auto job = JobReportingTo(log);
        auto notifier = std::make_shared<ProgressNotifier>(job, job->Callback());
        // Watches the notifier without keeping it alive. The test's own reference is moved into
        // the runner, so expiry means that runner and thread have both let go.
        std::weak_ptr<ProgressNotifier> notifierAlive = notifier;
        {
            ThreadRunner runner(std::move(notifier), ThreadPriority::Notifier);
            runner.Start();
            (void)runner.Stop();
            EXPECT_EQ(runner.runnable().runState(), RunStopped);
        }
        EXPECT_TRUE(enginetest::Eventually([&] { return notifierAlive.expired(); }))
            << "round " << round;
        EXPECT_LE(log.Notices().size(), 1u);
    }
}

TEST(ThreadRunner, NeverStartedRunnerIsStoppedWithoutWaiting) {
    NoticeLog log;
    auto job = JobReportingTo(log);
    auto notifier = std::make_shared<ProgressNotifier>(job, job->Callback());
    {
        // Destroying the runner at the end of this block is what moves the state from RunBuilt to
        // RunStopped; the test's own reference keeps the notifier readable afterwards.
        ThreadRunner runner(notifier, ThreadPriority::Notifier);
        EXPECT_EQ(notifier->runState(), RunBuilt);
    }
    EXPECT_EQ(notifier->runState(), RunStopped);
    EXPECT_TRUE(log.Notices().empty());
}

TEST(ThreadRunner, NotifierOutlivesAJoinThatGivesUp) {
    NoticeLog log;
    std::mutex mutex;
    std::condition_variable changed;
    bool inCallback = false;
    bool release = false;
    // Runs on the notifier's thread and keeps it inside the callback. The wait gives up the mutex,
    // so the test can read inCallback and set release, and its time limit keeps a failed test from
    // hanging.
    log.SetHook([&](const enginetest::Notice&) {
        std::unique_lock lock(mutex);
        inCallback = true;
        changed.notify_all();
        changed.wait_for(lock, kPatience, [&] { return release; });
    });
    auto job = JobReportingTo(log);
    std::weak_ptr<Job> jobAlive = job;
    std::weak_ptr<ProgressNotifier> notifierAlive;
    {
        auto notifier = std::make_shared<ProgressNotifier>(job, job->Callback());
        notifierAlive = notifier;
        ThreadRunner runner(notifier, ThreadPriority::Notifier);
        runner.Start();
        {
            std::unique_lock lock(mutex);
            // Stop must come only once the callback is known to be held; otherwise the thread
            // could end in time and the join would succeed.
            ASSERT_TRUE(changed.wait_for(lock, kPatience, [&] { return inCallback; }));
        }
        EXPECT_FALSE(runner.Stop()) << "the callback holds the notifier past the 500 ms join";
    }
    // Drops the test's last reference to the job, so that from here on it lives only through the
    // notifier.
    job.reset();
    EXPECT_FALSE(notifierAlive.expired()) << "its thread is still inside Run";
    EXPECT_FALSE(jobAlive.expired());
    {
        // Changing the flag under the mutex keeps the wake-up from falling between the hook's
        // check of release and its sleep.
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    EXPECT_TRUE(enginetest::Eventually([&] { return notifierAlive.expired(); }));
    EXPECT_TRUE(enginetest::Eventually([&] { return jobAlive.expired(); }));
    // The one notice is the held one: once its callback returned, the thread saw the stop and sent
    // no other.
    EXPECT_EQ(log.Notices().size(), 1u) << "no notice after the stop";
}

}  // namespace
}  // namespace sumworks
