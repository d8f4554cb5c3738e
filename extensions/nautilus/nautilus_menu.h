// The context-menu items Nautilus shows for a selection: each starts the program on it.
#pragma once

#include <nautilus-extension.h>

// A new list of NautilusMenuItem (the caller owns it), empty when nothing fits the selection.
GList* sumwiseMenuItems(GList* files);
