// The module Thunar loads: the program's entries in a selection's context menu and the
// チェックサム tab of a file's properties dialog.
#include <gtk/gtk.h>

// Some of its headers declare their functions without C linkage for C++.
extern "C" {
#include <thunarx/thunarx.h>
}

#include "checksum_page.h"
#include "extension_text.h"
#include "gtk3_actions.h"

// C linkage keeps the names unmangled and default visibility exports them: Thunar looks the entry
// points up by name.
#define SUMWISE_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Zero until thunar_extension_initialize registers the type; thunar_extension_list_types hands it
// on.
GType providerType = 0;

// Gives one item for each selected file, in order, so that the list's size tells a single file
// from several.
QList<SelectedItem> selectionOf(GList* files) {
    QList<SelectedItem> items;
    for (GList* each = files; each != nullptr; each = each->next) {
        auto* info = THUNARX_FILE_INFO(each->data);
        GFile* location = thunarx_file_info_get_location(info);
        items << selectedItemOf(location, thunarx_file_info_is_directory(info));
        // The location came with a reference of its own, given back here; g_object_unref does not
        // take null.
        if (location != nullptr) {
            g_object_unref(location);
        }
    }
    return items;
}

GList* fileItems(ThunarxMenuProvider*, GtkWidget* window, GList* files) {
    GList* items = nullptr;
    for (const ExtensionAction& action : actionsForSelection(selectionOf(files))) {
        // The byte arrays from toUtf8 last until the end of this statement, so their pointers hold
        // for the whole call.
        ThunarxMenuItem* item = thunarx_menu_item_new(
            ("Sumwise::" + action.name).toUtf8().constData(), action.label.toUtf8().constData(),
            action.tooltip.toUtf8().constData(), SUMWISE_ICON_NAME);
        attachAction(G_OBJECT(item), action, window);
        items = g_list_append(items, item);
    }
    return items;
}

// Offers a tab only for exactly one item that is no folder and has a local path; null is the empty
// GList, meaning no tab.
GList* pages(ThunarxPropertyPageProvider*, GList* files) {
    const QList<SelectedItem> items = selectionOf(files);
    if (items.size() != 1 || items.first().folder || items.first().path.isEmpty()) {
        return nullptr;
    }
    GtkWidget* page = thunarx_property_page_new(ExtensionText::pageTitle().toUtf8().constData());
    gtk_container_add(GTK_CONTAINER(page), checksumPageNew(items.first().path));
    // GTK 3 widgets start hidden, so the page is shown before it is handed over.
    gtk_widget_show(page);
    return g_list_append(nullptr, page);
}

// GObject runs this when it sets up the interface for the type; it fills the slot Thunar calls for
// a selection.
void menuProviderInit(gpointer iface, gpointer) {
    static_cast<ThunarxMenuProviderIface*>(iface)->get_file_menu_items = fileItems;
}

void pageProviderInit(gpointer iface, gpointer) {
    static_cast<ThunarxPropertyPageProviderIface*>(iface)->get_pages = pages;
}

}  // namespace

SUMWISE_MODULE_EXPORT void thunar_extension_initialize(ThunarxProviderPlugin* plugin) {
    // Worker threads of a check may outlive its dialog: the module must never be unloaded.
    thunarx_provider_plugin_set_resident(plugin, TRUE);
    // The sizes are plain GObject's: the type has no fields or class functions of its own and gets
    // its behaviour from the two interfaces.
    static const GTypeInfo info = {
        sizeof(GObjectClass), nullptr, nullptr, nullptr, nullptr, nullptr,
        sizeof(GObject),      0,       nullptr, nullptr};
    // Registered before the interfaces, which are added to the id it returns.
    providerType = thunarx_provider_plugin_register_type(
        plugin, G_TYPE_OBJECT, "SumwiseThunarProvider", &info, GTypeFlags(0));
    static const GInterfaceInfo menu = {menuProviderInit, nullptr, nullptr};
    thunarx_provider_plugin_add_interface(plugin, providerType, THUNARX_TYPE_MENU_PROVIDER, &menu);
    static const GInterfaceInfo page = {pageProviderInit, nullptr, nullptr};
    thunarx_provider_plugin_add_interface(plugin, providerType, THUNARX_TYPE_PROPERTY_PAGE_PROVIDER,
                                          &page);
}

SUMWISE_MODULE_EXPORT void thunar_extension_shutdown() {}

SUMWISE_MODULE_EXPORT void thunar_extension_list_types(const GType** types, gint* count) {
    // Static, because the caller reads the array after this function has returned.
    static GType list[1];
    list[0] = providerType;
    *types = list;
    *count = 1;
}
