#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Reading and replacing a small file of the user's without harming what its name leads to.
//
// A name that is a symbolic link is followed only to a regular file; a link to anything else
// (a device, a pipe, a folder, nothing) is never written through. Reasons are short Japanese
// texts for the user.

// The whole regular file at `path` (links followed), or nothing when there is none, it is not
// a regular file, it is larger than `maxSize` or it cannot be read.
std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxSize);

// True when `path` names a directory entry of any kind, a dangling link included.
bool entryExists(const QString& path);

// Replaces the contents of the file at `path` with `bytes`, creating it when there is none.
// A file of ours with no other names is replaced as a whole (a new file renamed over it, with
// its permissions), so that a failure leaves it as it was. A link to a regular file, a file
// with several names or one of another owner is rewritten in place, keeping its owner, its
// permissions and its other names; a failure there puts the old contents back. Missing
// folders above a new file are made, readable by the user only. With `accept`, the bytes read back
// from the written file are handed to it before the file takes the old one's place (before the
// rename, or before an in-place write is kept); when it refuses them, nothing is replaced.
using ReadBackCheck = std::function<bool(const QByteArray& written)>;
bool replaceFileContents(const QString& path, const QByteArray& bytes, QString* reason,
                         const ReadBackCheck& accept = {});

// Copies the regular file at `path` (links followed) to the first free name of
// "<path>.bak", "<path>.bak.1", "<path>.bak.2", ..., with the original's permissions. An
// existing backup is never replaced. Returns the name of the copy, or nothing with `reason`.
std::optional<QString> backUpFile(const QString& path, QString* reason);

// The name that backUpFile() would take for a copy of `path` at this moment: the first of
// "<path>.bak", "<path>.bak.1", ... that names no entry, not even a link.
QString nextBackupPath(const QString& path);
