/*
 * Wraps the work in an idle source that runs once; the source's destroy function frees the heap
 * copy, whether or not it ran.
 */
#include "main_loop_poster.h"

#include <memory>

void postToMainLoop(std::function<void()> work, GMainContext* context) {
    GSource* source = g_idle_source_new();
    // Idle sources start at a lower priority, where redraws would go first.
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        std::make_unique<std::function<void()>>(std::move(work)).release(),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, context);
    g_source_unref(source);
}
