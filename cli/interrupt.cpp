/*
 * Turns signals into lock-free flags that ordinary code polls. SIGINT sets a request flag, or ends
 * the process while an UncancellableSection lives. A DeferredTermination puts its own handler on
 * SIGTERM and SIGHUP and acts on a noted signal when it is destroyed.
 */
#include "interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iterator>

namespace cli {

namespace {

std::atomic<bool> interruptRequested{false};
std::atomic<bool> uncancellable{false};
std::atomic<int> terminationSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free, "touched by a signal handler");
static_assert(std::atomic<int>::is_always_lock_free, "touched by a signal handler");

constexpr int kDeferredSignals[] = {SIGTERM, SIGHUP};
struct sigaction savedActions[std::size(kDeferredSignals)];

void OnTermination(int signal) {
    int none = 0;
    // The exchange succeeds only from 0, so the first signal is kept: a SIGHUP after SIGTERM
    // changes nothing.
    terminationSignal.compare_exchange_strong(none, signal);
}

void OnInterrupt(int signal) {
    if (uncancellable.load()) {
        // The signal is blocked while its handler runs, so the raised one takes the default action
        // when this returns.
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

DeferredTermination::DeferredTermination() {
    struct sigaction action {};
    action.sa_handler = OnTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t index = 0; index < std::size(kDeferredSignals); ++index) {
        sigaction(kDeferredSignals[index], &action, &savedActions[index]);
    }
}

DeferredTermination::~DeferredTermination() {
    // The old actions go back first: a signal arriving after that meets them and cannot be noted
    // too late to be acted on.
    for (std::size_t index = 0; index < std::size(kDeferredSignals); ++index) {
        sigaction(kDeferredSignals[index], &savedActions[index], nullptr);
    }
    if (const int signal = terminationSignal.exchange(0); signal != 0) {
        std::fflush(nullptr);
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

bool DeferredTermination::Requested() {
    return terminationSignal.load() != 0;
}

UncancellableSection::UncancellableSection() {
    std::fflush(nullptr);  // whole lines already written are not lost if SIGINT ends the process
    uncancellable.store(true);
    // The flag is set before this look, so a SIGINT that came earlier is found here and a later
    // one ends the process from the handler.
    if (interruptRequested.load()) {
        std::signal(SIGINT, SIG_DFL);
        std::raise(SIGINT);
    }
}

UncancellableSection::~UncancellableSection() {
    uncancellable.store(false);
}

}  // namespace cli
