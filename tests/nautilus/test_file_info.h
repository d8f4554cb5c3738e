// A file as Nautilus describes it to extensions, made from a path or a URI: the smallest object
// that implements NautilusFileInfo, since the library makes its own only inside Nautilus.
#pragma once

#include <nautilus-extension.h>

#include <string>

// A new reference to a file info for `uri`, a folder when `folder` says so.
NautilusFileInfo* newTestFileInfo(const std::string& uri, bool folder);
