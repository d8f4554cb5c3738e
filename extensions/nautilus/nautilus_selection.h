// The local paths of the files Nautilus hands an extension, with whether each is a folder.
#pragma once

#include <nautilus-extension.h>

#include <optional>
#include <string>
#include <vector>

struct SelectedPath {
    std::string path;
    bool folder = false;
};

// Every file of `files` (a GList of NautilusFileInfo), or nothing when one of them has no local
// path (a network place, the trash): the program opens only local files.
std::optional<std::vector<SelectedPath>> localSelection(GList* files);
