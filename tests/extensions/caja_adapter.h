// The module test's view of Caja: its library's names (in fm::lib) for the adapter that Nemo and
// Caja share.
#pragma once

#include <libcaja-extension/caja-extension-types.h>
#include <libcaja-extension/caja-file-info.h>
#include <libcaja-extension/caja-menu-provider.h>
#include <libcaja-extension/caja-property-page-provider.h>

// Declared with C linkage so that the names match the module's unmangled entry points.
extern "C" void caja_module_initialize(GTypeModule* module);
extern "C" void caja_module_list_types(const GType** types, int* count);

namespace fm::lib {
// The shared adapter header is included after this namespace because it relies on these names. The
// pointers themselves are not const, so inline is what allows several source files to include
// them.
inline const char* kName = "Caja";
inline const char* kFileInfoTypeName = "SumwiseTestCajaFileInfo";
using FileInfo = CajaFileInfo;
using FileInfoInterface = CajaFileInfoIface;
using MenuProvider = CajaMenuProvider;
using PropertyPageProvider = CajaPropertyPageProvider;
// A using declaration cannot give a function a new name, so references do it here. They are bound
// at compile time and called like the functions themselves.
constexpr auto& fileInfoType = caja_file_info_get_type;
constexpr auto& menuProviderType = caja_menu_provider_get_type;
constexpr auto& propertyPageProviderType = caja_property_page_provider_get_type;
constexpr auto& menuItemsOf = caja_menu_provider_get_file_items;
constexpr auto& pagesOf = caja_property_page_provider_get_pages;
constexpr auto& moduleInitialize = caja_module_initialize;
constexpr auto& moduleListTypes = caja_module_list_types;
}  // namespace fm::lib

#include "forked_adapter.h"
