/*
 * Turns file locations into the program's selection items, and binds a menu item's "activate"
 * signal to starting the program with that item's arguments. Each menu item has its own copy of
 * the arguments and a weak pointer to the window, so it may outlive the window. A failed start is
 * told in a dialog.
 */
#include "gtk3_actions.h"

#include <memory>

#include "extension_text.h"

SelectedItem selectedItemOf(GFile* location, bool folder) {
    SelectedItem item;
    item.folder = folder;
    if (location != nullptr) {
        // Null for a location that is no local file (trash:, sftp: without a mount).
        std::unique_ptr<char, decltype(&g_free)> path(g_file_get_path(location), &g_free);
        if (path) {
            item.path = QString::fromLocal8Bit(path.get());
        }
    }
    return item;
}

namespace {

struct ItemAction {
    QStringList argv;
    GtkWidget* window = nullptr;  // weak: the window may close before the item goes
};

void forgetWindow(gpointer data, GObject*) {
    static_cast<ItemAction*>(data)->window = nullptr;
}

void deleteItemAction(gpointer data) {
    auto* action = static_cast<ItemAction*>(data);
    if (action->window != nullptr) {
        // The weak reference must go with its data; left in place, the window's end would write to
        // freed memory. A null window has already dropped it.
        g_object_weak_unref(G_OBJECT(action->window), forgetWindow, action);
    }
    delete action;
}

void activated(GObject*, gpointer data) {
    const auto* action = static_cast<ItemAction*>(data);
    launchOrTell(action->argv, action->window);
}

}  // namespace

void attachAction(GObject* item, const ExtensionAction& action, GtkWidget* window) {
    auto held = std::make_unique<ItemAction>(ItemAction{action.argv, window});
    if (window != nullptr) {
        g_object_weak_ref(G_OBJECT(window), forgetWindow, held.get());
    }
    // The signal connection owns the action from here and deletes it when disconnected, as when
    // the item is finalized.
    g_signal_connect_data(
        item, "activate", G_CALLBACK(activated), held.release(),
        [](gpointer data, GClosure*) { deleteItemAction(data); }, GConnectFlags(0));
}

void launchOrTell(const QStringList& argv, GtkWidget* window) {
    QString error;
    if (launchProgram(argv, &error)) {
        return;
    }
    GtkWindow* parent = nullptr;
    if (window != nullptr) {
        GtkWidget* top = gtk_widget_get_toplevel(window);
        // A widget outside any window is its own toplevel, so the type is checked before the cast.
        parent = GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
    }
    GtkWidget* dialog = gtk_message_dialog_new(
        parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s",
        ExtensionText::launchFailed(error).toUtf8().constData());
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}
