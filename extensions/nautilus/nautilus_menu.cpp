#include "nautilus_menu.h"

#include <memory>
#include <string>
#include <vector>

#include "extension_actions.h"
#include "nautilus_selection.h"

namespace {

using Argv = std::vector<std::string>;

void startProgram(NautilusMenuItem* item, gpointer) {
    const auto* argv = static_cast<const Argv*>(g_object_get_data(G_OBJECT(item), "sumwise-argv"));
    if (argv != nullptr) {
        launchDetached(*argv);
    }
}

}  // namespace

GList* sumwiseMenuItems(GList* files) {
    const auto selection = localSelection(files);
    if (!selection || selection->empty()) {
        return nullptr;
    }
    std::vector<SelectedFile> selected;
    for (const SelectedPath& path : *selection) {
        selected.push_back({path.path, path.folder});
    }
    GList* items = nullptr;
    int index = 0;
    for (const ExtensionAction& action : actionsFor(selected)) {
        const std::string name = "Sumwise::action" + std::to_string(index++);
        NautilusMenuItem* item = nautilus_menu_item_new(name.c_str(), action.label.c_str(),
                                                        action.tooltip.c_str(), nullptr);
        g_object_set_data_full(G_OBJECT(item), "sumwise-argv", new Argv(action.argv),
                               [](gpointer argv) { delete static_cast<Argv*>(argv); });
        g_signal_connect(item, "activate", G_CALLBACK(startProgram), nullptr);
        items = g_list_append(items, item);
    }
    return items;
}
