// The program's context-menu actions for a selection in a file manager, and their start.
#pragma once

#include <string>
#include <vector>

struct SelectedFile {
    std::string path;
    bool folder = false;
};

struct ExtensionAction {
    std::string label;
    std::string tooltip;
    std::vector<std::string> argv;  // the program's name first
};

std::vector<ExtensionAction> actionsFor(const std::vector<SelectedFile>& selection);
// Starts argv detached from the caller; false when it could not be started.
bool launchDetached(const std::vector<std::string>& argv);
