// Why a file could not be hashed, found out after the engine refused to open it or stopped
// reading it, so that the user is told what to do about it.
#pragma once

#include <QByteArray>

enum class ReadFailure {
    NotFound,      // no such file (or a folder on the way is missing)
    Folder,        // the name is a folder
    NoPermission,  // the user may not read it
    NotAFile,      // a device, pipe or socket
    ReadError,     // opened, but reading failed
};

class ReadFailures {
public:
    // The reason an open of `nativePath` (the file system's encoding) fails now. Never blocks,
    // also not on a named pipe.
    static ReadFailure diagnose(const QByteArray& nativePath);
    // The reason that an open's `errno` value stands for.
    static ReadFailure fromErrno(int error);
};
