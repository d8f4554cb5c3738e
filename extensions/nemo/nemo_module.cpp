// The module Nemo loads: the program's entries in a selection's context menu and the
// チェックサム tab of a file's properties dialog.
#include <libnemo-extension/nemo-extension-types.h>
#include <libnemo-extension/nemo-file-info.h>
#include <libnemo-extension/nemo-menu-provider.h>
#include <libnemo-extension/nemo-property-page-provider.h>

#include "checksum_page.h"
#include "extension_text.h"
#include "gtk3_actions.h"

#define SUMWISE_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

GType providerType = 0;

QList<SelectedItem> selectionOf(GList* files) {
    QList<SelectedItem> items;
    for (GList* each = files; each != nullptr; each = each->next) {
        auto* info = static_cast<NemoFileInfo*>(each->data);
        GFile* location = nemo_file_info_get_location(info);
        items << selectedItemOf(location, nemo_file_info_is_directory(info));
        if (location != nullptr) {
            g_object_unref(location);
        }
    }
    return items;
}

GList* fileItems(NemoMenuProvider*, GtkWidget* window, GList* files) {
    GList* items = nullptr;
    for (const ExtensionAction& action : actionsForSelection(selectionOf(files))) {
        NemoMenuItem* item = nemo_menu_item_new(
            ("Sumwise::" + action.name).toUtf8().constData(), action.label.toUtf8().constData(),
            action.tooltip.toUtf8().constData(), SUMWISE_ICON_NAME);
        attachAction(G_OBJECT(item), action, window);
        items = g_list_append(items, item);
    }
    return items;
}

GList* backgroundItems(NemoMenuProvider*, GtkWidget*, NemoFileInfo*) {
    return nullptr;
}

GList* pages(NemoPropertyPageProvider*, GList* files) {
    const QList<SelectedItem> items = selectionOf(files);
    if (items.size() != 1 || items.first().folder || items.first().path.isEmpty()) {
        return nullptr;
    }
    GtkWidget* label = gtk_label_new(ExtensionText::pageTitle().toUtf8().constData());
    NemoPropertyPage* page =
        nemo_property_page_new("Sumwise::checksum", label, checksumPageNew(items.first().path));
    return g_list_append(nullptr, page);
}

void menuProviderInit(gpointer iface, gpointer) {
    auto* menu = static_cast<NemoMenuProviderInterface*>(iface);
    menu->get_file_items = fileItems;
    menu->get_background_items = backgroundItems;
}

void pageProviderInit(gpointer iface, gpointer) {
    static_cast<NemoPropertyPageProviderInterface*>(iface)->get_pages = pages;
}

}  // namespace

SUMWISE_MODULE_EXPORT void nemo_module_initialize(GTypeModule* module) {
    static const GTypeInfo info = {
        sizeof(GObjectClass), nullptr, nullptr, nullptr, nullptr, nullptr,
        sizeof(GObject),      0,       nullptr, nullptr};
    providerType = g_type_module_register_type(module, G_TYPE_OBJECT, "SumwiseNemoProvider", &info,
                                               GTypeFlags(0));
    static const GInterfaceInfo menu = {menuProviderInit, nullptr, nullptr};
    g_type_module_add_interface(module, providerType, NEMO_TYPE_MENU_PROVIDER, &menu);
    static const GInterfaceInfo page = {pageProviderInit, nullptr, nullptr};
    g_type_module_add_interface(module, providerType, NEMO_TYPE_PROPERTY_PAGE_PROVIDER, &page);
}

SUMWISE_MODULE_EXPORT void nemo_module_shutdown() {}

SUMWISE_MODULE_EXPORT void nemo_module_list_types(const GType** types, int* count) {
    static GType list[1];
    list[0] = providerType;
    *types = list;
    *count = 1;
}
