#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "pipeline/event.h"
#include "pipeline/progress_hub.h"
#include "pipeline/thread_handle.h"
#include "test_support.h"

namespace sumworks {
namespace {

using namespace std::chrono_literals;
using enginetest::kPatience;
using enginetest::NoticeLog;

TEST(ThreadHandle, RunsItsBodyAndItsEndIsWaitedFor) {
    std::atomic<bool> ran{false};
    ThreadHandle thread = ThreadHandle::Spawn([&ran] { ran = true; }, ThreadPriority::Reader);
    ASSERT_TRUE(thread);
    ASSERT_TRUE(thread.WaitForEnd(kPatience));
    EXPECT_TRUE(ran);
    thread.Close();
}

TEST(ThreadHandle, WaitOnAnEmptyHandleFailsAtOnce) {
    EXPECT_FALSE(ThreadHandle().WaitForEnd(kPatience));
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

// Only the callback fields are filled in, since these tests hash no input; log.Id() travels along
// as the first user value.
std::shared_ptr<Job> JobReportingTo(const NoticeLog& log) {
    auto job = std::make_shared<Job>();
    job->callback = NoticeLog::Callback;
    job->callbackUser1 = log.Id();
    return job;
}

TEST(ProgressHub, UnwatchedBeforeItsFirstNoticeSendsNothing) {
    NoticeLog log;
    auto job = JobReportingTo(log);
    std::weak_ptr<Job> jobAlive = job;
    ProgressHub hub;
    hub.Unwatch(hub.Watch(job, job->Callback()));
    EXPECT_EQ(hub.WatchedCount(), 0u);
    job.reset();
    EXPECT_TRUE(jobAlive.expired()) << "the hub lets go of an unwatched job";
    EXPECT_TRUE(log.Notices().empty());
}

TEST(ProgressHub, ReportsEachWatchedRunAndNothingOnceUnwatched) {
    NoticeLog first;
    NoticeLog second;
    auto firstJob = JobReportingTo(first);
    auto secondJob = JobReportingTo(second);
    firstJob->SetBytesDone(12345);
    secondJob->SetBytesDone(678);
    ProgressHub hub;
    const uint64_t firstWatch = hub.Watch(firstJob, firstJob->Callback());
    const uint64_t secondWatch = hub.Watch(secondJob, secondJob->Callback());
    ASSERT_NE(firstWatch, 0u);
    ASSERT_TRUE(first.WaitFor(SW_PROGRESS_UPDATE));
    ASSERT_TRUE(second.WaitFor(SW_PROGRESS_UPDATE)) << "one thread serves both runs";
    hub.Unwatch(firstWatch);
    const size_t afterUnwatch = first.Notices().size();
    // The second run's next notices come after any the first could still have had queued.
    const size_t secondBefore = second.Notices().size();
    ASSERT_TRUE(
        enginetest::Eventually([&] { return second.Notices().size() >= secondBefore + 2; }));
    EXPECT_EQ(first.Notices().size(), afterUnwatch) << "no notice begins after Unwatch";
    for (const auto& notice : first.Notices()) {
        EXPECT_EQ(notice.type, SW_PROGRESS_UPDATE);
        EXPECT_EQ(notice.value, 12345);
    }
    EXPECT_EQ(second.Notices().front().value, 678);
    hub.Unwatch(secondWatch);
    EXPECT_NE(first.Notices().front().thread, std::this_thread::get_id());
    EXPECT_EQ(first.Notices().front().thread, second.Notices().front().thread);
}

TEST(ProgressHub, UnwatchGivesUpOnACallbackThatDoesNotReturnAndKeepsItsJob) {
    NoticeLog log;
    std::mutex mutex;
    std::condition_variable changed;
    bool inCallback = false;
    bool release = false;
    log.SetHook([&](const enginetest::Notice&) {
        std::unique_lock lock(mutex);
        inCallback = true;
        changed.notify_all();
        changed.wait_for(lock, kPatience, [&] { return release; });
    });
    auto job = JobReportingTo(log);
    std::weak_ptr<Job> jobAlive = job;
    ProgressHub hub;
    const uint64_t watch = hub.Watch(job, job->Callback());
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kPatience, [&] { return inCallback; }));
    }
    hub.Unwatch(watch);  // returns after about 500 ms with the callback still inside
    job.reset();
    EXPECT_FALSE(jobAlive.expired()) << "the notice being sent holds its job";
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    EXPECT_TRUE(enginetest::Eventually([&] { return jobAlive.expired(); }));
    EXPECT_EQ(log.Notices().size(), 1u) << "no notice after the unwatch";
}

}  // namespace
}  // namespace sumworks
