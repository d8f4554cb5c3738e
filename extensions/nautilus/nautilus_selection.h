// The files Nautilus hands an extension, as the shared actions take them.
#pragma once

#include <nautilus-extension.h>

#include <QList>

#include "extension_actions.h"

// Every file of `files` (a GList of NautilusFileInfo); one with no local path (a network
// place, the trash) has an empty path.
QList<SelectedItem> selectedItems(GList* files);
