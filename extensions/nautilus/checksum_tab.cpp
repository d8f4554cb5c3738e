#include "checksum_tab.h"

#include <cmath>
#include <memory>
#include <string>

#include "file_check.h"
#include "main_loop_poster.h"
#include "nautilus_selection.h"
#include "sumworks.h"
#include "uitext.h"

namespace {

const char* const kTitle = "チェックサム";
const char* const kMethod = "SHA-256";
const char* const kCalculating = "計算中…";

// The rows of one file's tab, kept in a store that the model shows; the tab lives as long as
// the model, and going with it cancels the check.
class ChecksumTab : public std::enable_shared_from_this<ChecksumTab> {
public:
    ChecksumTab() : store_(g_list_store_new(NAUTILUS_TYPE_PROPERTIES_ITEM)) {
        setRow(0, kMethod, kCalculating);
    }
    ~ChecksumTab() {
        check_.reset();
        g_object_unref(store_);
    }
    ChecksumTab(const ChecksumTab&) = delete;
    ChecksumTab& operator=(const ChecksumTab&) = delete;

    GListModel* rows() const { return G_LIST_MODEL(store_); }

    void start(const std::string& path) {
        std::weak_ptr<ChecksumTab> weak = weak_from_this();
        FileCheck::Callbacks callbacks;
        callbacks.progress = [weak](double fraction) {
            if (auto tab = weak.lock()) {
                tab->showProgress(fraction);
            }
        };
        callbacks.finished = [weak](const FileCheck::Result& result) {
            if (auto tab = weak.lock()) {
                tab->showResult(result);
            }
        };
        check_ = std::make_unique<FileCheck>(
            path, SW_METHOD_SHA256,
            [](std::function<void()> work) { postToMainLoop(std::move(work)); },
            std::move(callbacks));
    }

private:
    void showProgress(double fraction) {
        const int percent = int(std::floor(fraction * 100));
        setRow(0, kMethod, std::string(kCalculating) + " " + std::to_string(percent) + "%");
    }

    void showResult(const FileCheck::Result& result) {
        setRow(0, kMethod, result.failed ? result.failure : result.value);
        if (!result.verdict.empty()) {
            setRow(1, UiText::verdictTitle().toStdString(), result.verdict);
        }
    }

    // Items are fixed once made: a row changes by taking a new item in its place.
    void setRow(guint position, const std::string& name, const std::string& value) {
        NautilusPropertiesItem* item = nautilus_properties_item_new(name.c_str(), value.c_str());
        const guint removed = position < g_list_model_get_n_items(G_LIST_MODEL(store_)) ? 1 : 0;
        gpointer items[] = {item};
        g_list_store_splice(store_, position, removed, items, 1);
        g_object_unref(item);
    }

    GListStore* store_;
    std::unique_ptr<FileCheck> check_;
};

}  // namespace

GList* sumwiseChecksumModels(GList* files) {
    if (files == nullptr || files->next != nullptr) {
        return nullptr;
    }
    const auto selection = localSelection(files);
    if (!selection || selection->front().folder ||
        !g_file_test(selection->front().path.c_str(), G_FILE_TEST_IS_REGULAR)) {
        return nullptr;
    }
    auto tab = std::make_shared<ChecksumTab>();
    NautilusPropertiesModel* model = nautilus_properties_model_new(kTitle, tab->rows());
    tab->start(selection->front().path);
    // The model holds the tab: when Nautilus lets the model go, the tab and its check go too.
    g_object_weak_ref(
        G_OBJECT(model),
        [](gpointer held, GObject*) { delete static_cast<std::shared_ptr<ChecksumTab>*>(held); },
        std::make_unique<std::shared_ptr<ChecksumTab>>(std::move(tab)).release());
    return g_list_append(nullptr, model);
}
