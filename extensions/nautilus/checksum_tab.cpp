#include "checksum_tab.h"

#include <QFileInfo>
#include <cmath>
#include <memory>

#include "extension_text.h"
#include "file_check.h"
#include "main_loop_poster.h"
#include "nautilus_selection.h"
#include "uitext.h"

namespace {

const char* const kCalculating = "計算中…";

// The rows of one file's tab, kept in a store that the model shows: the method and the file's
// value, then the verdict of a checksum file beside it. The tab lives as long as the model, and
// going with it cancels the check.
class ChecksumTab : public std::enable_shared_from_this<ChecksumTab> {
public:
    ChecksumTab() : store_(g_list_store_new(NAUTILUS_TYPE_PROPERTIES_ITEM)) {}
    ~ChecksumTab() {
        check_.reset();  // first: no listener function runs once it is gone
        g_object_unref(store_);
    }
    ChecksumTab(const ChecksumTab&) = delete;
    ChecksumTab& operator=(const ChecksumTab&) = delete;

    GListModel* rows() const { return G_LIST_MODEL(store_); }

    void start(const QString& path) {
        const std::weak_ptr<ChecksumTab> weak = weak_from_this();
        const auto on = [weak](auto show) {
            return [weak, show](const auto&... values) {
                if (auto tab = weak.lock()) {
                    (tab.get()->*show)(values...);
                }
            };
        };
        FileCheck::Listener listener;
        listener.progressed = on(&ChecksumTab::showProgress);
        listener.methodChosen = on(&ChecksumTab::showMethod);
        listener.hashed = on(&ChecksumTab::showValue);
        listener.failed = on(&ChecksumTab::showFailure);
        listener.verdict = on(&ChecksumTab::showVerdict);
        check_ = std::make_unique<FileCheck>(
            [](FileCheck::Task task) { postToMainLoop(std::move(task)); }, std::move(listener));
        showMethod(method_);
        check_->start(path, method_);
    }

private:
    void showMethod(const QString& method) {
        method_ = method;
        setRow(0, method_, QString::fromUtf8(kCalculating));
    }

    void showProgress(double fraction) {
        const int percent = int(std::floor(fraction * 100));
        setRow(0, method_,
               QStringLiteral("%1 %2%").arg(QString::fromUtf8(kCalculating)).arg(percent));
    }

    void showValue(const QString& method, const QString& value) { setRow(0, method, value); }
    void showFailure(const QString& text) { setRow(0, method_, text); }

    void showVerdict(const FileCheck::Verdict& verdict) {
        if (verdict.text.isEmpty()) {
            removeRow(1);
        } else {
            setRow(1, UiText::verdictTitle(), verdict.text);
        }
    }

    // Items are fixed once made: a row changes by taking a new item in its place.
    void setRow(guint position, const QString& name, const QString& value) {
        NautilusPropertiesItem* item =
            nautilus_properties_item_new(qUtf8Printable(name), qUtf8Printable(value));
        const guint count = g_list_model_get_n_items(G_LIST_MODEL(store_));
        gpointer items[] = {item};
        g_list_store_splice(store_, std::min(position, count), position < count ? 1 : 0, items, 1);
        g_object_unref(item);
    }

    void removeRow(guint position) {
        if (position < g_list_model_get_n_items(G_LIST_MODEL(store_))) {
            g_list_store_remove(store_, position);
        }
    }

    GListStore* store_;
    QString method_ = QStringLiteral("SHA-256");
    std::unique_ptr<FileCheck> check_;
};

}  // namespace

GList* sumwiseChecksumModels(GList* files) {
    const QList<SelectedItem> items = selectedItems(files);
    if (items.size() != 1 || items.first().path.isEmpty() || items.first().folder ||
        !QFileInfo(items.first().path).isFile()) {
        return nullptr;
    }
    auto tab = std::make_shared<ChecksumTab>();
    NautilusPropertiesModel* model =
        nautilus_properties_model_new(qUtf8Printable(ExtensionText::pageTitle()), tab->rows());
    tab->start(items.first().path);
    // The model holds the tab: when Nautilus lets the model go, the tab and its check go too.
    g_object_weak_ref(
        G_OBJECT(model),
        [](gpointer held, GObject*) { delete static_cast<std::shared_ptr<ChecksumTab>*>(held); },
        std::make_unique<std::shared_ptr<ChecksumTab>>(std::move(tab)).release());
    return g_list_append(nullptr, model);
}
