// The module test's view of Nemo: its module's types, a file info a test can make, and the
// provider's menu items and property pages.
#pragma once

#include <libnemo-extension/nemo-extension-types.h>
#include <libnemo-extension/nemo-file-info.h>
#include <libnemo-extension/nemo-menu-provider.h>
#include <libnemo-extension/nemo-property-page-provider.h>

#include "module_adapter.h"

extern "C" void nemo_module_initialize(GTypeModule* module);
extern "C" void nemo_module_list_types(const GType** types, int* count);

namespace fm {

inline const char* kName = "Nemo";

// A file info over a location, as Nemo hands its files to an extension.
struct TestFileInfo {
    GObject parent;
    GFile* location;
    gboolean folder;
};

inline GType testFileInfoType() {
    static const GType type = [] {
        static const GTypeInfo info = {
            sizeof(GObjectClass), nullptr, nullptr, nullptr, nullptr, nullptr,
            sizeof(TestFileInfo), 0,       nullptr, nullptr};
        const GType made =
            g_type_register_static(G_TYPE_OBJECT, "SumwiseTestNemoFileInfo", &info, GTypeFlags(0));
        static const GInterfaceInfo fileInfo = {
            [](gpointer iface, gpointer) {
                auto* file = static_cast<NemoFileInfoInterface*>(iface);
                file->get_location = [](NemoFileInfo* self) {
                    return G_FILE(g_object_ref(reinterpret_cast<TestFileInfo*>(self)->location));
                };
                file->is_directory = [](NemoFileInfo* self) {
                    return reinterpret_cast<TestFileInfo*>(self)->folder;
                };
                file->get_uri = [](NemoFileInfo* self) {
                    return g_file_get_uri(reinterpret_cast<TestFileInfo*>(self)->location);
                };
                file->get_name = [](NemoFileInfo* self) {
                    return g_file_get_basename(reinterpret_cast<TestFileInfo*>(self)->location);
                };
            },
            nullptr, nullptr};
        g_type_add_interface_static(made, NEMO_TYPE_FILE_INFO, &fileInfo);
        return made;
    }();
    return type;
}

inline GObject* newFileInfo(const std::string& uri, bool folder) {
    auto* info = static_cast<TestFileInfo*>(g_object_new(testFileInfoType(), nullptr));
    // The location is never freed: a test makes a handful.
    info->location = g_file_new_for_commandline_arg(uri.c_str());
    info->folder = folder;
    return G_OBJECT(info);
}

inline GObject* newProvider() {
    static const GType type = [] {
        nemo_module_initialize(testTypeModule());
        const GType* types = nullptr;
        int count = 0;
        nemo_module_list_types(&types, &count);
        return count == 1 ? types[0] : G_TYPE_INVALID;
    }();
    return type == G_TYPE_INVALID ? nullptr : G_OBJECT(g_object_new(type, nullptr));
}

inline std::vector<MenuEntry> menuItems(GObject* provider, GtkWidget* window, GList* files) {
    GList* items = nemo_menu_provider_get_file_items(NEMO_MENU_PROVIDER(provider), window, files);
    return takeMenuEntries(items, "tip");
}

// The content of each page the provider gives, to be placed in a window.
inline std::vector<GtkWidget*> pages(GObject* provider, GList* files) {
    GList* list =
        nemo_property_page_provider_get_pages(NEMO_PROPERTY_PAGE_PROVIDER(provider), files);
    return takePageContents(list);
}

}  // namespace fm
