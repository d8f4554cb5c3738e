// Between the GTK 3 file managers' selections and menu items and the shared actions: which
// local files a selection holds, and what an item does when it is activated.
#pragma once

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <QList>

#include "extension_actions.h"

// One selected item from its location and whether it is a folder.
SelectedItem selectedItemOf(GFile* location, bool folder);

// Hands `action` to `item` (a file manager's menu item, a GObject with an "activate" signal):
// activating it starts the program, and tells of a failure in a dialog over `window`.
void attachAction(GObject* item, const ExtensionAction& action, GtkWidget* window);

// Starts the program with `argv`; a failure is told in a dialog over `window` (may be null).
void launchOrTell(const QStringList& argv, GtkWidget* window);
