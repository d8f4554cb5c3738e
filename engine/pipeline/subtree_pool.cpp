/*
 * Keeps helper threads that sleep on one condition and take work from a shared queue. Run queues
 * its batch once per helper, does its own share, then withdraws the entries nobody took and waits
 * for those begun. The queue, the idle count and each batch's running count change under one
 * mutex, and the same condition announces new work, finished work and shutdown.
 */
#include "pipeline/subtree_pool.h"

#include <algorithm>

#include "pipeline/cpu_budget.h"

namespace sumworks {

SubtreePool& SubtreePool::Instance() {
    static SubtreePool pool;
    return pool;
}

SubtreePool::~SubtreePool() {
    Shutdown();
}

int32_t SubtreePool::MostHelpers() {
    return CpuBudget() - 1;
}

int32_t SubtreePool::ThreadCount() {
    std::lock_guard lock(mutex_);
    return static_cast<int32_t>(threads_.size());
}

void SubtreePool::Shutdown() {
    std::vector<ThreadHandle> threads;
    {
        std::lock_guard lock(mutex_);
        shutDown_ = true;
        threads.swap(threads_);
    }
    changed_.notify_all();
    // Waited for without the mutex, which a helper needs in order to wake and leave; holding it
    // here would block both.
    for (ThreadHandle& thread : threads) {
        (void)thread.WaitForEnd(kInfinite);
        thread.Close();
    }
}

void SubtreePool::EnsureThreads(std::unique_lock<std::mutex>&, int32_t wanted) {
    // Helpers idle now take the new entries; more threads are made only for what they cannot.
    const int32_t most = MostHelpers();
    // With a budget of 8, at most 7 threads are kept: when 4 exist, 1 of them idle, and 3 are
    // wanted, two are made.
    while (idle_ < wanted && static_cast<int32_t>(threads_.size()) < most && !shutDown_) {
        ThreadHandle thread =
            ThreadHandle::Spawn([this] { HelperMain(); }, ThreadPriority::Scheduler);
        if (!thread) {
            return;
        }
        threads_.push_back(std::move(thread));
        ++idle_;  // counted idle at once, so that it is not made twice
    }
}

void SubtreePool::Run(int32_t helpers, const std::function<void()>& helperWork,
                      const std::function<void()>& ownWork) {
    Batch batch{&helperWork};
    helpers = std::min(helpers, MostHelpers());
    if (helpers > 0) {
        {
            std::unique_lock lock(mutex_);
            if (!shutDown_) {
                EnsureThreads(lock, helpers);
                waiting_.insert(waiting_.end(), static_cast<size_t>(helpers), &batch);
            }
        }
        changed_.notify_all();
    }
    ownWork();
    std::unique_lock lock(mutex_);
    // The batch lives in this stack frame, so no entry may point to it and no helper may still run
    // it once this returns.
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), &batch), waiting_.end());
    changed_.wait(lock, [&] { return batch.running == 0; });
}

void SubtreePool::HelperMain() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return shutDown_ || !waiting_.empty(); });
        if (waiting_.empty()) {  // shut down
            --idle_;
            return;
        }
        Batch* batch = waiting_.front();
        waiting_.pop_front();
        ++batch->running;
        --idle_;
        lock.unlock();
        try {
            (*batch->work)();
        } catch (...) {
            // The work reports its own failures; a helper survives whatever it throws.
        }
        lock.lock();
        ++idle_;
        --batch->running;
        changed_.notify_all();
    }
}

}  // namespace sumworks
