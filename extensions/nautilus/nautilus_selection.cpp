/*
 * Copies what the shared actions need out of Nautilus's file objects, giving back the location and
 * path it was handed.
 */
#include "nautilus_selection.h"

#include <QFile>

QList<SelectedItem> selectedItems(GList* files) {
    QList<SelectedItem> items;
    for (GList* node = files; node != nullptr; node = node->next) {
        auto* info = NAUTILUS_FILE_INFO(node->data);
        SelectedItem item;
        if (GFile* location = nautilus_file_info_get_location(info)) {
            if (char* path = g_file_get_path(location)) {
                item.path = QFile::decodeName(path);
                g_free(path);
            }
            g_object_unref(location);
        }
        item.folder = nautilus_file_info_is_directory(info) != FALSE;
        // Added even without a path, so the list's size stays that of the selection.
        items << item;
    }
    return items;
}
