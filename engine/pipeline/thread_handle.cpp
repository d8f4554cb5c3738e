#include "pipeline/thread_handle.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace sumworks {

struct ThreadControl {
    // Written once by the thread as its last act; read without a lock by any waiter.
    std::atomic<bool> ended{false};
};

namespace {

// Owns every std::thread of the engine. Threads tell of their end through one shared condition
// (endMutex_/threadEnded_); the records are joined once ended. The two mutexes are never held
// together.
class ThreadRegistry {
public:
    static ThreadRegistry& Instance() {
        static ThreadRegistry registry;
        return registry;
    }

    ~ThreadRegistry() { Shutdown(Milliseconds(1000)); }

    std::shared_ptr<ThreadControl> Spawn(std::function<void()> body, ThreadPriority priority) {
        ReapEnded();
        auto control = std::make_shared<ThreadControl>();
        std::lock_guard lock(recordsMutex_);
        if (shutDown_) {
            return nullptr;
        }
        try {
            std::thread thread([this, control, work = std::move(body), priority]() mutable {
                ApplyThreadPriority(priority);
                try {
                    work();
                } catch (...) {
                    // A thread's work ends quietly; its owner learns of it by other means.
                }
                // Whatever the work captured is released before the thread reports its end.
                work = nullptr;
                MarkEnded(*control);
            });
            records_.push_back(Record{std::move(thread), control});
            ++spawned_;
        } catch (const std::system_error&) {
            return nullptr;
        }
        return control;
    }

    void ReapEnded() {
        std::vector<Record> ended;
        {
            std::lock_guard lock(recordsMutex_);
            // Live records keep their order at the front: live A, ended B, live C becomes A, C, B,
            // and B is moved out. Records leave the vector under the lock, so only one caller can
            // join each.
            auto firstEnded = std::stable_partition(
                records_.begin(), records_.end(),
                [](const Record& record) { return !record.control->ended.load(); });
            std::move(firstEnded, records_.end(), std::back_inserter(ended));
            records_.erase(firstEnded, records_.end());
        }
        for (Record& record : ended) {
            record.thread.join();  // quick: the thread has nothing left to do but return
        }
    }

    // Calls `done` with endMutex_ held, so the predicate must not call WakeWaiters, which locks
    // it. False only when the limit passes with the predicate still false.
    template <typename Predicate>
    bool WaitUntil(Predicate done, Milliseconds limit) {
        std::unique_lock lock(endMutex_);
        // kInfinite is -1 ms, which wait_for would treat as already expired.
        if (limit == kInfinite) {
            threadEnded_.wait(lock, done);
            return true;
        }
        return threadEnded_.wait_for(lock, limit, done);
    }

    void Shutdown(Milliseconds limit) {
        std::vector<std::shared_ptr<ThreadControl>> controls;
        {
            std::lock_guard lock(recordsMutex_);
            if (shutDown_) {
                return;
            }
            shutDown_ = true;
            for (const Record& record : records_) {
                controls.push_back(record.control);
            }
        }
        WaitUntil(
            [&] {
                return std::all_of(controls.begin(), controls.end(),
                                   [](const auto& control) { return control->ended.load(); });
            },
            limit);
        std::vector<Record> remaining;
        {
            std::lock_guard lock(recordsMutex_);
            remaining.swap(records_);
        }
        for (Record& record : remaining) {
            if (record.control->ended.load()) {
                record.thread.join();
            } else {
                record.thread.detach();  // still inside a caller's callback: cannot be waited for
            }
        }
    }

    uint64_t SpawnedCount() {
        std::lock_guard lock(recordsMutex_);
        return spawned_;
    }

private:
    struct Record {
        std::thread thread;
        std::shared_ptr<ThreadControl> control;
    };

    void MarkEnded(ThreadControl& control) {
        control.ended.store(true);
        // Taking the mutex orders the store before any waiter's next look at the predicate.
        { std::lock_guard lock(endMutex_); }
        threadEnded_.notify_all();
    }

    // Guards records_, spawned_ and shutDown_.
    std::mutex recordsMutex_;
    std::vector<Record> records_;
    uint64_t spawned_ = 0;
    bool shutDown_ = false;

    std::mutex endMutex_;
    std::condition_variable threadEnded_;
};

}  // namespace

void InitializeThreadServices() {
    ThreadRegistry::Instance();
}

ThreadHandle ThreadHandle::Spawn(std::function<void()> body, ThreadPriority priority) {
    return ThreadHandle(ThreadRegistry::Instance().Spawn(std::move(body), priority));
}

bool ThreadHandle::WaitForEnd(Milliseconds limit) const {
    if (!control_) {
        return false;
    }
    ThreadControl* control = control_.get();
    return ThreadRegistry::Instance().WaitUntil([control] { return control->ended.load(); }, limit);
}

void ThreadHandle::Close() {
    // The registry's record holds its own reference, so a thread still running stays known to it.
    control_.reset();
    ThreadRegistry::Instance().ReapEnded();
}

void ThreadHandle::ShutdownAll(Milliseconds limit) {
    ThreadRegistry::Instance().Shutdown(limit);
}

uint64_t ThreadHandle::SpawnedThreadCount() {
    return ThreadRegistry::Instance().SpawnedCount();
}

}  // namespace sumworks
