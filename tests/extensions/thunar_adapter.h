// The module test's view of Thunar: its module's types, a file info a test can make, and the
// provider's menu items and property pages.
#pragma once

#include <gtk/gtk.h>

extern "C" {
#include <thunarx/thunarx.h>
}

#include "module_adapter.h"

extern "C" void thunar_extension_initialize(ThunarxProviderPlugin* plugin);
extern "C" void thunar_extension_list_types(const GType** types, gint* count);

namespace fm {

inline const char* kName = "Thunar";

// Whether the module asked to stay loaded.
inline bool& pluginResident() {
    // A static inside an inline function is one object for the whole program, so the callbacks and
    // a test in another source file see the same flag.
    static bool resident = false;
    return resident;
}

// The plugin a module registers its types with, over GLib's static types.
inline GObject* testPlugin() {
    // Built on the first call and kept for the life of the process; later calls return the same
    // object.
    static GObject* plugin = [] {
        // Class and instance sizes are those of plain GObject because the plugin adds no fields;
        // its state is in pluginResident().
        static const GTypeInfo info = {
            sizeof(GObjectClass), nullptr, nullptr, nullptr, nullptr, nullptr,
            sizeof(GObject),      0,       nullptr, nullptr};
        const GType type =
            g_type_register_static(G_TYPE_OBJECT, "SumwiseTestThunarPlugin", &info, GTypeFlags(0));
        static const GInterfaceInfo pluginInfo = {
            [](gpointer iface, gpointer) {
                // Fills the interface's function table. The lambdas capture nothing, which is what
                // lets them convert to the C function pointers stored here.
                auto* plugin = static_cast<ThunarxProviderPluginIface*>(iface);
                plugin->get_resident = [](const ThunarxProviderPlugin*) -> gboolean {
                    return pluginResident();
                };
                plugin->set_resident = [](ThunarxProviderPlugin*, gboolean resident) {
                    pluginResident() = resident;
                };
                // The plugin argument goes unused because static types belong to no module. The
                // new GType goes straight back to the module, which needs it to add interfaces.
                plugin->register_type = [](ThunarxProviderPlugin*, GType parent, const gchar* name,
                                           const GTypeInfo* typeInfo, GTypeFlags flags) {
                    return g_type_register_static(parent, name, typeInfo, flags);
                };
                plugin->add_interface = [](ThunarxProviderPlugin*, GType instanceType,
                                           GType interfaceType, const GInterfaceInfo* info) {
                    g_type_add_interface_static(instanceType, interfaceType, info);
                };
                plugin->register_enum = [](ThunarxProviderPlugin*, const gchar* name,
                                           const GEnumValue* values) {
                    return g_enum_register_static(name, values);
                };
                plugin->register_flags = [](ThunarxProviderPlugin*, const gchar* name,
                                            const GFlagsValue* values) {
                    return g_flags_register_static(name, values);
                };
            },
            nullptr, nullptr};
        // Added before the first instance exists: GLib refuses new interfaces once the class is
        // initialised, and newProvider() casts the object to this interface.
        g_type_add_interface_static(type, THUNARX_TYPE_PROVIDER_PLUGIN, &pluginInfo);
        return G_OBJECT(g_object_new(type, nullptr));
    }();
    return plugin;
}

// A file info over a location, as Thunar hands its files to an extension.
struct TestFileInfo {
    // Must stay the first member: the callbacks cast a ThunarxFileInfo pointer straight to
    // TestFileInfo.
    GObject parent;
    // Null from g_object_new() until newFileInfo() fills it in; the callbacks use it without a
    // check.
    GFile* location;
    gboolean folder;
};

inline GType testFileInfoType() {
    static const GType type = [] {
        // The instance size is that of TestFileInfo, so GLib allocates room for the two fields
        // behind the parent.
        static const GTypeInfo info = {
            sizeof(GObjectClass), nullptr, nullptr, nullptr, nullptr, nullptr,
            sizeof(TestFileInfo), 0,       nullptr, nullptr};
        const GType made = g_type_register_static(G_TYPE_OBJECT, "SumwiseTestThunarFileInfo", &info,
                                                  GTypeFlags(0));
        static const GInterfaceInfo fileInfo = {
            [](gpointer iface, gpointer) {
                auto* file = static_cast<ThunarxFileInfoIface*>(iface);
                file->get_location = [](ThunarxFileInfo* self) {
                    // Returns a new reference, so a caller that drops what it got leaves the
                    // info's own location intact.
                    return G_FILE(g_object_ref(reinterpret_cast<TestFileInfo*>(self)->location));
                };
                file->is_directory = [](ThunarxFileInfo* self) {
                    return reinterpret_cast<TestFileInfo*>(self)->folder;
                };
                file->get_uri = [](ThunarxFileInfo* self) {
                    // A newly allocated string that the caller frees, as is the base name below.
                    return g_file_get_uri(reinterpret_cast<TestFileInfo*>(self)->location);
                };
                file->get_name = [](ThunarxFileInfo* self) {
                    return g_file_get_basename(reinterpret_cast<TestFileInfo*>(self)->location);
                };
            },
            nullptr, nullptr};
        g_type_add_interface_static(made, THUNARX_TYPE_FILE_INFO, &fileInfo);
        return made;
    }();
    return type;
}

inline GObject* newFileInfo(const std::string& uri, bool folder) {
    auto* info = reinterpret_cast<TestFileInfo*>(g_object_new(testFileInfoType(), nullptr));
    // The location is never freed: a test makes a handful.
    info->location = g_file_new_for_commandline_arg(uri.c_str());
    // The caller's word is taken as it is; the disk is not asked, so the path need not exist.
    info->folder = folder;
    return G_OBJECT(info);
}

// Module start-up runs once, inside the static's initialiser; each later call only makes another
// instance of the same type. Gives null when the module does not list exactly one type.
inline GObject* newProvider() {
    static const GType type = [] {
        // Must come before the listing, since the module registers its types through the plugin
        // here.
        thunar_extension_initialize(THUNARX_PROVIDER_PLUGIN(testPlugin()));
        const GType* types = nullptr;
        gint count = 0;
        thunar_extension_list_types(&types, &count);
        return count == 1 ? types[0] : G_TYPE_INVALID;
    }();
    return type == G_TYPE_INVALID ? nullptr : G_OBJECT(g_object_new(type, nullptr));
}

// The list goes on to takeMenuEntries() and is not touched here again; "tooltip" is the property
// name passed along with it.
inline std::vector<MenuEntry> menuItems(GObject* provider, GtkWidget* window, GList* files) {
    GList* items =
        thunarx_menu_provider_get_file_menu_items(THUNARX_MENU_PROVIDER(provider), window, files);
    return takeMenuEntries(items, "tooltip");
}

// Each page the provider gives (a widget of its own), to be placed in a window.
inline std::vector<GtkWidget*> pages(GObject* provider, GList* files) {
    GList* list =
        thunarx_property_page_provider_get_pages(THUNARX_PROPERTY_PAGE_PROVIDER(provider), files);
    std::vector<GtkWidget*> contents;
    for (GList* each = list; each != nullptr; each = each->next) {
        // Sinks a floating reference, or adds one if there is none, so the caller holds a
        // reference to each widget.
        contents.push_back(GTK_WIDGET(g_object_ref_sink(each->data)));
    }
    // Frees the list nodes alone; the widgets live on through the references in contents. A null
    // list gives an empty result.
    g_list_free(list);
    return contents;
}

}  // namespace fm
