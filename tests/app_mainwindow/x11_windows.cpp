/*
 * Finds the visible top-level windows of a process over plain Xlib and asks them to close with the
 * client message a window manager would send. All functions share one display connection, opened
 * at the first call and kept until the program exits. ShownWindowsOf goes through the root
 * window's direct children and keeps the viewable ones that carry the wanted process id;
 * AskToClose takes such a list. Without a display the list is empty and nothing is sent.
 */
#include "x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace testsupport {

namespace {

Display* TheDisplay() {
    struct Closer {
        void operator()(Display* display) const { XCloseDisplay(display); }
    };
    static const std::unique_ptr<Display, Closer> display(XOpenDisplay(nullptr));
    return display.get();
}

bool IsShownWindowOf(Display* display, Window window, std::int64_t pid) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 ||
        attributes.map_state != IsViewable) {
        return false;
    }
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &items, &after, &data) != Success ||
        data == nullptr) {
        return false;
    }
    // Xlib hands out format 32 properties as an array of C longs, 8 bytes each on 64-bit Linux, so
    // the value must be read as unsigned long and not as a 32-bit integer.
    const bool matches = format == 32 && items == 1 &&
                         static_cast<std::int64_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
    XFree(data);
    return matches;
}

}  // namespace

bool HasXDisplay() {
    return TheDisplay() != nullptr;
}

std::vector<std::uint64_t> ShownWindowsOf(std::int64_t pid) {
    std::vector<std::uint64_t> found;
    Display* display = TheDisplay();
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (display == nullptr ||
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0) {
        return found;
    }
    for (unsigned int i = 0; i < count; ++i) {
        if (IsShownWindowOf(display, children[i], pid)) {
            found.push_back(children[i]);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

void AskToClose(const std::vector<std::uint64_t>& windows) {
    Display* display = TheDisplay();
    if (display == nullptr) {
        return;
    }
    for (const std::uint64_t window : windows) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = static_cast<Window>(window);
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, static_cast<Window>(window), False, NoEventMask, &event);
    }
    // XSendEvent only queues the request in Xlib's buffer. Without the flush it could stay there
    // while the caller already waits for the process to end.
    XFlush(display);
}

}  // namespace testsupport
