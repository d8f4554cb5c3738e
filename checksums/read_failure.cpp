/*
 * Sorts errno values into the few reasons that callers tell apart; a value not listed, zero
 * included, counts as ReadError, so the caller must pass an errno saved from a failed call.
 */
#include "read_failure.h"

#include <cerrno>

namespace checksums {

ReadFailure ReadFailureOfErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return ReadFailure::NotFound;
        case EACCES:
        case EPERM:
            return ReadFailure::NoPermission;
        case EISDIR:
            return ReadFailure::Folder;
        case ENXIO:
        case ENODEV:
            return ReadFailure::NotAFile;
        default:
            return ReadFailure::ReadError;
    }
}

}  // namespace checksums
