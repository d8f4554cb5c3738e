#include "pipeline/progress_hub.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "pipeline/thread_handle.h"

namespace sumworks {

namespace {
using Clock = std::chrono::steady_clock;
// While watched runs come and go, the thread looks every kFirstNotice for this long before it
// sleeps until woken: a run that starts meanwhile then costs no wake-up of the thread.
constexpr Milliseconds kIdleLooking{1000};
}  // namespace

struct ProgressHub::State {
    struct Watched {
        uint64_t id;
        std::shared_ptr<const Job> job;
        CallbackTarget target;
        Clock::time_point due;
    };

    void Loop();

    mutable std::mutex mutex;
    std::condition_variable changed;  // a run watched, or shutdown
    std::condition_variable sent;     // a notice has returned
    std::vector<Watched> watched;
    uint64_t nextId = 1;
    uint64_t sending = 0;  // the run whose notice is being sent, or 0
    // When the thread looks next; Watch wakes it only for a run due before that.
    Clock::time_point wakeAt = Clock::time_point::max();
    bool threadMade = false;
    bool stopping = false;
};

void ProgressHub::State::Loop() {
    std::unique_lock lock(mutex);
    Clock::time_point idleSince = Clock::now();
    while (!stopping) {
        const Clock::time_point now = Clock::now();
        if (watched.empty()) {
            if (now - idleSince < kIdleLooking) {
                wakeAt = now + kFirstNotice;
                changed.wait_until(lock, wakeAt);
            } else {
                wakeAt = Clock::time_point::max();
                changed.wait(lock, [this] { return stopping || !watched.empty(); });
            }
            continue;
        }
        idleSince = now;
        Watched* next = &watched.front();
        for (Watched& run : watched) {
            if (run.due < next->due) {
                next = &run;
            }
        }
        if (now < next->due) {
            wakeAt = next->due;
            changed.wait_until(lock, wakeAt);
            continue;
        }
        next->due = now + kInterval;
        sending = next->id;
        const CallbackTarget target = next->target;
        std::shared_ptr<const Job> job = next->job;
        lock.unlock();
        bool failed = false;
        try {
            target.Send(ProgressUpdate, static_cast<int64_t>(job->BytesDone()));
        } catch (...) {
            failed = true;  // a failing callback ends the periodic notices of its run only
        }
        job.reset();
        lock.lock();
        if (failed) {
            std::erase_if(watched, [id = sending](const Watched& run) { return run.id == id; });
        }
        sending = 0;
        sent.notify_all();
    }
}

ProgressHub& ProgressHub::Instance() {
    static ProgressHub hub;
    return hub;
}

ProgressHub::ProgressHub() : state_(std::make_shared<State>()) {}

ProgressHub::~ProgressHub() {
    Shutdown();
}

uint64_t ProgressHub::Watch(std::shared_ptr<const Job> job, CallbackTarget target) {
    std::lock_guard lock(state_->mutex);
    State& state = *state_;
    if (state.stopping) {
        return 0;
    }
    if (!state.threadMade) {
        ThreadHandle thread =
            ThreadHandle::Spawn([shared = state_] { shared->Loop(); }, ThreadPriority::Notifier);
        if (!thread) {
            return 0;
        }
        state.threadMade = true;
    }
    const Clock::time_point due = Clock::now() + kFirstNotice;
    const uint64_t id = state.nextId++;
    state.watched.push_back(State::Watched{id, std::move(job), target, due});
    if (due < state.wakeAt) {
        state.changed.notify_one();
    }
    return id;
}

void ProgressHub::Unwatch(uint64_t watch) {
    if (watch == 0) {
        return;
    }
    std::unique_lock lock(state_->mutex);
    State& state = *state_;
    std::shared_ptr<const Job> job;  // let go outside the lock
    for (auto it = state.watched.begin(); it != state.watched.end(); ++it) {
        if (it->id == watch) {
            job = std::move(it->job);
            state.watched.erase(it);
            break;
        }
    }
    (void)state.sent.wait_for(lock, kSendWait, [&] { return state.sending != watch; });
    lock.unlock();
}

size_t ProgressHub::WatchedCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->watched.size();
}

void ProgressHub::Shutdown() {
    std::vector<State::Watched> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        dropped.swap(state_->watched);
    }
    state_->changed.notify_all();
}

}  // namespace sumworks
