/*
 * Translates an errno value or an engine input code into the reason shown to the user; both
 * functions are stateless, and unlisted engine codes end as ReadError.
 */
#include "readfailure.h"

#include "sumworks.h"

ReadFailure ReadFailures::fromErrno(int error) {
    return checksums::ReadFailureOfErrno(error);
}

ReadFailure ReadFailures::fromEngine(int32_t code) {
    switch (code) {
        case SW_INPUT_NOT_FOUND:
            return ReadFailure::NotFound;
        case SW_INPUT_FOLDER:
            return ReadFailure::Folder;
        case SW_INPUT_NO_PERMISSION:
            return ReadFailure::NoPermission;
        case SW_INPUT_NOT_A_FILE:
            return ReadFailure::NotAFile;
        default:
            return ReadFailure::ReadError;
    }
}
