// The Nautilus module as Nautilus meets it: loaded from its file, its provider asked for the
// context-menu items of a selection and for the properties of a file.
#include <gmodule.h>
#include <gtest/gtest.h>
#include <nautilus-extension.h>

#include <string>
#include <vector>

#include "test_file_info.h"

namespace {

struct TestTypeModule {
    GTypeModule parent;
};

struct TestTypeModuleClass {
    GTypeModuleClass parentClass;
};

gboolean loadNothing(GTypeModule*) {
    return TRUE;
}

void unloadNothing(GTypeModule*) {}

void initModuleClass(gpointer klass, gpointer) {
    G_TYPE_MODULE_CLASS(klass)->load = loadNothing;
    G_TYPE_MODULE_CLASS(klass)->unload = unloadNothing;
}

// The provider of the module, loaded once for the whole program as Nautilus loads it.
GObject* moduleProvider() {
    static GObject* const provider = [] {
        GModule* library = g_module_open(SUMWISE_NAUTILUS_MODULE, G_MODULE_BIND_LOCAL);
        EXPECT_NE(library, nullptr) << g_module_error();
        if (library == nullptr) {
            return static_cast<GObject*>(nullptr);
        }
        gpointer initialize = nullptr;
        gpointer listTypes = nullptr;
        EXPECT_TRUE(g_module_symbol(library, "nautilus_module_initialize", &initialize));
        EXPECT_TRUE(g_module_symbol(library, "nautilus_module_list_types", &listTypes));
        const GType moduleType = g_type_register_static_simple(
            G_TYPE_TYPE_MODULE, "SumwiseTestTypeModule", sizeof(TestTypeModuleClass),
            initModuleClass, sizeof(TestTypeModule), nullptr, GTypeFlags(0));
        auto* typeModule = G_TYPE_MODULE(g_object_new(moduleType, nullptr));
        g_type_module_use(typeModule);
        reinterpret_cast<void (*)(GTypeModule*)>(initialize)(typeModule);
        const GType* types = nullptr;
        int count = 0;
        reinterpret_cast<void (*)(const GType**, int*)>(listTypes)(&types, &count);
        EXPECT_EQ(count, 1);
        return count == 1 ? G_OBJECT(g_object_new(types[0], nullptr)) : nullptr;
    }();
    return provider;
}

struct Selected {
    std::string uri;
    bool folder;
};

// The files as Nautilus passes them; freed with the list.
struct FileList {
    explicit FileList(const std::vector<Selected>& selection) {
        for (const Selected& file : selection) {
            files = g_list_append(files, newTestFileInfo(file.uri, file.folder));
        }
    }
    ~FileList() { g_list_free_full(files, g_object_unref); }
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;
    GList* files = nullptr;
};

struct MenuItem {
    std::string label;
    std::vector<std::string> argv;
    bool operator==(const MenuItem&) const = default;
};

void PrintTo(const MenuItem& item, std::ostream* out) {
    *out << item.label << " [";
    for (const std::string& argument : item.argv) {
        *out << " " << argument;
    }
    *out << " ]";
}

std::vector<MenuItem> menuItems(const std::vector<Selected>& selection) {
    FileList list(selection);
    GList* items =
        nautilus_menu_provider_get_file_items(NAUTILUS_MENU_PROVIDER(moduleProvider()), list.files);
    std::vector<MenuItem> result;
    for (GList* node = items; node != nullptr; node = node->next) {
        char* label = nullptr;
        g_object_get(node->data, "label", &label, nullptr);
        MenuItem item{label != nullptr ? label : "", {}};
        g_free(label);
        const auto* argv = static_cast<const std::vector<std::string>*>(
            g_object_get_data(G_OBJECT(node->data), "sumwise-argv"));
        if (argv != nullptr) {
            item.argv = *argv;
        }
        result.push_back(item);
    }
    nautilus_menu_item_list_free(items);
    return result;
}

struct MenuCase {
    const char* name;
    std::vector<Selected> selection;
    std::vector<MenuItem> expected;
};

void PrintTo(const MenuCase& menuCase, std::ostream* out) {
    *out << menuCase.name;
}

class NautilusMenuTest : public testing::TestWithParam<MenuCase> {};

TEST_P(NautilusMenuTest, ItemsStartTheProgramOnTheSelection) {
    ASSERT_NE(moduleProvider(), nullptr);
    EXPECT_EQ(menuItems(GetParam().selection), GetParam().expected);
}

const std::string kHash = "ハッシュを確認";
const std::string kVerify = "チェックサムファイルを検証";
const std::string kCreate = "チェックサムファイルを作成";

INSTANTIATE_TEST_SUITE_P(
    Selections, NautilusMenuTest,
    testing::Values(
        MenuCase{"OneFile",
                 {{"/dl/-disk.iso", false}},
                 {{kHash, {"sumwise", "--", "/dl/-disk.iso"}}}},
        MenuCase{"ChecksumFile",
                 {{"/dl/SHA256SUMS", false}},
                 {{kVerify, {"sumwise", "--verify", "/dl/SHA256SUMS"}}}},
        MenuCase{"Folder", {{"/dl/isos", true}}, {{kCreate, {"sumwise", "--", "/dl/isos"}}}},
        MenuCase{"SeveralFiles",
                 {{"/dl/a.iso", false}, {"/dl/SHA256SUMS", false}, {"/dl/isos", true}},
                 {{kCreate, {"sumwise", "--", "/dl/a.iso", "/dl/SHA256SUMS", "/dl/isos"}}}},
        // The program opens local files only: a selection with a network place gets nothing.
        MenuCase{"NetworkPlace",
                 {{"/dl/a.iso", false}, {"sftp://host/b.iso", false}},
                 {}}),
    [](const testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

}  // namespace
