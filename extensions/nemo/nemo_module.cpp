// The module Nemo loads: its library's names for the module body that Nemo and Caja share.
#include <libnemo-extension/nemo-extension-types.h>
#include <libnemo-extension/nemo-file-info.h>
#include <libnemo-extension/nemo-menu-provider.h>
#include <libnemo-extension/nemo-property-page-provider.h>

namespace fm {
using FileInfo = NemoFileInfo;
using MenuProvider = NemoMenuProvider;
using MenuProviderIface = NemoMenuProviderIface;
using MenuItem = NemoMenuItem;
using PropertyPageProvider = NemoPropertyPageProvider;
using PropertyPageProviderIface = NemoPropertyPageProviderIface;
using PropertyPage = NemoPropertyPage;
// References bound at compile time give the library's functions the names of the shared body
// without wrappers of their own.
constexpr auto& fileInfoLocation = nemo_file_info_get_location;
constexpr auto& fileInfoIsDirectory = nemo_file_info_is_directory;
constexpr auto& menuItemNew = nemo_menu_item_new;
constexpr auto& propertyPageNew = nemo_property_page_new;
// Type ids exist only at run time, so these name the functions that return them.
constexpr auto& menuProviderType = nemo_menu_provider_get_type;
constexpr auto& propertyPageProviderType = nemo_property_page_provider_get_type;
constexpr const char* kProviderTypeName = "SumwiseNemoProvider";
}  // namespace fm

// Pastes the entry onto Nemo's prefix: SUMWISE_MODULE_ENTRY(initialize) becomes
// nemo_module_initialize. It stands before the include so that the header can use it.
#define SUMWISE_MODULE_ENTRY(name) nemo_module_##name

#include "forked_module.h"
