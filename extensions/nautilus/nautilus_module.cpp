// The module Nautilus loads from its extension folder: one object type that provides the
// context-menu items and the checksum properties.
#include <glib-object.h>

// Nautilus finds these by name; its header declares them without C linkage for C++, so they are
// declared here first, exported from a library built with hidden symbols.
extern "C" {
__attribute__((visibility("default"))) void nautilus_module_initialize(GTypeModule* module);
__attribute__((visibility("default"))) void nautilus_module_shutdown(void);
__attribute__((visibility("default"))) void nautilus_module_list_types(const GType** types,
                                                                       int* numTypes);
}

#include <nautilus-extension.h>

#include "checksum_tab.h"
#include "nautilus_menu.h"

namespace {

struct SumwiseProvider {
    GObject parent;
};

struct SumwiseProviderClass {
    GObjectClass parentClass;
};

GType providerType = 0;

GList* fileItems(NautilusMenuProvider*, GList* files) {
    return sumwiseMenuItems(files);
}

GList* backgroundItems(NautilusMenuProvider*, NautilusFileInfo*) {
    return nullptr;
}

void initMenuProvider(gpointer iface, gpointer) {
    auto* menu = static_cast<NautilusMenuProviderInterface*>(iface);
    menu->get_file_items = fileItems;
    menu->get_background_items = backgroundItems;
}

GList* propertiesModels(NautilusPropertiesModelProvider*, GList* files) {
    return sumwiseChecksumModels(files);
}

void initPropertiesProvider(gpointer iface, gpointer) {
    auto* properties = static_cast<NautilusPropertiesModelProviderInterface*>(iface);
    properties->get_models = propertiesModels;
}

void registerProvider(GTypeModule* module) {
    const GTypeInfo info = {
        sizeof(SumwiseProviderClass), nullptr, nullptr, nullptr, nullptr, nullptr,
        sizeof(SumwiseProvider),      0,       nullptr, nullptr,
    };
    providerType = g_type_module_register_type(module, G_TYPE_OBJECT, "SumwiseNautilusProvider",
                                               &info, GTypeFlags(0));
    const GInterfaceInfo menuInfo = {initMenuProvider, nullptr, nullptr};
    g_type_module_add_interface(module, providerType, NAUTILUS_TYPE_MENU_PROVIDER, &menuInfo);
    const GInterfaceInfo propertiesInfo = {initPropertiesProvider, nullptr, nullptr};
    g_type_module_add_interface(module, providerType, NAUTILUS_TYPE_PROPERTIES_MODEL_PROVIDER,
                                &propertiesInfo);
}

}  // namespace

void nautilus_module_initialize(GTypeModule* module) {
    registerProvider(module);
}

void nautilus_module_shutdown(void) {}

void nautilus_module_list_types(const GType** types, int* numTypes) {
    *types = &providerType;
    *numTypes = 1;
}
