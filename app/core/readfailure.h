// Why a file could not be hashed, found out after the engine refused to open it or stopped
// reading it, so that the user is told what to do about it.
#pragma once

#include <QByteArray>

#include "read_failure.h"

using checksums::ReadFailure;

class ReadFailures {
public:
    // The reason an open of `nativePath` (the file system's encoding) fails now. Never blocks,
    // also not on a named pipe.
    static ReadFailure diagnose(const QByteArray& nativePath);
    // The reason that an open's `errno` value stands for.
    static ReadFailure fromErrno(int error);
};
