/*
 * Turns the actions that fit a selection into Nautilus menu items. Each item carries its own copy
 * of the program's arguments, which activating it decodes and launches, so the selection need not
 * outlive the building of the menu.
 */
#include "nautilus_menu.h"

#include <QFile>

#include "extension_actions.h"
#include "extension_text.h"
#include "nautilus_selection.h"

namespace {

// The item keeps the program's arguments as a NULL-ended string array under this key.
const char* const kArgvKey = "sumwise-argv";

void startProgram(NautilusMenuItem* item, gpointer) {
    char** argv = static_cast<char**>(g_object_get_data(G_OBJECT(item), kArgvKey));
    QStringList arguments;
    for (char** argument = argv; argument != nullptr && *argument != nullptr; ++argument) {
        arguments << QFile::decodeName(*argument);
    }
    QString error;
    if (!launchProgram(arguments, &error)) {
        g_warning("%s", qUtf8Printable(ExtensionText::launchFailed(error)));
    }
}

}  // namespace

GList* sumwiseMenuItems(GList* files) {
    GList* items = nullptr;
    for (const ExtensionAction& action : actionsForSelection(selectedItems(files))) {
        const QByteArray name = "Sumwise::" + action.name.toUtf8();
        NautilusMenuItem* item =
            nautilus_menu_item_new(name.constData(), qUtf8Printable(action.label),
                                   qUtf8Printable(action.tooltip), nullptr);
        // The extra slot, zeroed by g_new0, is the NULL at which startProgram and g_strfreev stop:
        // three arguments take four slots.
        auto** argv = g_new0(char*, action.argv.size() + 1);
        for (qsizetype index = 0; index < action.argv.size(); ++index) {
            argv[index] = g_strdup(QFile::encodeName(action.argv.at(index)).constData());
        }
        // From here the item owns the array, which is freed along with it.
        g_object_set_data_full(G_OBJECT(item), kArgvKey, argv,
                               [](gpointer held) { g_strfreev(static_cast<char**>(held)); });
        g_signal_connect(item, "activate", G_CALLBACK(startProgram), nullptr);
        // The list takes over the item's reference, so there is no unref here.
        items = g_list_append(items, item);
    }
    return items;
}
