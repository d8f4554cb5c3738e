// The exported C interface of the engine: the functions of sumworks.h, and nothing else
// (exports.map hides every other symbol). Every export that names a job first runs the table's
// pending compaction and looks the key up; none throws.
#include <string>

#include "library.h"
#include "pipeline/cpu_budget.h"
#include "pipeline/hash_calc.h"
#include "pipeline/sleep_priority.h"
#include "sumworks.h"

namespace sumworks {

namespace {

constexpr Milliseconds kStatePause{20};
constexpr Milliseconds kCancelPause{250};
constexpr Milliseconds kCancelWait{1000};

template <typename Body>
int32_t Guarded(Body body) {
    try {
        return body();
    } catch (...) {
        return 0;
    }
}

JobTable& Table() {
    return Library::Instance().table();
}

// A job that may be reconfigured now, or null (unknown key, or its run is in progress).
Job* IdleJob(int32_t key) {
    Job* job = Table().Find(key);
    return job != nullptr && !job->RunInProgress() ? job : nullptr;
}

// The mode bits IO_Input_Set accepts: read access to an existing file, shared with readers.
constexpr uint32_t kReadOnlyModeBits = SW_OPEN_READ | SW_OPEN_SHARE_READ | SW_OPEN_EXISTING;

// A mode other than 1 may only spell out the read-only open of existing files; anything that
// would write, create or truncate is refused, so an input setter never changes a file.
bool ReadOnlyMode(int32_t mode) {
    const auto bits = static_cast<uint32_t>(mode);
    return (bits & ~kReadOnlyModeBits) == 0 && (bits & SW_OPEN_READ) && (bits & SW_OPEN_EXISTING);
}

constexpr OpenOutcome kRefused{SW_INPUT_REFUSED, 0};

OpenOutcome OpenInput(Job& job, const char* path, int32_t mode, int32_t length) {
    if (path == nullptr || (mode != 1 && (!ReadOnlyMode(mode) || length < 0))) {
        job.input.close();
        return kRefused;
    }
    if (mode == 1) {
        return job.input.open(path);
    }
    // Another mode opens `length` bytes of the text (up to its zero when 0). A name with a zero
    // byte inside is not a valid path.
    const std::string name =
        length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string(path);
    if (name.find('\0') != std::string::npos) {
        job.input.close();
        return kRefused;
    }
    return job.input.open(name.c_str());
}

// Every IO_Input_Set on an existing job leaves its outcome there for IO_Input_Error; one
// refused while the job's run is in progress changes nothing else.
int32_t SetInput(Job& job, const char* path, int32_t mode, int32_t length) {
    job.inputOutcome = job.RunInProgress() ? kRefused : OpenInput(job, path, mode, length);
    return job.inputOutcome ? 1 : 0;
}

int32_t Cancel(Job& job, int32_t wait) {
    const JobState state = job.State();
    bool stopRun = state == JobState::Running;
    if (!stopRun) {
        int32_t ticket = TicketQueued;
        if (job.ticket->compare_exchange_strong(ticket, TicketWithdrawn)) {
            return 1;  // withdrawn before a worker took it: it never starts
        }
        // A worker has taken the permit, but the run has not marked itself Running yet.
        stopRun = state == JobState::Started && ticket == TicketNone && job.runEnded &&
                  !job.runEnded->IsSet();
    }
    if (stopRun) {
        job.SetCancelRequested(1);
        SleepFor(kCancelPause);
        if (wait == 1 && job.runEnded) {
            // The run's own end event: set once its closing notice has returned.
            (void)job.runEnded->Wait(kCancelWait);
        }
    }
    return 1;
}

}  // namespace

}  // namespace sumworks

using sumworks::Guarded;
using sumworks::IdleJob;
using sumworks::Job;
using sumworks::Table;

extern "C" {

SUMWORKS_API int32_t IO_Initialize(int32_t key) {
    return Guarded([&] { return Table().Initialize(key) ? 1 : 0; });
}

SUMWORKS_API int32_t IO_Input_Set(int32_t key, const char* path, int32_t mode, int32_t length) {
    return Guarded([&] {
        Job* job = Table().Find(key);
        return job != nullptr ? sumworks::SetInput(*job, path, mode, length) : 0;
    });
}

SUMWORKS_API int32_t IO_Input_Error(int32_t key, int32_t* error_number) {
    sumworks::OpenOutcome outcome = sumworks::kRefused;
    try {
        if (const Job* job = Table().Find(key)) {
            outcome = job->inputOutcome;
        }
    } catch (...) {
    }
    if (error_number != nullptr) {
        *error_number = outcome.error;
    }
    return outcome.reason;
}

SUMWORKS_API int32_t IO_Output_Set(int32_t key, char* buffer, int32_t /*ignored*/,
                                   int32_t raw_flag) {
    return Guarded([&] {
        Job* job = IdleJob(key);
        if (job == nullptr || buffer == nullptr) {
            return 0;
        }
        job->output.Attach(reinterpret_cast<uint8_t*>(buffer));
        job->appendRawDigest = raw_flag == 1 ? 1 : 0;
        return 1;
    });
}

SUMWORKS_API int32_t IO_CallBack(int32_t key, ProgressCallback callback, int32_t user1,
                                 int32_t user2) {
    return Guarded([&] {
        Job* job = IdleJob(key);
        if (job == nullptr) {
            return 0;
        }
        job->callback = callback;
        job->callbackUser1 = user1;
        job->callbackUser2 = user2;
        return 1;
    });
}

SUMWORKS_API int32_t HashCalc(int32_t key, int32_t method, int32_t async, int32_t priority) {
    return Guarded([&] {
        sumworks::Library& library = sumworks::Library::Instance();
        return sumworks::StartRun(library.table(), library.scheduler(), key, method, async,
                                  priority);
    });
}

SUMWORKS_API int32_t HashCalcMany(int32_t key, const int32_t* methods, int32_t count, int32_t async,
                                  int32_t priority) {
    return Guarded([&] {
        sumworks::Library& library = sumworks::Library::Instance();
        return sumworks::StartRunOfSet(library.table(), library.scheduler(), key, methods, count,
                                       async, priority);
    });
}

SUMWORKS_API int32_t IO_State(int32_t key, int32_t* state) {
    return Guarded([&] {
        Job* job = Table().Find(key);
        if (job == nullptr || state == nullptr) {
            return 0;
        }
        sumworks::SleepFor(sumworks::kStatePause);
        *state = static_cast<int32_t>(job->State());
        return 1;
    });
}

SUMWORKS_API int32_t IO_Cansel(int32_t key, int32_t wait) {
    return Guarded([&] {
        Job* job = Table().Find(key);
        return job != nullptr ? sumworks::Cancel(*job, wait) : 0;
    });
}

SUMWORKS_API int32_t IO_Release(int32_t key) {
    return Guarded([&] { return Table().Release(key) ? 1 : 0; });
}

SUMWORKS_API int32_t IO_Wait(int32_t, int32_t, int32_t) {
    return 1;
}
SUMWORKS_API int32_t IO_Suspend(int32_t, int32_t) {
    return 1;
}
SUMWORKS_API int32_t Set_Config(int32_t, int32_t, int32_t, int32_t) {
    return 1;
}

SUMWORKS_API int32_t IO_Concurrency(void) {
    return Guarded([] { return sumworks::CpuBudget(); });
}

}  // extern "C"
