// The Nautilus module as Nautilus meets it: loaded from its file, its provider asked for the
// context-menu items of a selection and for the properties of a file.
#include <glib/gstdio.h>
#include <gmodule.h>
#include <gtest/gtest.h>
#include <nautilus-extension.h>

#include <string>
#include <vector>

#include "test_file_info.h"

namespace {

// Loads the built module from its file and drives its provider through Nautilus's own extension
// functions. moduleProvider() does the loading once and the tests share its result; menuItems()
// and propertiesModels() wrap a selection in file objects and pass it to that provider. Menu cases
// compare labels and the command line attached to each item, so no program is started. Properties
// cases need real files, which ScratchFolder supplies, and a running main loop, which
// rowsWhenDone() turns until the expected rows appear.
struct TestTypeModule {
    GTypeModule parent;
};

struct TestTypeModuleClass {
    // The parent class comes first, as GObject's casts between a class and its parent require.
    GTypeModuleClass parentClass;
};

// Called by g_type_module_use(). TRUE is answer enough, because g_module_open() has already
// brought the library in.
gboolean loadNothing(GTypeModule*) {
    return TRUE;
}

void unloadNothing(GTypeModule*) {}

// Class initialiser of the test's GTypeModule subclass. GLib calls both functions through the
// class without supplying defaults, so both are set.
void initModuleClass(gpointer klass, gpointer) {
    G_TYPE_MODULE_CLASS(klass)->load = loadNothing;
    G_TYPE_MODULE_CLASS(klass)->unload = unloadNothing;
}

// The provider of the module, loaded once for the whole program as Nautilus loads it.
GObject* moduleProvider() {
    // A null from a failed load is kept too, so loading is not tried again; each test therefore
    // begins by asserting that the provider is there.
    static GObject* const provider = [] {
        // BIND_LOCAL keeps the module's symbols out of the global namespace, so the entry points
        // are looked up by name below.
        GModule* library = g_module_open(SUMWISE_NAUTILUS_MODULE, G_MODULE_BIND_LOCAL);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and this lambda must
        // return a pointer; the explicit check follows for that reason.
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
        // Comes before the module registers its types. No matching unuse follows, so the types
        // stay usable for the rest of the run.
        g_type_module_use(typeModule);
        // The symbol is a bare address, so the signature written in the cast has to match the
        // module's function exactly.
        reinterpret_cast<void (*)(GTypeModule*)>(initialize)(typeModule);
        // Set to the module's own array, which is read here and not freed.
        const GType* types = nullptr;
        int count = 0;
        reinterpret_cast<void (*)(const GType**, int*)>(listTypes)(&types, &count);
        EXPECT_EQ(count, 1);
        return count == 1 ? G_OBJECT(g_object_new(types[0], nullptr)) : nullptr;
    }();
    return provider;
}

struct Selected {
    // A plain local path or a URI; the cases below use both.
    std::string uri;
    bool folder;
};

// The files as Nautilus passes them; freed with the list.
struct FileList {
    // Appending keeps the order of the selection, which the expected command lines depend on.
    // g_list_append() returns the head, and the first call starts from the null list.
    explicit FileList(const std::vector<Selected>& selection) {
        for (const Selected& file : selection) {
            files = g_list_append(files, newTestFileInfo(file.uri, file.folder));
        }
    }
    ~FileList() { g_list_free_full(files, g_object_unref); }
    // A copy would release the same files and nodes a second time.
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;
    GList* files = nullptr;
};

struct MenuItem {
    std::string label;
    std::vector<std::string> argv;
    // Compares the label and the arguments in order; EXPECT_EQ on two vectors of items relies on
    // it.
    bool operator==(const MenuItem&) const = default;
};

// GoogleTest finds this by the type's namespace and uses it in failure messages, so a mismatch
// shows the label and command instead of raw bytes.
void PrintTo(const MenuItem& item, std::ostream* out) {
    *out << item.label << " [";
    for (const std::string& argument : item.argv) {
        *out << " " << argument;
    }
    *out << " ]";
}

std::vector<MenuItem> menuItems(const std::vector<Selected>& selection) {
    // Stays alive until the function returns, so the files outlast the provider's call.
    FileList list(selection);
    GList* items =
        nautilus_menu_provider_get_file_items(NAUTILUS_MENU_PROVIDER(moduleProvider()), list.files);
    std::vector<MenuItem> result;
    for (GList* node = items; node != nullptr; node = node->next) {
        char* label = nullptr;
        // Hands back a copy of the property, hence the g_free() once the text is in the item.
        g_object_get(node->data, "label", &label, nullptr);
        MenuItem item{label != nullptr ? label : "", {}};
        g_free(label);
        // A null-terminated array kept on the item under this key and still owned by it, so it is
        // read and not freed. An item without it gives an empty argv, which then fails the
        // comparison.
        auto** argv = static_cast<char**>(g_object_get_data(G_OBJECT(node->data), "sumwise-argv"));
        for (char** argument = argv; argument != nullptr && *argument != nullptr; ++argument) {
            item.argv.emplace_back(*argument);
        }
        result.push_back(item);
    }
    // Comes after the loop, since the labels and arguments must be copied before the items go.
    nautilus_menu_item_list_free(items);
    return result;
}

struct MenuCase {
    // Also becomes the suffix of the test's name, so it is limited to characters GoogleTest allows
    // there.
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

// The labels are compared byte for byte, so the test expects the module to answer in Japanese.
const std::string kHash = "ハッシュを確認";
const std::string kVerify = "チェックサムファイルを検証";
const std::string kCreate = "チェックサムファイルを作成";

// A lone file is hashed, a lone checksum file verified, and a folder or several files lead to a
// new checksum file. SeveralFiles includes SHA256SUMS to show that a checksum file among others is
// listed like the rest.
INSTANTIATE_TEST_SUITE_P(
    Selections, NautilusMenuTest,
    testing::Values(
        MenuCase{
            "OneFile", {{"/dl/-disk.iso", false}}, {{kHash, {"sumwise", "--", "/dl/-disk.iso"}}}},
        MenuCase{"ChecksumFile",
                 {{"/dl/SHA256SUMS", false}},
                 {{kVerify, {"sumwise", "--verify=/dl/SHA256SUMS"}}}},
        MenuCase{"Folder", {{"/dl/isos", true}}, {{kCreate, {"sumwise", "--", "/dl/isos"}}}},
        MenuCase{"SeveralFiles",
                 {{"/dl/a.iso", false}, {"/dl/SHA256SUMS", false}, {"/dl/isos", true}},
                 {{kCreate, {"sumwise", "--", "/dl/a.iso", "/dl/SHA256SUMS", "/dl/isos"}}}},
        // The program opens local files only: a selection with a network place gets nothing.
        MenuCase{"NetworkPlace", {{"/dl/a.iso", false}, {"sftp://host/b.iso", false}}, {}}),
    [](const testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A folder of its own for one test, removed with everything in it.
struct ScratchFolder {
    // GLib replaces the XXXXXX with a unique ending, so runs side by side do not share a folder.
    ScratchFolder() : path(g_dir_make_tmp("sumwise-nautilus-XXXXXX", nullptr)) {}
    ~ScratchFolder() {
        // The folder is emptied first because g_rmdir() removes only an empty one. A folder that
        // cannot be opened gives a null dir, and the loop is skipped.
        GDir* dir = g_dir_open(path.c_str(), 0, nullptr);
        for (const char* name = dir != nullptr ? g_dir_read_name(dir) : nullptr; name != nullptr;
             name = g_dir_read_name(dir)) {
            g_remove((path + "/" + name).c_str());
        }
        if (dir != nullptr) {
            g_dir_close(dir);
        }
        g_rmdir(path.c_str());
    }
    // A copy's destructor would delete the folder while the original still uses it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // Returns the full path, ready to be used in a selection. The size is passed explicitly, so
    // the text may hold any bytes.
    std::string write(const std::string& name, const std::string& text) const {
        const std::string file = path + "/" + name;
        EXPECT_TRUE(g_file_set_contents(file.c_str(), text.data(), gssize(text.size()), nullptr));
        return file;
    }
    std::string path;
};

using Rows = std::vector<std::pair<std::string, std::string>>;

// A snapshot of the model as name and value pairs, copied so that it stays valid when the model
// changes.
Rows rowsOf(GListModel* model) {
    Rows rows;
    for (guint i = 0; i < g_list_model_get_n_items(model); ++i) {
        // Returns a new reference, dropped below once both strings have been copied.
        auto* item = NAUTILUS_PROPERTIES_ITEM(g_list_model_get_item(model, i));
        rows.emplace_back(nautilus_properties_item_get_name(item),
                          nautilus_properties_item_get_value(item));
        g_object_unref(item);
    }
    return rows;
}

// The caller frees the returned list and its models. The file list is released on return, so a
// check still running afterwards cannot lean on it.
GList* propertiesModels(const std::vector<Selected>& selection) {
    FileList list(selection);
    return nautilus_properties_model_provider_get_models(
        NAUTILUS_PROPERTIES_MODEL_PROVIDER(moduleProvider()), list.files);
}

// Runs the main loop until the rows are `expected`, or a minute passes; then the rows.
Rows rowsWhenDone(GListModel* model, const Rows& expected) {
    bool timedOut = false;
    // The comma expression sets the flag and then yields G_SOURCE_REMOVE, so the timer fires once.
    // It also wakes the loop below, which might otherwise block for good.
    const guint timer = g_timeout_add_seconds(
        60, [](gpointer flag) { return *static_cast<bool*>(flag) = true, G_SOURCE_REMOVE; },
        &timedOut);
    while (rowsOf(model) != expected && !timedOut) {
        // TRUE blocks until a source is ready, so the rows are compared again only after something
        // has happened.
        g_main_context_iteration(nullptr, TRUE);
    }
    // A timer that fired has already removed itself, and removing it again would draw a GLib
    // warning. One still pending must go, because it points at a local variable.
    if (!timedOut) {
        g_source_remove(timer);
    }
    // Read afresh, so that after a timeout the failure message shows the rows that did arrive.
    return rowsOf(model);
}

// SHA-256 of "abc".
const std::string kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
// Has the 64 digits of a SHA-256 value but differs from kAbc, so the list reads properly and the
// verdict is a mismatch.
const std::string kOther = "0000000000000000000000000000000000000000000000000000000000000000";

struct PropertiesCase {
    const char* name;
    std::string list;  // SHA256SUMS beside the file, none when empty
    Rows expected;
};

void PrintTo(const PropertiesCase& propertiesCase, std::ostream* out) {
    *out << propertiesCase.name;
}

class NautilusPropertiesTest : public testing::TestWithParam<PropertiesCase> {};

TEST_P(NautilusPropertiesTest, TabEndsWithTheValueAndTheListsVerdict) {
    ASSERT_NE(moduleProvider(), nullptr);
    ScratchFolder folder;
    const std::string file = folder.write("disk.iso", "abc");
    // Written before the provider is asked, so the list is already beside the file when the check
    // starts.
    if (!GetParam().list.empty()) {
        folder.write("SHA256SUMS", GetParam().list);
    }
    GList* models = propertiesModels({{file, false}});
    ASSERT_NE(models, nullptr);
    // Exactly one model is expected. These are ASSERTs because the lines below dereference the
    // list.
    ASSERT_EQ(models->next, nullptr);
    auto* model = NAUTILUS_PROPERTIES_MODEL(models->data);
    EXPECT_STREQ(nautilus_properties_model_get_title(model), "チェックサム");
    EXPECT_EQ(rowsWhenDone(nautilus_properties_model_get_model(model), GetParam().expected),
              GetParam().expected);
    g_list_free_full(models, g_object_unref);
}

// Listed and Tampered differ only in the hash and so in the verdict row. A list that names another
// file, or no list, leaves the hash row alone.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, NautilusPropertiesTest,
    testing::Values(
        PropertiesCase{"Listed",
                       kAbc + "  disk.iso\n",
                       {{"SHA-256", kAbc}, {"比較結果", "一致しました（SHA256SUMS）"}}},
        PropertiesCase{"Tampered",
                       kOther + "  disk.iso\n",
                       {{"SHA-256", kAbc}, {"比較結果", "一致しませんでした（SHA256SUMS）"}}},
        PropertiesCase{"ListedUnderAnotherName", kAbc + "  other.iso\n", {{"SHA-256", kAbc}}},
        PropertiesCase{"NoList", "", {{"SHA-256", kAbc}}}),
    [](const testing::TestParamInfo<PropertiesCase>& info) {
        return std::string(info.param.name);
    });

TEST(NautilusProperties, OnlyOneLocalFileGetsATab) {
    ASSERT_NE(moduleProvider(), nullptr);
    ScratchFolder folder;
    const std::string a = folder.write("a.iso", "abc");
    const std::string b = folder.write("b.iso", "abc");
    // One selection for each reason to refuse: a folder, two files, and a file that is not local.
    for (const std::vector<Selected>& selection :
         {std::vector<Selected>{{folder.path, true}}, std::vector<Selected>{{a, false}, {b, false}},
          std::vector<Selected>{{"sftp://host/a.iso", false}}}) {
        GList* models = propertiesModels(selection);
        // A null GList is the empty list, so this means no models at all.
        EXPECT_EQ(models, nullptr) << selection.front().uri;
        // Does nothing on the expected null; it releases the models if the expectation fails.
        g_list_free_full(models, g_object_unref);
    }
}

// Closing the properties lets the model go: its rows and the check go with it at once.
TEST(NautilusProperties, TabGoesWithItsModel) {
    ASSERT_NE(moduleProvider(), nullptr);
    ScratchFolder folder;
    // 1 << 20 is 1,048,576 bytes, which gives the check more work than the three-byte files of the
    // other tests.
    const std::string file = folder.write("disk.iso", std::string(1 << 20, 'x'));
    GList* models = propertiesModels({{file, false}});
    ASSERT_NE(models, nullptr);
    bool rowsGone = false;
    // A weak reference does not keep the rows alive; it only sets the flag when they are disposed
    // of.
    g_object_weak_ref(
        G_OBJECT(nautilus_properties_model_get_model(NAUTILUS_PROPERTIES_MODEL(models->data))),
        [](gpointer flag, GObject*) { *static_cast<bool*>(flag) = true; }, &rowsGone);
    g_list_free_full(models, g_object_unref);
    // No main loop turn comes between the release and this line, so a reference still held by
    // unfinished work would make the test fail.
    EXPECT_TRUE(rowsGone);
}

}  // namespace
