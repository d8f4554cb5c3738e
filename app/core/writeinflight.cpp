#include "writeinflight.h"

#include <condition_variable>
#include <mutex>

namespace {

struct Count {
    std::mutex lock;
    std::condition_variable noneLeft;
    int held = 0;
};

Count& count() {
    static Count instance;
    return instance;
}

void take() {
    const std::lock_guard guard(count().lock);
    ++count().held;
}

}  // namespace

WriteInFlight::WriteInFlight() {
    take();
}

// A copy is one more hold: the work that carries it may be copied before it runs.
WriteInFlight::WriteInFlight(const WriteInFlight& /*other*/) {
    take();
}

WriteInFlight::~WriteInFlight() {
    const std::lock_guard guard(count().lock);
    if (--count().held == 0) {
        count().noneLeft.notify_all();
    }
}

void WriteInFlight::waitForAll() {
    std::unique_lock guard(count().lock);
    count().noneLeft.wait(guard, [] { return count().held == 0; });
}
