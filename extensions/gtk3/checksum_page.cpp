/*
 * Builds the tab's widgets and ties them to a FileCheck: changes in the widgets become calls on
 * the check, and its listener writes the results back into them. The first "map" of the root
 * starts the hashing, and what the check reports from its threads returns as tasks on the main
 * loop. The page object is held as data of the root widget; signal handlers and listener point to
 * it bare, so it has to end before the widgets do.
 */
#include "checksum_page.h"

#include <memory>

#include "extension_actions.h"
#include "extension_text.h"
#include "file_check.h"
#include "gtk3_actions.h"
#include "methodnames.h"
#include "uitext.h"

using Tone = CheckView::Tone;

namespace {

const char* const kPageKey = "sumwise-checksum-page";

// Carries a task to the main loop; g_idle_add_full may be called from any thread.
void postToMainLoop(FileCheck::Task task) {
    // The task moves to the heap because this call returns before it runs. GLib owns it after
    // release() and deletes it when the idle source goes, whether or not it ran.
    auto held = std::make_unique<FileCheck::Task>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<FileCheck::Task*>(data))();
            return G_SOURCE_REMOVE;
        },
        held.release(), [](gpointer data) { delete static_cast<FileCheck::Task*>(data); });
}

// The program's methods with SHA-256 first, the one published most.
QStringList pageMethods() {
    QStringList methods = hashMethodNames();
    // Removing before prepending moves the name rather than doubling it: A, SHA-256, B becomes
    // SHA-256, A, B. The constructor makes this first entry the active one.
    methods.removeOne(QStringLiteral("SHA-256"));
    methods.prepend(QStringLiteral("SHA-256"));
    return methods;
}

// Gives string literals, so tone_ may keep the pointer. The names must match the selectors in
// verdictStyle(); "normal" has no rule there, which leaves the label in the theme's own colours.
const char* toneClass(Tone tone) {
    switch (tone) {
        case Tone::Match:
            return "match";
        case Tone::Mismatch:
            return "mismatch";
        case Tone::Warning:
            return "warning";
        case Tone::Normal:
            break;
    }
    return "normal";
}

}  // namespace

const char* checksumPageColour(CheckView::Tone tone) {
    // The status line's colours (StatusColours), here without QtGui in the file manager.
    switch (tone) {
        case Tone::Match:
            return "#33dd33";
        case Tone::Mismatch:
            return "#dc3333";
        case Tone::Warning:
            return "#eeee33";
        case Tone::Normal:
            break;
    }
    return "#ffffff";
}

namespace {

// The verdict label's colours: the status line's, as a badge behind dark (on red, light) text,
// since a properties dialog is mostly light.
GtkCssProvider* verdictStyle() {
    static GtkCssProvider* provider = [] {
        const QByteArray css =
            QByteArrayLiteral("label.sumwise-verdict { padding: 6px; border-radius: 4px; }\n") +
            "label.sumwise-verdict.match { background-color: " + checksumPageColour(Tone::Match) +
            "; color: #000000; }\n" + "label.sumwise-verdict.warning { background-color: " +
            checksumPageColour(Tone::Warning) + "; color: #000000; }\n" +
            "label.sumwise-verdict.mismatch { background-color: " +
            checksumPageColour(Tone::Mismatch) + "; color: #ffffff; }\n";
        GtkCssProvider* made = gtk_css_provider_new();
        gtk_css_provider_load_from_data(made, css.constData(), css.size(), nullptr);
        return made;
    }();
    return provider;
}

class ChecksumPage {
public:
    ChecksumPage(GtkWidget* root, const QString& path);

    void startOnFirstShow();
    void methodPicked();
    void publishedChanged();
    void openInProgram() const { launchOrTell(openProgramArguments(path_), root_); }

private:
    void showVerdict(const QString& text, Tone tone);
    void selectMethod(const QString& method);
    FileCheck::Listener listener();

    GtkWidget* root_;
    QString path_;
    GtkWidget* method_;
    GtkWidget* value_;
    GtkWidget* published_;
    GtkWidget* progress_;
    GtkWidget* verdict_;
    const char* tone_ = "normal";
    bool started_ = false;
    bool picking_ = false;  // the method list is being set by the check, not the user
    // Declared last, so it is built after the widgets its listener writes to and destroyed before
    // tone_ and the flags the listener uses.
    FileCheck check_;
};

GtkWidget* labelFor(const QString& text, GtkWidget* field) {
    GtkWidget* label = gtk_label_new_with_mnemonic(text.toUtf8().constData());
    gtk_label_set_mnemonic_widget(GTK_LABEL(label), field);
    gtk_widget_set_halign(label, GTK_ALIGN_START);
    return label;
}

ChecksumPage::ChecksumPage(GtkWidget* root, const QString& path)
    : root_(root),
      path_(path),
      method_(gtk_combo_box_text_new()),
      value_(gtk_entry_new()),
      published_(gtk_entry_new()),
      progress_(gtk_progress_bar_new()),
      verdict_(gtk_label_new(nullptr)),
      check_(postToMainLoop, listener()) {
    using namespace ChecksumPageParts;
    gtk_widget_set_name(method_, kMethod);
    gtk_widget_set_name(value_, kValue);
    gtk_widget_set_name(published_, kPublished);
    gtk_widget_set_name(progress_, kProgress);
    gtk_widget_set_name(verdict_, kVerdict);

    for (const QString& method : pageMethods()) {
        // The name serves as both id and shown text, so the active id can go straight to
        // FileCheck::start() and selectMethod() can find an entry by name.
        gtk_combo_box_text_append(GTK_COMBO_BOX_TEXT(method_), method.toUtf8().constData(),
                                  method.toUtf8().constData());
    }
    gtk_combo_box_set_active(GTK_COMBO_BOX(method_), 0);
    gtk_widget_set_tooltip_text(method_, UiText::methodListHint().toUtf8().constData());

    // Not editable, yet selectable and copied as any text field.
    gtk_editable_set_editable(GTK_EDITABLE(value_), FALSE);
    gtk_widget_set_hexpand(value_, TRUE);
    gtk_entry_set_width_chars(GTK_ENTRY(value_), 40);
    gtk_widget_set_tooltip_text(value_, UiText::resultHint().toUtf8().constData());

    gtk_entry_set_placeholder_text(GTK_ENTRY(published_),
                                   ExtensionText::publishedHint().toUtf8().constData());
    gtk_widget_set_tooltip_text(published_, ExtensionText::publishedHint().toUtf8().constData());

    gtk_progress_bar_set_show_text(GTK_PROGRESS_BAR(progress_), TRUE);
    // Keeps the bar hidden through gtk_widget_show_all() in checksumPageNew(); the listener's
    // begun shows it explicitly when a run starts.
    gtk_widget_set_no_show_all(progress_, TRUE);

    gtk_label_set_selectable(GTK_LABEL(verdict_), TRUE);
    gtk_label_set_line_wrap(GTK_LABEL(verdict_), TRUE);
    gtk_label_set_xalign(GTK_LABEL(verdict_), 0);
    GtkStyleContext* style = gtk_widget_get_style_context(verdict_);
    // Added to this label's context alone, so the rules do not reach the file manager's other
    // widgets.
    gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(verdictStyle()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_style_context_add_class(style, "sumwise-verdict");
    gtk_style_context_add_class(style, tone_);

    GtkWidget* open =
        gtk_button_new_with_label(ExtensionText::openInProgram().toUtf8().constData());
    gtk_widget_set_name(open, kOpen);
    gtk_widget_set_halign(open, GTK_ALIGN_END);

    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    gtk_grid_attach(GTK_GRID(grid), labelFor(ExtensionText::methodLabel(), method_), 0, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), method_, 1, 0, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), labelFor(ExtensionText::valueLabel(), value_), 0, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), value_, 1, 1, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), labelFor(ExtensionText::publishedLabel(), published_), 0, 2, 1,
                    1);
    gtk_grid_attach(GTK_GRID(grid), published_, 1, 2, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), progress_, 0, 3, 2, 1);
    gtk_grid_attach(GTK_GRID(grid), verdict_, 0, 4, 2, 1);
    gtk_grid_attach(GTK_GRID(grid), open, 0, 5, 2, 1);
    gtk_container_set_border_width(GTK_CONTAINER(root_), 12);
    gtk_box_pack_start(GTK_BOX(root_), grid, FALSE, FALSE, 0);

    // Connected after the list was filled and its first entry made active, so that setup does not
    // reach methodPicked().
    g_signal_connect_swapped(method_, "changed",
                             G_CALLBACK(+[](ChecksumPage* page) { page->methodPicked(); }), this);
    g_signal_connect_swapped(published_, "changed",
                             G_CALLBACK(+[](ChecksumPage* page) { page->publishedChanged(); }),
                             this);
    g_signal_connect_swapped(open, "clicked",
                             G_CALLBACK(+[](ChecksumPage* page) { page->openInProgram(); }), this);
    // A tab that is never looked at costs nothing: the file is hashed once it is shown.
    g_signal_connect_swapped(
        root_, "map", G_CALLBACK(+[](ChecksumPage* page) { page->startOnFirstShow(); }), this);
}

FileCheck::Listener ChecksumPage::listener() {
    FileCheck::Listener listener;
    listener.begun = [this] {
        // Empties the old value, so it does not stand beside another method's name while the new
        // run goes on.
        gtk_entry_set_text(GTK_ENTRY(value_), "");
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress_), 0);
        gtk_progress_bar_set_text(GTK_PROGRESS_BAR(progress_),
                                  UiText::calculating().toUtf8().constData());
        gtk_widget_show(progress_);
        showVerdict(QString(), Tone::Normal);
    };
    listener.progressed = [this](double fraction) {
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(progress_), fraction);
    };
    listener.methodChosen = [this](const QString& method) { selectMethod(method); };
    listener.hashed = [this](const QString&, const QString& value) {
        gtk_widget_hide(progress_);
        gtk_entry_set_text(GTK_ENTRY(value_), value.toUtf8().constData());
    };
    listener.failed = [this](const QString& text) {
        gtk_widget_hide(progress_);
        showVerdict(text, Tone::Warning);
    };
    listener.cancelled = [this] {
        gtk_widget_hide(progress_);
        showVerdict(UiText::cancelled(), Tone::Normal);
    };
    listener.verdict = [this](const FileCheck::Verdict& verdict) {
        // An empty text means there was nothing to compare with, so a neutral note tells that the
        // run is over; passed on as it is, it would hide the label.
        if (verdict.text.isEmpty()) {
            showVerdict(UiText::doneWithoutList(), Tone::Normal);
        } else {
            showVerdict(verdict.text, verdict.tone);
        }
        // A null tip removes the one from an earlier verdict. The toUtf8() temporary lives to the
        // end of this call, and GTK copies the text.
        gtk_widget_set_tooltip_text(
            verdict_, verdict.tip.isEmpty() ? nullptr : verdict.tip.toUtf8().constData());
    };
    return listener;
}

// "map" comes each time the tab is shown again, and started_ lets only the first through. Here
// followList keeps its default of true, so a checksum file may change the method.
void ChecksumPage::startOnFirstShow() {
    if (started_) {
        return;
    }
    started_ = true;
    check_.start(path_, QString::fromUtf8(gtk_combo_box_get_active_id(GTK_COMBO_BOX(method_))));
}

// Ignores changes made by selectMethod(), which would otherwise cancel the run that asked for them
// and start another.
void ChecksumPage::methodPicked() {
    if (picking_ || !started_) {
        return;
    }
    const char* method = gtk_combo_box_get_active_id(GTK_COMBO_BOX(method_));
    if (method != nullptr) {
        // False makes the user's pick stand even if a checksum file beside the file lists another
        // method.
        check_.start(path_, QString::fromUtf8(method), false);
    }
}

// Called at each edit of the field, so a value typed by hand is passed on while still partial; a
// cleared field passes an empty string, which brings back the checksum files' verdict.
void ChecksumPage::publishedChanged() {
    check_.setPublishedValue(QString::fromUtf8(gtk_entry_get_text(GTK_ENTRY(published_))));
}

void ChecksumPage::selectMethod(const QString& method) {
    // GTK emits "changed" inside the set call, so holding the flag around that one line is enough.
    picking_ = true;
    gtk_combo_box_set_active_id(GTK_COMBO_BOX(method_), method.toUtf8().constData());
    picking_ = false;
}

void ChecksumPage::showVerdict(const QString& text, Tone tone) {
    GtkStyleContext* style = gtk_widget_get_style_context(verdict_);
    // The old class goes before tone_ is overwritten; otherwise, going from Match to Mismatch, the
    // label would carry both "match" and "mismatch".
    gtk_style_context_remove_class(style, tone_);
    tone_ = toneClass(tone);
    gtk_style_context_add_class(style, tone_);
    gtk_label_set_text(GTK_LABEL(verdict_), text.toUtf8().constData());
    // Hidden when empty, since its padding would still take up room.
    gtk_widget_set_visible(verdict_, !text.isEmpty());
}

}  // namespace

GtkWidget* checksumPageNew(const QString& path) {
    GtkWidget* root = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    auto page = std::make_unique<ChecksumPage>(root, path);
    // Freed when the tab is destroyed (the dialog closes): that cancels the run.
    g_object_set_data_full(G_OBJECT(root), kPageKey, page.release(),
                           [](gpointer data) { delete static_cast<ChecksumPage*>(data); });
    // Others may still hold references after "destroy", so the data is cleared here rather than at
    // finalization; setting null runs the deleter above. The handler runs before the box destroys
    // its children, so the check ends while the listener's widgets exist.
    g_signal_connect(root, "destroy", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                         g_object_set_data(G_OBJECT(widget), kPageKey, nullptr);
                     }),
                     nullptr);
    // Marks the widgets visible; "map" still waits until the dialog really shows the tab.
    gtk_widget_show_all(root);
    return root;
}
