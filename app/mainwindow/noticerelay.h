// Carries the engine's progress notices from the engine's threads to the main window's
// thread. The engine calls back on its own threads, at any time, also while the window is
// being closed; the relay posts each notice as values to the window that is attached at that
// moment and drops it when none is. Posted notices are carried out in order on the window's
// thread, and Qt discards those still queued for a window that is destroyed.
#pragma once

#include <cstdint>
#include <mutex>

class TForm1;

class NoticeRelay {
public:
    // Called on the window's thread: from now on notices go to `window`.
    static void Attach(TForm1* window);
    // Called on the window's thread before `window` goes away; returns once no engine thread
    // can still be posting to it.
    static void Detach(TForm1* window);
    // Called on any thread: queues the notice for the attached window, if any.
    static void Post(int32_t kind, int64_t value, int32_t runSerial);

    // Holds every engine thread that delivers a notice until the lock is released, so that a
    // run can be kept at a known point. The caller must not attach or detach meanwhile.
    static std::unique_lock<std::mutex> Hold();
};
