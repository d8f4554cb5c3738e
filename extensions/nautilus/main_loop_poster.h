// Hands work from any thread to a GLib main loop: what a worker found reaches the file
// manager's objects only on the thread that owns them.
#pragma once

#include <glib.h>

#include <functional>

// Queues `work` on `context` (the default main context when null), to run on its next turn
// even when called from the loop's own thread, so that it never runs inside the caller.
void postToMainLoop(std::function<void()> work, GMainContext* context = nullptr);
