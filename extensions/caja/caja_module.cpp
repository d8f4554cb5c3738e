// The module Caja loads: its library's names for the module body that Nemo and Caja share.
#include <libcaja-extension/caja-extension-types.h>
#include <libcaja-extension/caja-file-info.h>
#include <libcaja-extension/caja-menu-provider.h>
#include <libcaja-extension/caja-property-page-provider.h>

namespace fm {
using FileInfo = CajaFileInfo;
using MenuProvider = CajaMenuProvider;
using MenuProviderIface = CajaMenuProviderIface;
using MenuItem = CajaMenuItem;
using PropertyPageProvider = CajaPropertyPageProvider;
using PropertyPageProviderIface = CajaPropertyPageProviderIface;
using PropertyPage = CajaPropertyPage;
// References to functions, so a call through these names goes straight to Caja's library without a
// wrapper.
constexpr auto& fileInfoLocation = caja_file_info_get_location;
constexpr auto& fileInfoIsDirectory = caja_file_info_is_directory;
constexpr auto& menuItemNew = caja_menu_item_new;
constexpr auto& propertyPageNew = caja_property_page_new;
constexpr auto& menuProviderType = caja_menu_provider_get_type;
constexpr auto& propertyPageProviderType = caja_property_page_provider_get_type;
constexpr const char* kProviderTypeName = "SumwiseCajaProvider";
}  // namespace fm

// Joins a name to the prefix Caja looks for in a module: SUMWISE_MODULE_ENTRY(initialize) becomes
// caja_module_initialize. The aliases and this macro stand before the include below because the
// shared body is compiled against them.
#define SUMWISE_MODULE_ENTRY(name) caja_module_##name

#include "forked_module.h"
