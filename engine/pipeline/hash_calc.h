// Starts a run on a prepared job: queued on the scheduler, or carried out before returning.
#pragma once

#include <cstdint>

#include "jobs/job_table.h"
#include "pipeline/scheduler.h"

namespace sumworks {

// The scheduler queue of a run: priority 1..6 selects queue 0..5, anything else queue 3.
int QueueForPriority(int32_t priority);

// The body of HashCalc on the given table and scheduler. 1 when the run was started (queued, or
// run to its end with `async` 0); 0 for an unknown key or method, a job whose run is in
// progress, or a run that could not be started (no worker), each leaving the job's state,
// end event and ticket as they were.
int32_t StartRun(JobTable& table, Scheduler& scheduler, int32_t key, int32_t method, int32_t async,
                 int32_t priority);

// The body of HashCalcMany: StartRun with a digest of each of the `count` methods at
// `methods`, fed from the same reads. 0 also for a list DigestSet::Create refuses.
int32_t StartRunOfSet(JobTable& table, Scheduler& scheduler, int32_t key, const int32_t* methods,
                      int32_t count, int32_t async, int32_t priority);

}  // namespace sumworks
