// Pauses and thread priorities: the smallest of the engine's thread services.
#pragma once

#include <chrono>

namespace sumworks {

using Milliseconds = std::chrono::milliseconds;
// A wait limit that never runs out.
inline constexpr Milliseconds kInfinite{-1};

void SleepFor(Milliseconds duration);

// Only the order matters: Notifier below Scheduler below Reader.
enum class ThreadPriority { Notifier, Scheduler, Reader };

// Sets the calling thread's nice value for `priority`; failures are ignored.
void ApplyThreadPriority(ThreadPriority priority);

}  // namespace sumworks
