/*
 * Turns SIGINT into a flag that InterruptRequested reports, or, while an UncancellableSection
 * lives, into the end of the process.
 */
#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdio>

namespace cli {

namespace {

std::atomic<bool> interruptRequested{false};
std::atomic<bool> uncancellable{false};
static_assert(std::atomic<bool>::is_always_lock_free, "touched by a signal handler");

void OnInterrupt(int signal) {
    if (uncancellable.load()) {
        // SIGINT is blocked while its handler runs, so the raised one ends the process on return.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    interruptRequested.store(true);
}

}  // namespace

void InstallInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
}

bool InterruptRequested() {
    return interruptRequested.load();
}

void ClearInterrupt() {
    interruptRequested.store(false);
}

UncancellableSection::UncancellableSection() {
    std::fflush(nullptr);  // whole lines already written are not lost if SIGINT ends the process
    // Set before the check below: a SIGINT between the two ends the process in the handler, an
    // earlier one is caught here.
    uncancellable.store(true);
    if (interruptRequested.load()) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
}

UncancellableSection::~UncancellableSection() {
    uncancellable.store(false);
}

}  // namespace cli
