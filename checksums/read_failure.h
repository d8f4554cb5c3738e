// Why a file could not be opened or read, from the errno of the call that failed: one mapping
// for the window program's runs, its verify window and the checksum-file loader.
#pragma once

namespace checksums {

enum class ReadFailure {
    NotFound,      // no such file (or a folder on the way is missing)
    Folder,        // the name is a folder
    NoPermission,  // the user may not read it
    NotAFile,      // a device, pipe or socket
    ReadError,     // opened, but reading failed, or any other error
    // Found after a run, never from an errno: the file was written, truncated or replaced while
    // it was read, or is gone once reading ended, so the value computed stands for no version.
    ChangedWhileRead,
    RemovedWhileRead,
};

ReadFailure ReadFailureOfErrno(int error);

}  // namespace checksums
