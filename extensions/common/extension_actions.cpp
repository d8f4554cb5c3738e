#include "extension_actions.h"

#include <glib.h>

#include <QString>

#include "startarguments.h"

std::vector<ExtensionAction> actionsFor(const std::vector<SelectedFile>& selection) {
    if (selection.empty()) {
        return {};
    }
    if (selection.size() == 1 && !selection.front().folder) {
        const std::string& path = selection.front().path;
        if (StartArguments::isChecksumFile(QString::fromStdString(path))) {
            return {{"チェックサムファイルを検証", "", {"sumwise", "--verify", path}}};
        }
        return {{"ハッシュを確認", "", {"sumwise", "--", path}}};
    }
    ExtensionAction list{"チェックサムファイルを作成", "", {"sumwise", "--"}};
    for (const SelectedFile& file : selection) {
        list.argv.push_back(file.path);
    }
    return {list};
}

bool launchDetached(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    return g_spawn_async(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                         nullptr, nullptr) != FALSE;
}
