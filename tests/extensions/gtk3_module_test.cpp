// A GTK 3 file manager's module in-process, through the file manager's extension library: the
// menu items for a selection and what activating one starts, which selections get the
// チェックサム tab, the tab's value and verdict on fixtures, and the run's end when the tab goes.
// Built once a file manager, with FM_ADAPTER naming its adapter.
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <memory>

#include FM_ADAPTER
#include "checksum_page.h"
#include "file_check.h"
#include "gtk3_module_support.h"
#include "sumworks.h"

namespace {

using gtk3test::findNamed;
using gtk3test::Fixture;
using gtk3test::waitFor;

// The file infos of one selection, as the file manager hands them over.
class Selection {
public:
    Selection(std::initializer_list<std::pair<std::string, bool>> items) {
        // The flag of each pair is true for a folder. The first part may be a path or a URI, as
        // `newFileInfo` takes both.
        for (const auto& [uri, folder] : items) {
            list_ = g_list_append(list_, fm::newFileInfo(uri, folder));
        }
    }
    // Drops the one reference held on each file info along with the list, so `list()` is only
    // valid while the selection lives.
    ~Selection() { g_list_free_full(list_, g_object_unref); }
    GList* list() const { return list_; }

private:
    GList* list_ = nullptr;
};

struct MenuCase {
    const char* what;
    // Only refers to its elements; they live as long as the `cases` array that is initialised in
    // place.
    std::initializer_list<std::pair<std::string, bool>> items;
    std::vector<std::string> names;
    std::vector<std::string> labels;
};

std::vector<std::string> namesOf(const std::vector<fm::MenuEntry>& entries) {
    std::vector<std::string> names;
    for (const fm::MenuEntry& entry : entries) {
        names.push_back(entry.name);
    }
    return names;
}

// `takeMenuEntries` frees the list but leaves one reference on each item with the test, and this
// gives them back.
void release(std::vector<fm::MenuEntry>& entries) {
    for (fm::MenuEntry& entry : entries) {
        g_object_unref(entry.item);
    }
}

// A window that holds a page, destroyed with its page at the end of a test.
struct PageWindow {
    explicit PageWindow(GtkWidget* page) : window(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
        gtk_container_add(GTK_CONTAINER(window), page);
        g_object_unref(page);  // the window holds it now
        gtk_widget_show_all(window);
    }
    // Destroying the window takes the page inside with it, as closing the properties dialog would.
    ~PageWindow() {
        if (window != nullptr) {
            gtk_widget_destroy(window);
        }
    }
    GtkWidget* part(const char* name) const { return findNamed(window, name); }
    bool hasTone(const char* tone) const {
        return gtk_style_context_has_class(
            gtk_widget_get_style_context(part(ChecksumPageParts::kVerdict)), tone);
    }
    std::string verdict() const {
        GtkWidget* label = part(ChecksumPageParts::kVerdict);
        // A hidden label counts as no verdict, so tests can wait for the text to become non-empty.
        return gtk_widget_get_visible(label) ? gtk_label_get_text(GTK_LABEL(label)) : "";
    }
    GtkWidget* window;
};

std::unique_ptr<PageWindow> showPage(GObject* provider, const std::string& file) {
    // The selection is freed when this returns, so the page has to work without the list it was
    // made from.
    const Selection selection{{file, false}};
    std::vector<GtkWidget*> pages = fm::pages(provider, selection.list());
    // EXPECT and a null result, because the ASSERT macros cannot be used in a function that
    // returns a value; the callers assert on the pointer.
    EXPECT_EQ(pages.size(), 1u);
    if (pages.size() != 1) {
        return nullptr;
    }
    return std::make_unique<PageWindow>(pages.front());
}

class ModuleTest : public testing::Test {
protected:
    void SetUp() override {
        provider_ = fm::newProvider();
        // Made before the assertion because TearDown runs even when SetUp fails, and it destroys
        // this window unconditionally.
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        ASSERT_NE(provider_, nullptr) << "the module registers one provider type";
    }
    void TearDown() override {
        gtk_widget_destroy(window_);
        if (provider_ != nullptr) {
            g_object_unref(provider_);
        }
    }
    GObject* provider_ = nullptr;
    GtkWidget* window_ = nullptr;  // the file manager's window the menu is for
};

TEST_F(ModuleTest, MenuItemsForSelection) {
    const Fixture fixture;
    const MenuCase cases[] = {
        {"one file", {{fixture.file, false}}, {"Sumwise::check-hash"}, {"ハッシュを確認"}},
        {"a checksum file",
         {{fixture.folder + "/SHA256SUMS", false}},
         {"Sumwise::verify-list"},
         {"チェックサムファイルを検証"}},
        {"a folder",
         {{fixture.folder, true}},
         {"Sumwise::make-list"},
         {"チェックサムファイルを作成"}},
        {"several files",
         {{fixture.file, false}, {fixture.folder + "/SHA256SUMS", false}},
         {"Sumwise::make-list"},
         {"チェックサムファイルを作成"}},
        {"a file in the trash", {{"trash:///download.iso", false}}, {}, {}},
    };
    // Two files give the item that makes a list even when one of them is a checksum file;
    // verifying is offered only for a checksum file on its own. A trash location gives no items.
    for (const MenuCase& each : cases) {
        SCOPED_TRACE(each.what);
        const Selection selection(each.items);
        std::vector<fm::MenuEntry> entries = fm::menuItems(provider_, window_, selection.list());
        EXPECT_EQ(namesOf(entries), each.names);
        // Bounded by both sizes, so a wrong number of items is reported by the comparison above
        // and not read past the end.
        for (size_t index = 0; index < entries.size() && index < each.labels.size(); ++index) {
            EXPECT_EQ(entries[index].label, each.labels[index]);
            EXPECT_FALSE(entries[index].tooltip.empty());
        }
        release(entries);
    }
}

// Activating an item starts the program on PATH with the item's arguments.
TEST_F(ModuleTest, ActivatedItemStartsProgram) {
    const Fixture fixture;
    const std::string program = fixture.folder + "/sumwise";
    const std::string record = fixture.folder + "/arguments";
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record << ".part'\nmv '"
                           << record << ".part' '" << record << "'\n";
    ASSERT_EQ(chmod(program.c_str(), 0700), 0);
    const std::string oldPath = g_getenv("PATH");
    // Put first on PATH, so this script is found before any installed program of that name.
    g_setenv("PATH", (fixture.folder + ":" + oldPath).c_str(), TRUE);

    const Selection selection{{fixture.file, false}};
    std::vector<fm::MenuEntry> entries = fm::menuItems(provider_, window_, selection.list());
    ASSERT_EQ(entries.size(), 1u);
    g_signal_emit_by_name(entries.front().item, "activate");
    const bool started = waitFor([&] { return g_file_test(record.c_str(), G_FILE_TEST_EXISTS); });
    // PATH is restored and the items are released before the assertion, which would otherwise
    // leave the test with both undone.
    g_setenv("PATH", oldPath.c_str(), TRUE);
    release(entries);
    ASSERT_TRUE(started);
    std::ifstream written(record);
    const std::string arguments((std::istreambuf_iterator<char>(written)),
                                std::istreambuf_iterator<char>());
    // "--" ends the options, so a file whose name starts with a dash is still taken as a file.
    EXPECT_EQ(arguments, "--\n" + fixture.file + "\n");
    // The fixture deletes only its own two files, and its folder can go only once these are gone.
    g_remove(program.c_str());
    g_remove(record.c_str());
}

TEST_F(ModuleTest, PageOnlyForOneLocalFile) {
    const Fixture fixture;
    const struct {
        const char* what;
        std::initializer_list<std::pair<std::string, bool>> items;
        size_t pages;
    } cases[] = {
        {"one file", {{fixture.file, false}}, 1},
        {"a folder", {{fixture.folder, true}}, 0},
        {"two files", {{fixture.file, false}, {fixture.folder + "/SHA256SUMS", false}}, 0},
        {"a file in the trash", {{"trash:///download.iso", false}}, 0},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const Selection selection(each.items);
        std::vector<GtkWidget*> pages = fm::pages(provider_, selection.list());
        EXPECT_EQ(pages.size(), each.pages);
        for (GtkWidget* page : pages) {
            // The test's own reference keeps the page valid through the destroy, and the unref
            // then lets it go.
            gtk_widget_destroy(page);
            g_object_unref(page);
        }
    }
}

// The tab hashes the file once shown and words the checksum file's verdict in its tone.
TEST_F(ModuleTest, PageShowsValueAndVerdict) {
    const struct {
        const char* what;
        std::string listed;
        std::string verdict;
        const char* tone;
    } cases[] = {
        {"listed", "", "一致しました（SHA256SUMS）", "match"},
        {"tampered", std::string(64, 'a'), "一致しませんでした（SHA256SUMS）", "mismatch"},
        {"no list", "none", "ハッシュ計算完了（チェックサムファイルが見つかりません）", "normal"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        const Fixture fixture(each.listed);
        const std::unique_ptr<PageWindow> page = showPage(provider_, fixture.file);
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitFor([&] { return !page->verdict().empty(); }));
        EXPECT_EQ(page->verdict(), each.verdict);
        EXPECT_TRUE(page->hasTone(each.tone));
        // The file's own value is shown in all three cases: a mismatch changes the verdict, not
        // the result.
        EXPECT_EQ(gtk_entry_get_text(GTK_ENTRY(page->part(ChecksumPageParts::kValue))),
                  gtk3test::fixtureValue());
        EXPECT_STREQ(
            gtk_combo_box_get_active_id(GTK_COMBO_BOX(page->part(ChecksumPageParts::kMethod))),
            "SHA-256");
        EXPECT_FALSE(gtk_widget_get_visible(page->part(ChecksumPageParts::kProgress)));
    }
}

// A published value pasted into the tab is compared with the value, and wins its tone.
TEST_F(ModuleTest, PagePublishedValue) {
    const Fixture fixture("none");
    const std::unique_ptr<PageWindow> page = showPage(provider_, fixture.file);
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitFor([&] { return !page->verdict().empty(); }));
    GtkWidget* published = page->part(ChecksumPageParts::kPublished);
    gtk_entry_set_text(GTK_ENTRY(published), std::string(64, 'b').c_str());
    // Waits for the tone, since the label already holds the text of the first verdict and a wait
    // for any text would end at once.
    ASSERT_TRUE(waitFor([&] { return page->hasTone("mismatch"); }));
    // SHA3-256 and BLAKE3 values are as long: each is compared before the mismatch is said.
    EXPECT_EQ(page->verdict(), "一致しませんでした（SHA-256・SHA3-256・BLAKE3 のいずれでも）");
    // A whole checksum line is accepted too. Its name is the file's own, so the tone is a match
    // and not a warning.
    gtk_entry_set_text(GTK_ENTRY(published), (gtk3test::fixtureValue() + "  download.iso").c_str());
    ASSERT_TRUE(waitFor([&] { return page->hasTone("match"); }));
    EXPECT_EQ(page->verdict(), "一致しました（SHA-256）");
}

// Closing the dialog while a large file is hashed cancels the engine's run.
TEST_F(ModuleTest, DestroyedPageCancelsRun) {
    const Fixture fixture("none");
    const std::string large = fixture.folder + "/large.img";
    // Creates the empty file, because `truncate` needs an existing one. It then grows to 64 GiB
    // without data being written, enough to be still hashing when the page goes.
    std::ofstream(large).close();
    ASSERT_EQ(truncate(large.c_str(), off_t(64) << 30), 0);
    auto ended = std::make_shared<std::atomic<int>>(-1);
    // Workers of earlier tabs may still be ending: only this file's is heard.
    FileCheck::setWorkerEndHook([ended, large](const QString& path, int kind) {
        if (path == QString::fromStdString(large)) {
            ended->store(kind);
        }
    });
    std::unique_ptr<PageWindow> page = showPage(provider_, large);
    ASSERT_TRUE(page);
    // Belongs to the page, so it must not be used after the reset below.
    GtkWidget* progress = page->part(ChecksumPageParts::kProgress);
    // A fraction above 0 shows the run has started, so closing the page interrupts it midway.
    ASSERT_TRUE(
        waitFor([&] { return gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(progress)) > 0; }));
    page.reset();
    // The result is kept and asserted only after the hook is cleared and the large file removed,
    // so a timeout leaves neither behind for later tests.
    const bool workerEnded = waitFor([&] { return ended->load() != -1; });
    FileCheck::setWorkerEndHook(nullptr);
    g_remove(large.c_str());
    ASSERT_TRUE(workerEnded);
    EXPECT_EQ(ended->load(), int(SW_PROGRESS_CANCELLED));
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Without a display this returns false instead of ending the process. The program then exits
    // with 0, so a machine with no screen does not report a failure.
    if (!gtk_init_check(&argc, &argv)) {
        std::printf("skipped: the %s module test needs a display\n", fm::kName);
        return 0;
    }
    return RUN_ALL_TESTS();
}
