#include "pipeline/sleep_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <thread>

namespace sumworks {

void SleepFor(Milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

void ApplyThreadPriority(ThreadPriority priority) {
    int nice = 0;
    switch (priority) {
        case ThreadPriority::Notifier:
            nice = 10;
            break;
        case ThreadPriority::Scheduler:
            nice = 5;
            break;
        case ThreadPriority::Reader:
            nice = 0;
            break;
    }
    // On Linux the nice value of PRIO_PROCESS with a thread id belongs to that thread alone.
    // Lowering a value below the current one needs privileges; then the thread keeps its own.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
}

}  // namespace sumworks
