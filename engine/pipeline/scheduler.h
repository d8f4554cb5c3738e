// Decides when queued runs start and runs them on the engine's worker threads: queue 0 on up to
// as many workers as the process has CPUs, queues 1 to 5 on two places of their own. Workers are
// made when a run could start and none is free, are kept while there is work and end after an
// idle spell, so a run costs no thread of its own.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "pipeline/job_main.h"
#include "pipeline/scheduler_queues.h"
#include "pipeline/sleep_priority.h"

namespace sumworks {

struct SchedulerSettings {
    // How many queue-0 runs (or groups of them) go on at once; 0 stands for CpuBudget().
    int32_t urgentPlaces = 0;
    // How many queue-0 runs of a method one worker hashes together.
    uint32_t (*batchWidth)(int32_t method) = nullptr;  // null: BatchWidth
    Milliseconds idleSpell{10000};  // a worker with nothing to do for this long ends
};

// Threads: the caller's (StartOnce, Submit, RunBeside), the workers and the unloading one
// (Teardown). One lock guards the counts and the beside list; the queues have their own, taken
// inside it.
class Scheduler : public std::enable_shared_from_this<Scheduler> {
public:
    static constexpr int32_t kRunLimit = 2;

    explicit Scheduler(SchedulerSettings settings = {});
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Lets queued runs start from now on. False once torn down.
    bool StartOnce();
    // Queues a run and makes sure a worker will look at it. False when no worker exists and
    // none can be made: the run is then not queued. May throw std::bad_alloc, likewise.
    bool Submit(QueueEntry entry, int queue);
    // Runs `body` on a worker at once, beside every limit. False when no worker can take it.
    bool RunBeside(std::function<void()> body);
    // Discards every waiting run (they never start) and lets the workers end once their runs
    // are over; later runs are refused. Idempotent.
    void Teardown();

    SchedulerQueues& queues() { return queues_; }
    bool IsStarted() const;
    // Worker threads alive now.
    int32_t WorkerCount() const;

private:
    enum class Place { Beside, Urgent, Limited };
    struct Taken {
        QueueEntry entry;
        Place place;
    };

    void WorkerMain();
    std::optional<Taken> TakeStartable();
    bool CanTake() const;
    // Makes a worker when a run could start and no worker is free to take it; false when one
    // was needed and could not be made.
    bool EnsureWorker(std::unique_lock<std::mutex>& lock);
    void Execute(Taken& taken);
    // The next waiting queue-0 run of `method`, started, for a worker that hashes several.
    std::optional<RunOrder> TakeSameMethod(int32_t method);

    const int32_t urgentPlaces_;
    uint32_t (*const batchWidth_)(int32_t);
    const Milliseconds idleSpell_;
    SchedulerQueues queues_;

    mutable std::mutex mutex_;
    std::condition_variable work_;  // a run that could start, or teardown
    std::deque<std::function<void()>> beside_;
    int32_t workers_ = 0;
    int32_t idle_ = 0;     // workers waiting for work
    int32_t wakings_ = 0;  // of those, already woken for a run
    int32_t urgentBusy_ = 0;
    int32_t limitedBusy_ = 0;
    bool started_ = false;
    bool tornDown_ = false;
};

}  // namespace sumworks
