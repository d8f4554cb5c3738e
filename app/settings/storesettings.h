#pragma once

#include "settings.h"

class ConfigFile;
class QWidget;

// Writes the settings to the file for the "OK" of the settings panel and tells the user what
// they need to know in a message box over `window` that does not block: why the file could
// not be written (the settings then stay unapplied and the panel open), or where an unreadable
// file was copied before it was replaced. Returns whether the file was written.
bool storeSettings(ConfigFile& file, const Settings& settings, QWidget* window);

// Tells, in a message box over `window` that blocks neither the window nor the program, what
// `file` has to say after its load (a file that could not be read and where it will be copied
// aside); nothing when there is nothing to say. Returns the box, or nullptr.
QWidget* announceLoadedSettings(const ConfigFile& file, QWidget* window);
