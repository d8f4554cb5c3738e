// The properties tab チェックサム of one file: its SHA-256, computed away from Nautilus's main
// loop, and what the checksum files beside it say of it.
#pragma once

#include <nautilus-extension.h>

// A new list holding one NautilusPropertiesModel for a single local regular file, else none.
GList* sumwiseChecksumModels(GList* files);
