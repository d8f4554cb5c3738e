// Thread, event and sleep services of the engine on POSIX: threads that can be held before they
// do any work, events with automatic or manual reset, timed waits for one thread or for the first
// of several to end, and per-thread priorities.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

namespace sumworks {

using Milliseconds = std::chrono::milliseconds;
// A wait limit that never runs out.
inline constexpr Milliseconds kInfinite{-1};

void SleepFor(Milliseconds duration);

// Only the order matters: Notifier below Scheduler below Reader.
enum class ThreadPriority { Notifier, Scheduler, Reader };

// Sets the calling thread's nice value for `priority`; failures are ignored.
void ApplyThreadPriority(ThreadPriority priority);

// One word behind its own lock, held only for a single read or write and never together with
// another lock.
template <class T>
class LockedWord {
public:
    explicit LockedWord(T value) : value_(value) {}
    LockedWord(const LockedWord&) = delete;
    LockedWord& operator=(const LockedWord&) = delete;

    T Load() const {
        std::lock_guard guard(lock_);
        return value_;
    }

    void Store(T value) {
        std::lock_guard guard(lock_);
        value_ = value;
    }

private:
    mutable std::mutex lock_;
    T value_;
};

enum class EventReset { Automatic, Manual };

// A signalled/not-signalled flag that threads can wait on with a limit. An automatic-reset event
// lets one waiter through and clears itself; a manual-reset event stays set until Reset.
class Event {
public:
    explicit Event(EventReset reset) : manualReset_(reset == EventReset::Manual) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    // True when the event was signalled within the limit.
    bool Wait(Milliseconds limit);

private:
    const bool manualReset_;
    std::mutex mutex_;
    std::condition_variable signalledChanged_;
    bool signalled_ = false;
};

struct ThreadControl;

// How a new thread begins: at once, or held until Resume (and ended unrun by Abandon).
enum class ThreadStart { Running, Held };

// A shared reference to one engine thread. Copies refer to the same thread; dropping the last
// copy does not stop the thread. Every thread is joined by the process-wide registry once it has
// ended, so no thread outlives the library's unload unnoticed.
class ThreadHandle {
public:
    ThreadHandle() = default;

    // Starts `body` on a new thread at `priority`. An empty handle when no thread can be created.
    static ThreadHandle Spawn(std::function<void()> body, ThreadStart start,
                              ThreadPriority priority);

    explicit operator bool() const { return control_ != nullptr; }

    // Lets a held thread run its body. False when there is no thread or it was abandoned.
    bool Resume() const;
    // A held thread ends without running its body; no effect once the thread was resumed.
    void Abandon() const;
    // True when the thread has ended within the limit; false at once for an empty handle.
    bool WaitForEnd(Milliseconds limit) const;
    bool HasEnded() const;
    // Drops this reference and joins every engine thread that has ended meanwhile.
    void Close();

    // The lowest index of an ended thread in `threads`, or nothing when the limit passes first or
    // `stop` (checked whenever any engine thread ends or WakeWaiters is called) turns true.
    static std::optional<size_t> WaitForFirstEnd(std::span<const ThreadHandle> threads,
                                                 Milliseconds limit,
                                                 const std::function<bool()>& stop);
    // Makes every WaitForFirstEnd look at its stop condition again.
    static void WakeWaiters();

    // Abandons held threads, then joins every engine thread that ends within `limit`; those that
    // do not are detached. Later Spawn calls create no thread. Run once, at unload.
    static void ShutdownAll(Milliseconds limit);
    // Number of engine threads created and not yet joined.
    static size_t LiveThreadCount();

private:
    explicit ThreadHandle(std::shared_ptr<ThreadControl> control) : control_(std::move(control)) {}
    std::shared_ptr<ThreadControl> control_;
};

// Makes sure the registry of engine threads exists; the library calls it at load so that the
// registry is destroyed after everything that can start threads.
void InitializeThreadServices();

}  // namespace sumworks
