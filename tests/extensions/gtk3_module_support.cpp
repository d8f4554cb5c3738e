/*
 * Makes throwaway download folders for module tests and lets those tests wait for events and find
 * widgets. A fixture writes a small file and, unless told not to, a checksum list whose value is
 * by default computed from the same bytes, so the two agree. Waiting turns the default main loop
 * on the calling thread, which lets timers and posted work run between looks at the condition.
 */
#include "gtk3_module_support.h"

#include <gio/gio.h>
#include <glib/gstdio.h>

#include <fstream>

namespace gtk3test {

namespace {

const char kContent[] = "a download\n";

void writeFile(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary) << data;
}

}  // namespace

std::string fixtureValue() {
    // -1 hashes up to the terminating zero, which are the same bytes `writeFile` puts in the file.
    gchar* value = g_compute_checksum_for_string(G_CHECKSUM_SHA256, kContent, -1);
    std::string result(value);
    g_free(value);
    return result;
}

Fixture::Fixture(const std::string& listed) {
    gchar* made = g_dir_make_tmp("sumwise-gtk3-XXXXXX", nullptr);
    folder = made;
    g_free(made);
    file = folder + "/download.iso";
    writeFile(file, kContent);
    if (listed != "none") {
        writeFile(folder + "/SHA256SUMS",
                  (listed.empty() ? fixtureValue() : listed) + "  download.iso\n");
    }
}

Fixture::~Fixture() {
    // Harmless when no list was written. The folder is removed only if empty, so a test that adds
    // files must delete them first.
    g_remove((folder + "/SHA256SUMS").c_str());
    g_remove(file.c_str());
    g_rmdir(folder.c_str());
}

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // A timer wakes the loop now and then, so that a blocking iteration returns to look.
    const guint tick = g_timeout_add(
        20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool held = done();
    while (!held && std::chrono::steady_clock::now() < end) {
        g_main_context_iteration(nullptr, TRUE);
        held = done();
    }
    g_source_remove(tick);
    return held;
}

GtkWidget* findNamed(GtkWidget* root, const char* name) {
    if (g_strcmp0(gtk_widget_get_name(root), name) == 0) {
        return root;
    }
    if (!GTK_IS_CONTAINER(root)) {
        return nullptr;
    }
    // The list is ours to free, but its widgets still belong to the container.
    GList* children = gtk_container_get_children(GTK_CONTAINER(root));
    GtkWidget* found = nullptr;
    for (GList* each = children; each != nullptr && found == nullptr; each = each->next) {
        found = findNamed(GTK_WIDGET(each->data), name);
    }
    g_list_free(children);
    return found;
}

}  // namespace gtk3test
