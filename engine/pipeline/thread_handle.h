// Engine threads: a shared handle with a timed wait for the thread's end, and the process-wide
// registry that joins every thread once it has ended.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "pipeline/sleep_priority.h"

namespace sumworks {

struct ThreadControl;

// A shared reference to one engine thread. Copies refer to the same thread; dropping the last
// copy does not stop the thread. Every thread is joined by the process-wide registry once it has
// ended, so no thread outlives the library's unload unnoticed.
class ThreadHandle {
public:
    ThreadHandle() = default;

    // Starts `body` on a new thread at `priority`. An empty handle when no thread can be created.
    static ThreadHandle Spawn(std::function<void()> body, ThreadPriority priority);

    explicit operator bool() const { return control_ != nullptr; }

    // True when the thread has ended within the limit; false at once for an empty handle.
    bool WaitForEnd(Milliseconds limit) const;
    // Drops this reference and joins every engine thread that has ended meanwhile.
    void Close();

    // Joins every engine thread that ends within `limit`; those that do not are detached. Later
    // Spawn calls create no thread. Run once, at unload.
    static void ShutdownAll(Milliseconds limit);
    // Number of engine threads created since the library was loaded.
    static uint64_t SpawnedThreadCount();

private:
    explicit ThreadHandle(std::shared_ptr<ThreadControl> control) : control_(std::move(control)) {}
    std::shared_ptr<ThreadControl> control_;
};

// Makes sure the registry of engine threads exists; the library calls it at load so that the
// registry is destroyed after everything that can start threads.
void InitializeThreadServices();

}  // namespace sumworks
