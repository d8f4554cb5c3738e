// How long any test waits for something it expects to happen: a run's closing notice, a signal,
// a thread's end, a line of output. An upper bound only: a test goes on the moment the thing has
// happened, so the limit is reached only when something is broken, and it is wide enough never
// to be reached on a loaded machine.
#pragma once

#include <chrono>

namespace testsupport {

inline constexpr std::chrono::milliseconds kPatience{30'000};

// The same in milliseconds, as Qt's waits take it (QTRY_*_WITH_TIMEOUT, QSignalSpy::wait).
inline constexpr int kPatienceMs = static_cast<int>(kPatience.count());

}  // namespace testsupport
