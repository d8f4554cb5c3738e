#include "nautilus_selection.h"

#include <glib.h>

std::optional<std::vector<SelectedPath>> localSelection(GList* files) {
    std::vector<SelectedPath> selection;
    for (GList* node = files; node != nullptr; node = node->next) {
        auto* info = NAUTILUS_FILE_INFO(node->data);
        GFile* location = nautilus_file_info_get_location(info);
        char* path = location != nullptr ? g_file_get_path(location) : nullptr;
        if (location != nullptr) {
            g_object_unref(location);
        }
        if (path == nullptr) {
            return std::nullopt;
        }
        selection.push_back({path, nautilus_file_info_is_directory(info) != FALSE});
        g_free(path);
    }
    return selection;
}
