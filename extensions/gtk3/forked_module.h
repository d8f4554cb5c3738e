// The body of the Nemo and Caja modules, whose extension interfaces are one interface under two
// names: the program's entries in a selection's context menu and the チェックサム tab of a
// file's properties dialog. A module's source names its library's types and functions in a
// namespace `fm` (FileInfo, MenuProvider, MenuProviderIface, MenuItem, PropertyPageProvider,
// PropertyPageProviderIface, PropertyPage; fileInfoLocation, fileInfoIsDirectory, menuItemNew,
// propertyPageNew, menuProviderType, propertyPageProviderType; kProviderTypeName) and
// SUMWISE_MODULE_ENTRY(name) as the library's entry point of that name, then includes this once.
#pragma once

#include "checksum_page.h"
#include "extension_text.h"
#include "gtk3_actions.h"

#define SUMWISE_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

GType providerType = 0;

QList<SelectedItem> selectionOf(GList* files) {
    QList<SelectedItem> items;
    for (GList* each = files; each != nullptr; each = each->next) {
        auto* info = static_cast<fm::FileInfo*>(each->data);
        GFile* location = fm::fileInfoLocation(info);
        items << selectedItemOf(location, fm::fileInfoIsDirectory(info));
        if (location != nullptr) {
            g_object_unref(location);
        }
    }
    return items;
}

GList* fileItems(fm::MenuProvider*, GtkWidget* window, GList* files) {
    GList* items = nullptr;
    for (const ExtensionAction& action : actionsForSelection(selectionOf(files))) {
        fm::MenuItem* item = fm::menuItemNew(
            ("Sumwise::" + action.name).toUtf8().constData(), action.label.toUtf8().constData(),
            action.tooltip.toUtf8().constData(), SUMWISE_ICON_NAME);
        attachAction(G_OBJECT(item), action, window);
        items = g_list_append(items, item);
    }
    return items;
}

GList* backgroundItems(fm::MenuProvider*, GtkWidget*, fm::FileInfo*) {
    return nullptr;
}

GList* pages(fm::PropertyPageProvider*, GList* files) {
    const QList<SelectedItem> items = selectionOf(files);
    if (items.size() != 1 || items.first().folder || items.first().path.isEmpty()) {
        return nullptr;
    }
    GtkWidget* label = gtk_label_new(ExtensionText::pageTitle().toUtf8().constData());
    fm::PropertyPage* page =
        fm::propertyPageNew("Sumwise::checksum", label, checksumPageNew(items.first().path));
    return g_list_append(nullptr, page);
}

void menuProviderInit(gpointer iface, gpointer) {
    auto* menu = static_cast<fm::MenuProviderIface*>(iface);
    menu->get_file_items = fileItems;
    menu->get_background_items = backgroundItems;
}

void pageProviderInit(gpointer iface, gpointer) {
    static_cast<fm::PropertyPageProviderIface*>(iface)->get_pages = pages;
}

}  // namespace

SUMWISE_MODULE_EXPORT void SUMWISE_MODULE_ENTRY(initialize)(GTypeModule* module) {
    static const GTypeInfo info = {
        sizeof(GObjectClass), nullptr, nullptr, nullptr, nullptr, nullptr,
        sizeof(GObject),      0,       nullptr, nullptr};
    providerType = g_type_module_register_type(module, G_TYPE_OBJECT, fm::kProviderTypeName, &info,
                                               GTypeFlags(0));
    static const GInterfaceInfo menu = {menuProviderInit, nullptr, nullptr};
    g_type_module_add_interface(module, providerType, fm::menuProviderType(), &menu);
    static const GInterfaceInfo page = {pageProviderInit, nullptr, nullptr};
    g_type_module_add_interface(module, providerType, fm::propertyPageProviderType(), &page);
}

SUMWISE_MODULE_EXPORT void SUMWISE_MODULE_ENTRY(shutdown)() {}

SUMWISE_MODULE_EXPORT void SUMWISE_MODULE_ENTRY(list_types)(const GType** types, int* count) {
    static GType list[1];
    list[0] = providerType;
    *types = list;
    *count = 1;
}
