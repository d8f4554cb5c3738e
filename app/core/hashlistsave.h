// The checksum file of a hashed list: its lines, made from the Hashed entries of a ListRun in
// list order, and its writing beside the files it names. The file is written whole to a
// temporary file in the same folder and only then given its name, so that a failure (a full
// disk, a folder that may not be written) never leaves part of a list behind.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "checksum_writer.h"
#include "listrun.h"

struct HashListText {
    QByteArray bytes;
    int written = 0;     // entries listed
    int notHashed = 0;   // skipped, unreadable, missing, cancelled or waiting entries left out
    int unwritable = 0;  // hashed, but with a name the form cannot hold (SFV)
};

// The lines for `run`'s Hashed entries in `form`, names taken from `nameStarts` (as the run's
// feed gave them). The entry whose path is `listPath` (the checksum file itself, if it was
// among the files hashed) is left out without being counted.
HashListText hashListText(const ListRun& run, const QList<int>& nameStarts,
                          checksums::ListForm form, const QByteArray& listPath);

enum class SaveOutcome {
    Saved,
    Exists,  // `replace` was false and something has that name: nothing was written
    Failed,  // `reason` says why; nothing was written, no temporary file is left
};

// Writes `bytes` to `path` (in the file system's encoding) through a temporary file in its
// folder. Without `replace`, an existing entry of that name is never replaced, also one that
// appears while the file is written.
SaveOutcome saveHashList(const QByteArray& path, const QByteArray& bytes, bool replace,
                         QString* reason);
