// What the file managers' adapters of the module test share.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace fm {

struct MenuEntry {
    std::string name;
    std::string label;
    std::string tooltip;
    GObject* item;  // owned by the test: unref it
};

// A type module for registering a module's types in the test's process, never unloaded.
inline GTypeModule* testTypeModule() {
    static GTypeModule* module = [] {
        static const GTypeInfo info = {
            sizeof(GTypeModuleClass),
            nullptr,
            nullptr,
            [](gpointer klass, gpointer) {
                G_TYPE_MODULE_CLASS(klass)->load = [](GTypeModule*) -> gboolean { return TRUE; };
                G_TYPE_MODULE_CLASS(klass)->unload = [](GTypeModule*) {};
            },
            nullptr,
            nullptr,
            sizeof(GTypeModule),
            0,
            nullptr,
            nullptr};
        const GType type = g_type_register_static(G_TYPE_TYPE_MODULE, "SumwiseTestTypeModule",
                                                  &info, GTypeFlags(0));
        auto* made = G_TYPE_MODULE(g_object_new(type, nullptr));
        g_type_module_use(made);
        return made;
    }();
    return module;
}

// The menu items of `items` (each a GObject with "name", "label" and `tipProperty`); frees the
// list and hands the items to the caller.
inline std::vector<MenuEntry> takeMenuEntries(GList* items, const char* tipProperty) {
    std::vector<MenuEntry> entries;
    for (GList* each = items; each != nullptr; each = each->next) {
        gchar* name = nullptr;
        gchar* label = nullptr;
        gchar* tip = nullptr;
        g_object_get(each->data, "name", &name, "label", &label, tipProperty, &tip, nullptr);
        entries.push_back(
            {name ? name : "", label ? label : "", tip ? tip : "", G_OBJECT(each->data)});
        g_free(name);
        g_free(label);
        g_free(tip);
    }
    g_list_free(items);
    return entries;
}

// The "page" widget of each property page in `list`; frees the list and the page objects,
// the widgets held by the caller (one reference each).
inline std::vector<GtkWidget*> takePageContents(GList* list) {
    std::vector<GtkWidget*> contents;
    for (GList* each = list; each != nullptr; each = each->next) {
        GtkWidget* page = nullptr;
        g_object_get(each->data, "page", &page, nullptr);
        contents.push_back(page);
        g_object_unref(each->data);
    }
    g_list_free(list);
    return contents;
}

}  // namespace fm
