// The progress notices of a run and the caller's callback that receives them.
#pragma once

#include <cstdint>

#include "sumworks.h"

namespace sumworks {

enum ProgressNotice : int32_t {
    ProgressStart = SW_PROGRESS_START,
    ProgressUpdate = SW_PROGRESS_UPDATE,
    ProgressDone = SW_PROGRESS_DONE,
    ProgressCancelled = SW_PROGRESS_CANCELLED,
    ProgressFailed = SW_PROGRESS_FAILED,
};

// The callback of a job and its two user values, taken together when a run begins so that the
// run's threads never read the job's fields while the caller may change them.
struct CallbackTarget {
    ProgressCallback callback = nullptr;
    int32_t user1 = 0;
    int32_t user2 = 0;

    explicit operator bool() const { return callback != nullptr; }
    // May throw whatever the caller's callback throws.
    void Send(ProgressNotice type, int64_t value) const {
        if (callback) {
            (void)callback(type, value, 0, user1, user2);
        }
    }
};

}  // namespace sumworks
