// The module test's view of Nemo: its library's names (in fm::lib) for the adapter that Nemo and
// Caja share.
#pragma once

#include <libnemo-extension/nemo-extension-types.h>
#include <libnemo-extension/nemo-file-info.h>
#include <libnemo-extension/nemo-menu-provider.h>
#include <libnemo-extension/nemo-property-page-provider.h>

// Gives Nemo's types and functions the neutral names that the shared adapter uses, so one body of
// test code can drive more than one file manager. The include of forked_adapter.h stands last
// because the names in fm::lib must be declared before code that uses them. Both module entry
// points are declared here with C linkage, which keeps their symbol names unmangled.
extern "C" void nemo_module_initialize(GTypeModule* module);
extern "C" void nemo_module_list_types(const GType** types, int* count);

namespace fm::lib {
inline const char* kName = "Nemo";
inline const char* kFileInfoTypeName = "SumwiseTestNemoFileInfo";
using FileInfo = NemoFileInfo;
using FileInfoInterface = NemoFileInfoInterface;
using MenuProvider = NemoMenuProvider;
using PropertyPageProvider = NemoPropertyPageProvider;
// A reference to the function itself, not a wrapper: calls through it keep the library's own
// parameter and return types.
constexpr auto& fileInfoType = nemo_file_info_get_type;
constexpr auto& menuProviderType = nemo_menu_provider_get_type;
constexpr auto& propertyPageProviderType = nemo_property_page_provider_get_type;
constexpr auto& menuItemsOf = nemo_menu_provider_get_file_items;
constexpr auto& pagesOf = nemo_property_page_provider_get_pages;
constexpr auto& moduleInitialize = nemo_module_initialize;
constexpr auto& moduleListTypes = nemo_module_list_types;
}  // namespace fm::lib

#include "forked_adapter.h"
