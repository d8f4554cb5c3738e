#include "noticerelay.h"

#include <QMetaObject>

#include "calcrun.h"

namespace {

// Plain globals with constant initialisation: they outlive every CalcRun and stay usable by
// engine threads that report while the program shuts down.
constinit std::mutex relayLock;
constinit CalcRun* attachedRun = nullptr;

}  // namespace

void NoticeRelay::attach(CalcRun* run) {
    std::lock_guard lock(relayLock);
    attachedRun = run;
}

void NoticeRelay::detach(CalcRun* run) {
    std::lock_guard lock(relayLock);
    if (attachedRun == run) {
        attachedRun = nullptr;
    }
}

void NoticeRelay::post(int32_t kind, int64_t value, int32_t runSerial) {
    // The lock keeps the receiver alive while the event is posted: detach waits for it.
    std::lock_guard lock(relayLock);
    CalcRun* run = attachedRun;
    if (run == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(
        run, [run, kind, value, runSerial] { run->handleNotice(kind, value, runSerial); },
        Qt::QueuedConnection);
}

std::unique_lock<std::mutex> NoticeRelay::hold() {
    return std::unique_lock(relayLock);
}
