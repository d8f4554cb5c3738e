#include "noticerelay.h"

#include <QMetaObject>

#include "mainwindow.h"

namespace {

// Plain globals with constant initialisation: they outlive every window and stay usable
// by engine threads that report while the program shuts down.
constinit std::mutex relayLock;
constinit TForm1* attachedWindow = nullptr;

}  // namespace

void NoticeRelay::Attach(TForm1* window) {
    std::lock_guard lock(relayLock);
    attachedWindow = window;
}

void NoticeRelay::Detach(TForm1* window) {
    std::lock_guard lock(relayLock);
    if (attachedWindow == window) {
        attachedWindow = nullptr;
    }
}

void NoticeRelay::Post(int32_t kind, int64_t value, int32_t runSerial) {
    // The lock keeps the window alive while the event is posted: Detach waits for it.
    std::lock_guard lock(relayLock);
    TForm1* window = attachedWindow;
    if (window == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(
        window, [window, kind, value, runSerial] { window->HandleNotice(kind, value, runSerial); },
        Qt::QueuedConnection);
}

std::unique_lock<std::mutex> NoticeRelay::Hold() {
    return std::unique_lock(relayLock);
}
