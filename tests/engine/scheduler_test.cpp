#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <iterator>
#include <map>
#include <mutex>
#include <numeric>
#include <set>
#include <vector>

#include "pipeline/scheduler.h"
#include "sumworks.h"
#include "test_support.h"

namespace sumworks {
namespace {

using namespace std::chrono_literals;
using enginetest::Eventually;
using enginetest::kPatience;

// Runs that record the order in which they start and, when asked, stay until released. Each
// tells when it has ended, and whether it ever began.
class Runs {
public:
    ~Runs() { ReleaseAll(); }

    QueueEntry Make(int id, bool holds) {
        auto ticket = std::make_shared<TicketWord>(TicketQueued);
        {
            std::lock_guard lock(mutex_);
            made_.insert(id);
        }
        auto body = [this, id, holds] {
            std::unique_lock lock(mutex_);
            started_.push_back(id);
            mostAtOnce_ = std::max(mostAtOnce_, ++atOnce_);
            changed_.notify_all();
            if (holds) {
                changed_.wait_for(lock, kPatience,
                                  [&] { return releaseAll_ || released_.count(id) != 0; });
            }
            --atOnce_;
            ended_.insert(id);
            changed_.notify_all();
        };
        return QueueEntry{body, ticket, nullptr, nullptr, 0};
    }

    void Release(int id) {
        std::lock_guard lock(mutex_);
        released_.insert(id);
        changed_.notify_all();
    }
    // Lets every held run go and waits for the started ones to end.
    void ReleaseAll() {
        std::unique_lock lock(mutex_);
        releaseAll_ = true;
        changed_.notify_all();
        EXPECT_TRUE(changed_.wait_for(lock, kPatience, [&] { return atOnce_ == 0; }));
    }
    bool WaitStarted(size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return started_.size() >= count; });
    }
    bool WaitEnded(int id) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kPatience, [&] { return ended_.count(id) != 0; });
    }
    std::vector<int> Started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    // The most runs that were between their start and their end at one time.
    int MostAtOnce() {
        std::lock_guard lock(mutex_);
        return mostAtOnce_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> started_;
    std::set<int> made_;
    std::set<int> released_;
    std::set<int> ended_;
    bool releaseAll_ = false;
    int atOnce_ = 0;
    int mostAtOnce_ = 0;
};

// Three places for queue 0, whatever the machine has.
constexpr int32_t kUrgentPlaces = 3;

std::shared_ptr<Scheduler> NewScheduler() {
    return std::make_shared<Scheduler>(SchedulerSettings{kUrgentPlaces, nullptr});
}

// Runs admitted in one pass start in either order.
std::set<int> FirstStarted(const std::vector<int>& started, size_t count) {
    return {started.begin(), started.begin() + static_cast<std::ptrdiff_t>(count)};
}

// Two held runs in a limited queue take both places, so that further limited runs wait.
[[nodiscard]] bool TakeBothPlaces(Scheduler& scheduler, Runs& runs, int firstId, int secondId) {
    scheduler.Submit(runs.Make(firstId, true), 3);
    scheduler.Submit(runs.Make(secondId, true), 3);
    return runs.WaitStarted(2);
}

TEST(SchedulerQueues, PopTakesTheLowestQueueFirstAndKeepsOrderWithin) {
    SchedulerQueues queues;
    Runs runs;
    const std::vector<std::pair<int, int>> pushes = {{5, 50}, {2, 20}, {4, 40}, {2, 21},
                                                     {0, 1},  {5, 51}, {1, 10}};
    for (auto [queue, id] : pushes) {
        queues.Push(queue, runs.Make(id, false));
    }
    EXPECT_FALSE(queues.LimitedEmpty());
    std::vector<int> order;
    while (!queues.AllEmpty()) {
        QueueEntry entry = queues.Pop();
        entry.body();
        order.push_back(runs.Started().back());
    }
    EXPECT_EQ(order, std::vector<int>({1, 10, 20, 21, 40, 50, 51}));
    EXPECT_FALSE(queues.Pop().ClaimStart()) << "an empty queue yields an entry that never starts";
}

TEST(SchedulerQueues, RingGrowsAtItsHundredTwentyEighthEntryKeepingOrder) {
    SchedulerQueues queues;
    // Wrap the ring first, so that the growth has to unroll it.
    for (int id = 0; id < 100; ++id) {
        queues.Push(2, QueueEntry{});
    }
    for (int id = 0; id < 100; ++id) {
        (void)queues.Pop();
    }
    std::vector<std::shared_ptr<TicketWord>> tickets;
    for (int id = 0; id < 128; ++id) {
        tickets.push_back(std::make_shared<TicketWord>(id));
        queues.Push(2, QueueEntry{nullptr, tickets.back(), nullptr, nullptr, 0});
        EXPECT_EQ(queues.Capacity(2), id < 127 ? 128 : 256) << "entry " << id + 1;
    }
    EXPECT_EQ(queues.Size(2), 128);
    for (int id = 0; id < 128; ++id) {
        EXPECT_EQ(queues.Pop().ticket, tickets[id]);
    }
    EXPECT_TRUE(queues.AllEmpty());
}

TEST(Scheduler, QueuedRunsStartInQueueOrderTwoFourFive) {
    auto scheduler = NewScheduler();
    ASSERT_TRUE(scheduler->StartOnce());
    Runs runs;
    ASSERT_TRUE(TakeBothPlaces(*scheduler, runs, 100, 101));
    scheduler->Submit(runs.Make(5, false), 5);
    scheduler->Submit(runs.Make(2, false), 2);
    scheduler->Submit(runs.Make(4, false), 4);
    // One place at a time, so that the order in which the threads start is the order of
    // admission (two runs admitted in one pass may begin in either order).
    runs.Release(100);
    ASSERT_TRUE(runs.WaitStarted(5));
    runs.Release(101);
    const std::vector<int> started = runs.Started();
    EXPECT_EQ(FirstStarted(started, 2), std::set<int>({100, 101}));
    EXPECT_EQ(std::vector<int>(started.begin() + 2, started.end()), std::vector<int>({2, 4, 5}));
    scheduler->Teardown();
}

TEST(Scheduler, ThirdRunWaitsForAReapedPlace) {
    auto scheduler = NewScheduler();
    ASSERT_TRUE(scheduler->StartOnce());
    Runs runs;
    for (int id = 1; id <= 3; ++id) {
        scheduler->Submit(runs.Make(id, true), 3);
    }
    ASSERT_TRUE(runs.WaitStarted(2));
    EXPECT_EQ(FirstStarted(runs.Started(), 2), std::set<int>({1, 2}));
    runs.Release(2);
    ASSERT_TRUE(runs.WaitStarted(3));
    EXPECT_EQ(runs.Started().size(), 3u);
    EXPECT_EQ(runs.Started().back(), 3);
    EXPECT_LE(runs.MostAtOnce(), 2);
    scheduler->Teardown();
}

TEST(Scheduler, RunQueuedWhileAPlaceIsFreeStartsWithoutWaitingForAnEnd) {
    // Every run is held until the end: only the submissions can wake the scheduler.
    auto scheduler = NewScheduler();
    ASSERT_TRUE(scheduler->StartOnce());
    Runs runs;
    scheduler->Submit(runs.Make(1, true), 3);
    ASSERT_TRUE(runs.WaitStarted(1));
    scheduler->Submit(runs.Make(2, true), 3);
    ASSERT_TRUE(runs.WaitStarted(2)) << "a free place waits for no end";
    scheduler->Submit(runs.Make(0, true), 0);
    ASSERT_TRUE(runs.WaitStarted(3)) << "neither does an urgent run";
    runs.ReleaseAll();
    scheduler->Teardown();
}

TEST(Scheduler, RunsEndingTogetherFreeBothPlacesAtOnce) {
    auto scheduler = NewScheduler();
    ASSERT_TRUE(scheduler->StartOnce());
    Runs runs;
    ASSERT_TRUE(TakeBothPlaces(*scheduler, runs, 1, 2));
    scheduler->Submit(runs.Make(3, true), 3);
    scheduler->Submit(runs.Make(4, true), 3);
    // Both places come free before the scheduler looks again: both waiting runs start, and
    // they are held, so neither start can have come from a later end.
    runs.Release(1);
    runs.Release(2);
    ASSERT_TRUE(runs.WaitStarted(4));
    const std::vector<int> started = runs.Started();
    EXPECT_EQ(std::set<int>(started.begin() + 2, started.end()), std::set<int>({3, 4}));
    runs.ReleaseAll();
    scheduler->Teardown();
}

TEST(Scheduler, NeverMoreThanTwoLimitedRunsAtOnce) {
    auto scheduler = NewScheduler();
    ASSERT_TRUE(scheduler->StartOnce());
    Runs runs;
    constexpr int kRuns = 200;
    for (int id = 0; id < kRuns; ++id) {
        scheduler->Submit(runs.Make(id, true), 1 + id % 5);
    }
    // Each run stays until the one started two places before it has been released: a third
    // run at once would be seen going while two are held.
    for (size_t index = 0; index < kRuns; ++index) {
        ASSERT_TRUE(runs.WaitStarted(std::min<size_t>(index + 2, kRuns)));
        runs.Release(runs.Started()[index]);
    }
    EXPECT_EQ(runs.MostAtOnce(), 2);
    scheduler->Teardown();
}

TEST(Scheduler, UrgentRunStartsBeyondTheLimit) {
    auto scheduler = NewScheduler();
    ASSERT_TRUE(scheduler->StartOnce());
    Runs runs;
    ASSERT_TRUE(TakeBothPlaces(*scheduler, runs, 1, 2));
    scheduler->Submit(runs.Make(3, true), 4);
    scheduler->Submit(runs.Make(0, true), 0);
    ASSERT_TRUE(runs.WaitStarted(3));
    EXPECT_EQ(runs.Started().back(), 0) << "queue 0 ignores the limit";
    // The urgent run takes one of the two places: run 3 starts only when both limited ones
    // have ended, so it is never one of three at once.
    runs.Release(1);
    runs.Release(2);
    ASSERT_TRUE(runs.WaitStarted(4));
    EXPECT_EQ(runs.Started().back(), 3);
    scheduler->Teardown();
}

TEST(Scheduler, UrgentRunsBeyondTheirPlacesWaitForOneAndNoneIsLost) {
    auto scheduler = NewScheduler();
    ASSERT_TRUE(scheduler->StartOnce());
    Runs runs;
    constexpr int kRuns = 40;
    for (int id = 0; id < kRuns; ++id) {
        scheduler->Submit(runs.Make(id, true), 0);
    }
    ASSERT_TRUE(runs.WaitStarted(kUrgentPlaces));
    std::set<int> first;
    for (int id = 0; id < kUrgentPlaces; ++id) {
        first.insert(id);
    }
    EXPECT_EQ(FirstStarted(runs.Started(), kUrgentPlaces), first) << "first come, first served";
    // Each run stays until the one started kUrgentPlaces before it has been released: one
    // more at once would be seen going while kUrgentPlaces are held.
    for (size_t index = 0; index < kRuns; ++index) {
        ASSERT_TRUE(runs.WaitStarted(std::min<size_t>(index + kUrgentPlaces, kRuns)));
        runs.Release(runs.Started()[index]);
    }
    ASSERT_TRUE(runs.WaitStarted(kRuns));
    EXPECT_EQ(runs.MostAtOnce(), kUrgentPlaces);
    std::vector<int> all(kRuns);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(FirstStarted(runs.Started(), kRuns), std::set<int>(all.begin(), all.end()));
    EXPECT_LE(scheduler->WorkerCount(), kUrgentPlaces + Scheduler::kRunLimit)
        << "no worker beyond the places";
    scheduler->Teardown();
}

TEST(Scheduler, UrgentRunsNeverWaitBehindHeldLimitedOnes) {
    auto scheduler = NewScheduler();
    ASSERT_TRUE(scheduler->StartOnce());
    Runs runs;
    ASSERT_TRUE(TakeBothPlaces(*scheduler, runs, 100, 101));
    scheduler->Submit(runs.Make(102, true), 1);  // waits for a limited place
    for (int id = 0; id < kUrgentPlaces; ++id) {
        scheduler->Submit(runs.Make(id, true), 0);
    }
    ASSERT_TRUE(runs.WaitStarted(2 + kUrgentPlaces)) << "every urgent place is its own";
    EXPECT_EQ(runs.MostAtOnce(), 2 + kUrgentPlaces);
    const std::vector<int> started = runs.Started();
    EXPECT_EQ(std::count(started.begin(), started.end(), 102), 0);
    runs.ReleaseAll();
    scheduler->Teardown();
}

TEST(Scheduler, AllHundredTwentyEightRunsOfAGrownRingStartInOrder) {
    auto scheduler = NewScheduler();
    Runs runs;
    // A run held in queue 2 keeps one place taken, so the others start one at a time.
    scheduler->Submit(runs.Make(-1, true), 2);
    constexpr int kRuns = 128;
    for (int id = 0; id < kRuns; ++id) {
        scheduler->Submit(runs.Make(id, false), 4);  // not started yet: they all wait
    }
    EXPECT_EQ(scheduler->queues().Capacity(4), 256);
    ASSERT_TRUE(scheduler->StartOnce());
    ASSERT_TRUE(runs.WaitStarted(kRuns + 1));
    // Run -1 is admitted with run 0, but its thread may record its start at any later time.
    std::vector<int> started = runs.Started();
    std::erase(started, -1);
    std::vector<int> expected(kRuns);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(started, expected);
    scheduler->Teardown();
}

TEST(Scheduler, WithdrawnRunNeverStartsAndItsTicketIsFreed) {
    auto scheduler = NewScheduler();
    ASSERT_TRUE(scheduler->StartOnce());
    Runs runs;
    ASSERT_TRUE(TakeBothPlaces(*scheduler, runs, 1, 2));
    QueueEntry withdrawn = runs.Make(3, false);
    std::weak_ptr<TicketWord> ticket = withdrawn.ticket;
    scheduler->Submit(withdrawn, 3);
    int32_t expected = TicketQueued;
    ASSERT_TRUE(withdrawn.ticket->compare_exchange_strong(expected, TicketWithdrawn));
    withdrawn = QueueEntry{};
    scheduler->Submit(runs.Make(4, false), 3);
    runs.Release(1);
    runs.Release(2);
    ASSERT_TRUE(runs.WaitStarted(3));
    ASSERT_TRUE(runs.WaitEnded(4));
    EXPECT_EQ(runs.Started().size(), 3u);
    EXPECT_EQ(FirstStarted(runs.Started(), 2), std::set<int>({1, 2}));
    EXPECT_EQ(runs.Started().back(), 4) << "the withdrawn run 3 never starts";
    EXPECT_TRUE(Eventually([&] { return ticket.expired(); }));
    scheduler->Teardown();
}

TEST(Scheduler, WithdrawalAndStartNeverBothWin) {
    auto scheduler = NewScheduler();
    ASSERT_TRUE(scheduler->StartOnce());
    for (int round = 0; round < 200; ++round) {
        Runs runs;
        QueueEntry entry = runs.Make(round, false);
        auto ticket = entry.ticket;
        scheduler->Submit(entry, 3);
        if (round % 3 != 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(round * 7 % 1500));
        }
        int32_t expected = TicketQueued;
        const bool withdrawn = ticket->compare_exchange_strong(expected, TicketWithdrawn);
        if (withdrawn) {
            // The queue is empty once a worker has passed the withdrawn entry by.
            ASSERT_TRUE(Eventually([&] { return scheduler->queues().AllEmpty(); }));
            ticket.reset();
            entry = QueueEntry{};
        } else {
            ASSERT_TRUE(runs.WaitEnded(round));
        }
        EXPECT_EQ(runs.Started().size(), withdrawn ? 0u : 1u) << "round " << round;
    }
    scheduler->Teardown();
}

TEST(Scheduler, IdleWaitLosesNoSubmit) {
    auto scheduler = NewScheduler();
    ASSERT_TRUE(scheduler->StartOnce());
    Runs runs;
    for (int id = 0; id < 300; ++id) {
        scheduler->Submit(runs.Make(id, false), id % 6);
        ASSERT_TRUE(runs.WaitStarted(static_cast<size_t>(id + 1))) << "submit " << id << " lost";
        ASSERT_TRUE(runs.WaitEnded(id));
        if (id % 2 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(id * 13 % 3000));
        }
    }
    scheduler->Teardown();
}

TEST(Scheduler, TeardownStopsTheThreadAndWaitingRunsEndUnrun) {
    auto scheduler = NewScheduler();
    ASSERT_TRUE(scheduler->StartOnce());
    Runs runs;
    ASSERT_TRUE(TakeBothPlaces(*scheduler, runs, 1, 2));
    std::vector<std::shared_ptr<TicketWord>> tickets;
    for (int id = 3; id <= 5; ++id) {
        QueueEntry entry = runs.Make(id, false);
        tickets.push_back(entry.ticket);
        scheduler->Submit(entry, id == 5 ? 0 : 2);
    }
    // The urgent run may start before the teardown; the limited ones cannot.
    scheduler->Teardown();
    EXPECT_FALSE(scheduler->IsStarted());
    for (int id = 3; id <= 4; ++id) {
        EXPECT_EQ(tickets[id - 3]->load(), TicketWithdrawn) << "run " << id;
    }
    EXPECT_TRUE(scheduler->queues().AllEmpty()) << "waiting runs are let go";
    runs.Release(1);
    runs.Release(2);
    runs.ReleaseAll();
    const auto started = runs.Started();
    EXPECT_EQ(std::count(started.begin(), started.end(), 3), 0);
    EXPECT_EQ(std::count(started.begin(), started.end(), 4), 0);
    EXPECT_FALSE(scheduler->StartOnce()) << "a scheduler is started at most once";
}

TEST(Scheduler, UnderAFloodEveryRunIsWithdrawnOrStartedNeverBoth) {
    auto scheduler = NewScheduler();
    ASSERT_TRUE(scheduler->StartOnce());
    Runs runs;
    constexpr int kRuns = 600;
    std::vector<std::shared_ptr<TicketWord>> tickets;
    std::set<int> withdrawn;
    for (int id = 0; id < kRuns; ++id) {
        QueueEntry entry = runs.Make(id, false);
        tickets.push_back(entry.ticket);
        scheduler->Submit(std::move(entry), id % 2 == 0 ? 0 : 1 + id % 5);
        // Withdraw an earlier run while the workers take runs off the queues.
        if (id % 3 == 0) {
            const int earlier = id / 2;
            int32_t expected = TicketQueued;
            if (tickets[earlier]->compare_exchange_strong(expected, TicketWithdrawn)) {
                withdrawn.insert(earlier);
            }
        }
    }
    for (int id = 0; id < kRuns; ++id) {
        if (withdrawn.count(id) == 0) {
            ASSERT_TRUE(runs.WaitEnded(id)) << "run " << id << " was neither withdrawn nor run";
        }
    }
    ASSERT_TRUE(Eventually([&] { return scheduler->queues().AllEmpty(); }));
    const std::vector<int> started = runs.Started();
    const std::set<int> startedOnce(started.begin(), started.end());
    EXPECT_EQ(startedOnce.size(), started.size()) << "no run starts twice";
    for (int id : withdrawn) {
        EXPECT_EQ(startedOnce.count(id), 0u) << "withdrawn run " << id << " started";
    }
    EXPECT_EQ(started.size() + withdrawn.size(), static_cast<size_t>(kRuns));
    scheduler->Teardown();
}

// Three lanes for SHA-256, one for anything else, whatever the kernels in use.
uint32_t ThreeForSha256(int32_t method) {
    return method == SW_METHOD_SHA256 ? 3 : 1;
}

TEST(Scheduler, WorkerHashesWaitingUrgentRunsOfOneMethodTogether) {
    enginetest::TempDir dir;
    struct Queued {
        int32_t method;
        size_t size;
        int queue;
    };
    // One place for queue 0, so that one worker takes every urgent run: the first three
    // SHA-256 runs together, then the CRC32 one that waits behind them, then the last.
    const std::vector<Queued> queued = {
        {SW_METHOD_SHA256, 100000, 0}, {SW_METHOD_SHA256, 5, 0}, {SW_METHOD_SHA256, 40000, 0},
        {SW_METHOD_CRC32, 7000, 0},    {SW_METHOD_SHA256, 3, 0}, {SW_METHOD_SHA256, 20000, 3}};
    auto scheduler = std::make_shared<Scheduler>(SchedulerSettings{1, &ThreeForSha256});
    std::vector<std::unique_ptr<enginetest::NoticeLog>> logs;
    std::vector<std::shared_ptr<Job>> jobs;
    std::vector<std::shared_ptr<Event>> ended;
    std::vector<std::array<char, 257>> buffers(queued.size());
    std::mutex orderMutex;
    std::vector<std::pair<size_t, int32_t>> order;
    for (size_t index = 0; index < queued.size(); ++index) {
        const std::vector<uint8_t> data = enginetest::PatternBytes(queued[index].size);
        logs.push_back(std::make_unique<enginetest::NoticeLog>());
        logs.back()->SetHook([&, index](const enginetest::Notice& notice) {
            if (notice.type == SW_PROGRESS_START || notice.type == SW_PROGRESS_DONE) {
                std::lock_guard lock(orderMutex);
                order.emplace_back(index, notice.type);
            }
        });
        auto job = std::make_shared<Job>();
        ASSERT_TRUE(job->input.open(dir.MakeFile("f" + std::to_string(index), data).c_str()));
        job->output.Attach(reinterpret_cast<uint8_t*>(buffers[index].data()));
        job->digest = CreateDigest(queued[index].method);
        job->callback = enginetest::NoticeLog::Callback;
        job->callbackUser1 = logs.back()->Id();
        job->ticket = std::make_shared<TicketWord>(TicketQueued);
        job->SetState(JobState::Started);
        ended.push_back(std::make_shared<Event>(EventReset::Manual));
        scheduler->Submit(QueueEntry{nullptr, job->ticket, job, ended.back(), queued[index].method},
                          queued[index].queue);
        jobs.push_back(std::move(job));
    }
    ASSERT_TRUE(scheduler->StartOnce());
    for (size_t index = 0; index < queued.size(); ++index) {
        ASSERT_TRUE(ended[index]->Wait(kPatience)) << "run " << index;
        EXPECT_EQ(std::string(buffers[index].data()),
                  enginetest::ExpectedText(queued[index].method,
                                           enginetest::PatternBytes(queued[index].size)))
            << "run " << index;
        EXPECT_EQ(logs[index]->Notices().back().type, SW_PROGRESS_DONE);
    }
    std::lock_guard lock(orderMutex);
    std::vector<std::pair<size_t, int32_t>> urgent;
    std::copy_if(order.begin(), order.end(), std::back_inserter(urgent),
                 [](const auto& notice) { return notice.first != 5; });
    ASSERT_EQ(urgent.size(), 10u);
    const std::set<size_t> firstStarts = {urgent[0].first, urgent[1].first, urgent[2].first};
    EXPECT_EQ(firstStarts, std::set<size_t>({0, 1, 2})) << "three runs started together";
    for (size_t at = 0; at < 3; ++at) {
        EXPECT_EQ(urgent[at].second, SW_PROGRESS_START);
    }
    for (size_t at = 3; at < 6; ++at) {
        EXPECT_EQ(urgent[at].second, SW_PROGRESS_DONE);
    }
    EXPECT_EQ(urgent[6], std::make_pair(size_t{3}, int32_t{SW_PROGRESS_START}))
        << "a run of another method is not taken into the group";
    const auto startThread = [&](size_t run) { return logs[run]->Notices().front().thread; };
    EXPECT_EQ(startThread(0), startThread(1));
    EXPECT_EQ(startThread(0), startThread(2));
    scheduler->Teardown();
}

}  // namespace
}  // namespace sumworks
