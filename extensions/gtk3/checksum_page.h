// The チェックサム tab of a file's properties dialog, as the GTK 3 file managers show it: the
// method, the value (selectable), a field for a published value, the verdict in the program's
// colours, a progress bar while the file is hashed and a button that opens the program on the
// file. The file is hashed when the tab is first shown; destroying the tab cancels the run.
#pragma once

#include <gtk/gtk.h>

#include <QString>

#include "checkview.h"

// The widgets tests look up by name (gtk_widget_get_name). The verdict label carries its tone
// as a CSS class: "match", "mismatch", "warning" or "normal".
namespace ChecksumPageParts {
inline constexpr const char* kMethod = "sumwise-method";
inline constexpr const char* kValue = "sumwise-value";
inline constexpr const char* kPublished = "sumwise-published";
inline constexpr const char* kProgress = "sumwise-progress";
inline constexpr const char* kVerdict = "sumwise-verdict";
inline constexpr const char* kOpen = "sumwise-open";
}  // namespace ChecksumPageParts

// A floating widget for `path` (a local file), for the file manager's page object to hold.
GtkWidget* checksumPageNew(const QString& path);

// The background colour of the verdict in `tone`, as "#rrggbb".
const char* checksumPageColour(CheckView::Tone tone);
