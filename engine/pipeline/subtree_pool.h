// Kept threads that help one run hash its input's subtrees: the run calls a piece of work on its
// own thread and on as many helpers as it asks for, and waits for all of them. The threads are
// made on first need and kept for later runs, up to one less than the CPUs the process may use.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "pipeline/thread_handle.h"

namespace sumworks {

class SubtreePool {
public:
    static SubtreePool& Instance();

    SubtreePool() = default;
    ~SubtreePool();
    SubtreePool(const SubtreePool&) = delete;
    SubtreePool& operator=(const SubtreePool&) = delete;

    // Calls `helperWork` on up to `helpers` kept threads and `ownWork` on the calling thread,
    // all at once, and returns once every call has returned. `helperWork` must end by itself
    // when there is nothing left to do; a helper that has not begun when `ownWork` returns is
    // withdrawn. Fewer helpers run when no more threads can be made, or while other runs keep
    // them busy.
    void Run(int32_t helpers, const std::function<void()>& helperWork,
             const std::function<void()>& ownWork);

    // Ends the kept threads and makes no more: at unload, before the engine's threads are joined.
    void Shutdown();

    // Helper threads made and kept so far.
    int32_t ThreadCount();

    // The most helpers there may be: CpuBudget() less the caller's thread.
    static int32_t MostHelpers();

private:
    struct Batch {
        const std::function<void()>* work;
        int32_t running = 0;
    };

    void HelperMain();
    void EnsureThreads(std::unique_lock<std::mutex>& lock, int32_t wanted);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch*> waiting_;  // one entry per helper asked for and not yet begun
    std::vector<ThreadHandle> threads_;
    int32_t idle_ = 0;
    bool shutDown_ = false;
};

}  // namespace sumworks
