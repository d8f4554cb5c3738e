// Carries the engine's progress notices from the engine's threads to the thread of the
// CalcRun that is attached. The engine calls back on its own threads, at any time, also while
// the program shuts down; the relay posts each notice as values to the CalcRun attached at
// that moment and drops it when none is. Posted notices are carried out in order, and Qt
// discards those still queued for an object that is destroyed.
#pragma once

#include <cstdint>
#include <mutex>

class CalcRun;

class NoticeRelay {
public:
    // From now on notices go to `run`.
    static void attach(CalcRun* run);
    // Called before `run` goes away; returns once no engine thread can still be posting to it.
    static void detach(CalcRun* run);
    // Called on any thread: queues the notice for the attached run, if any.
    static void post(int32_t kind, int64_t value, int32_t runSerial);

    // Holds every engine thread that delivers a notice until the lock is released, so that a
    // run can be kept at a known point. The caller must not attach or detach meanwhile.
    static std::unique_lock<std::mutex> hold();
};
