// The module test's view of Nemo or Caja, whose extension interfaces are one interface under
// two names: the module's types, a file info a test can make, and the provider's menu items and
// property pages. An adapter names its library's types and functions in namespace `fm::lib`
// (FileInfo, FileInfoInterface, fileInfoType, menuProviderType, MenuProvider, menuItemsOf,
// propertyPageProviderType, PropertyPageProvider, pagesOf, moduleInitialize, moduleListTypes;
// kName, kFileInfoTypeName), then includes this once.
#pragma once

#include "module_adapter.h"

namespace fm {

using namespace lib;

// A file info over a location, as the file manager hands its files to an extension.
struct TestFileInfo {
    GObject parent;
    GFile* location;
    gboolean folder;
};

inline TestFileInfo* testFileInfoOf(FileInfo* self) {
    return reinterpret_cast<TestFileInfo*>(self);
}

inline GType testFileInfoType() {
    static const GType type = [] {
        static const GTypeInfo info = {
            sizeof(GObjectClass), nullptr, nullptr, nullptr, nullptr, nullptr,
            sizeof(TestFileInfo), 0,       nullptr, nullptr};
        const GType made =
            g_type_register_static(G_TYPE_OBJECT, kFileInfoTypeName, &info, GTypeFlags(0));
        static const GInterfaceInfo fileInfo = {
            [](gpointer iface, gpointer) {
                auto* file = static_cast<FileInfoInterface*>(iface);
                file->get_location = [](FileInfo* self) {
                    return G_FILE(g_object_ref(testFileInfoOf(self)->location));
                };
                file->is_directory = [](FileInfo* self) { return testFileInfoOf(self)->folder; };
                file->get_uri = [](FileInfo* self) {
                    return g_file_get_uri(testFileInfoOf(self)->location);
                };
                file->get_name = [](FileInfo* self) {
                    return g_file_get_basename(testFileInfoOf(self)->location);
                };
            },
            nullptr, nullptr};
        g_type_add_interface_static(made, fileInfoType(), &fileInfo);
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
        moduleInitialize(testTypeModule());
        const GType* types = nullptr;
        int count = 0;
        moduleListTypes(&types, &count);
        return count == 1 ? types[0] : G_TYPE_INVALID;
    }();
    return type == G_TYPE_INVALID ? nullptr : G_OBJECT(g_object_new(type, nullptr));
}

inline std::vector<MenuEntry> menuItems(GObject* provider, GtkWidget* window, GList* files) {
    auto* menus = G_TYPE_CHECK_INSTANCE_CAST(provider, menuProviderType(), MenuProvider);
    return takeMenuEntries(menuItemsOf(menus, window, files), "tip");
}

// The content of each page the provider gives, to be placed in a window.
inline std::vector<GtkWidget*> pages(GObject* provider, GList* files) {
    auto* pageProvider =
        G_TYPE_CHECK_INSTANCE_CAST(provider, propertyPageProviderType(), PropertyPageProvider);
    return takePageContents(pagesOf(pageProvider, files));
}

}  // namespace fm
