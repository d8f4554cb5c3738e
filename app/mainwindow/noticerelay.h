// Carries the engine's progress notices from the engine's threads to the thread of the
// receiver that is attached. The engine calls back on its own threads, at any time, also while
// the program shuts down; the relay posts each notice as values to the receiver attached at
// that moment and drops it when none is. Posted notices are carried out in order, and Qt
// discards those still queued for an object that is destroyed. Each receiver type has its own
// relay: `Receiver::handleNotice` takes the values that `post` is given.
#pragma once

#include <QMetaObject>
#include <mutex>

template <typename Receiver>
class NoticeRelayFor {
public:
    // From now on notices go to `receiver`.
    static void attach(Receiver* receiver) {
        std::lock_guard lock(lock_);
        attached_ = receiver;
    }

    // Called before `receiver` goes away; returns once no engine thread can still be posting
    // to it.
    static void detach(Receiver* receiver) {
        std::lock_guard lock(lock_);
        if (attached_ == receiver) {
            attached_ = nullptr;
        }
    }

    // Called on any thread: queues the notice for the attached receiver, if any.
    template <typename... Values>
    static void post(Values... values) {
        // The lock keeps the receiver alive while the event is posted: detach waits for it.
        std::lock_guard lock(lock_);
        Receiver* receiver = attached_;
        if (receiver == nullptr) {
            return;
        }
        QMetaObject::invokeMethod(
            receiver, [receiver, values...] { receiver->handleNotice(values...); },
            Qt::QueuedConnection);
    }

    // Holds every engine thread that delivers a notice until the lock is released, so that a
    // receiver can be kept at a known point. The caller must not attach or detach meanwhile.
    static std::unique_lock<std::mutex> hold() { return std::unique_lock(lock_); }

private:
    // Constant-initialised: they outlive every receiver and stay usable by engine threads
    // that report while the program shuts down.
    static constinit inline std::mutex lock_;
    static constinit inline Receiver* attached_ = nullptr;
};

class CalcRun;
// The relay of the window's single calculation.
using NoticeRelay = NoticeRelayFor<CalcRun>;
