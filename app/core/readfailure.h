// Why a file could not be hashed, found out after the engine refused to open it or stopped
// reading it, so that the user is told what to do about it.
#pragma once

#include <cstdint>

#include "read_failure.h"

using checksums::ReadFailure;

class ReadFailures {
public:
    // The reason that an open's `errno` value stands for.
    static ReadFailure fromErrno(int error);
    // The reason the engine gave for its own failed open (IO_Input_Error's SW_INPUT_*): no
    // second look at the file, so it says why the open failed when it did. Codes that name no
    // failure of the file itself (a refused call, or one this build does not know) are a
    // read error.
    static ReadFailure fromEngine(int32_t code);
};
