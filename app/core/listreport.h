// The report of a checked list as `sumwise-cli -c` writes it to a terminal, run in the checksum
// file's folder: a line per decided entry in the list's order (names in their own bytes), each
// unreadable one after the line that says why, then the closing warnings. Entries not checked
// (cancelled) are left out.
#pragma once

#include <QByteArray>
#include <QList>

class ListRun;

// Names are taken from `nameStarts` (where each entry's name as written begins in its path) for
// the first `rows` entries; `improperCount` lines of the list were improper.
QByteArray listReport(const ListRun& run, const QList<int>& nameStarts, int rows,
                      int improperCount);
