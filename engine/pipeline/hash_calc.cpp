#include "pipeline/hash_calc.h"

#include "pipeline/job_main.h"

namespace sumworks {

int QueueForPriority(int32_t priority) {
    return priority >= 1 && priority <= 6 ? priority - 1 : 3;
}

int32_t StartRun(JobTable& table, Scheduler& scheduler, int32_t key, int32_t method, int32_t async,
                 int32_t priority) {
    Job* job = table.Find(key);
    if (job == nullptr || job->RunInProgress()) {
        return 0;
    }
    const int queue = QueueForPriority(priority);
    job->digest.reset();
    job->digest = CreateDigest(method);
    if (!job->digest) {
        return 0;
    }
    // A new run starts from nothing: a cancel or progress left by an earlier run is not its own.
    job->SetCancelRequested(0);
    job->SetBytesDone(0);
    const bool queued = async != 0;
    // A queued run needs the scheduler thread; a run-now one only starts it for later runs.
    if (!scheduler.StartOnce() && queued) {
        job->digest.reset();
        return 0;
    }
    if (!queued && !job->Callback()) {
        // Nobody hears from this run and the caller waits for its end anyway, so it runs on
        // the caller's thread: a thread per run would cost more than hashing a small file.
        job->thread = ThreadHandle();
        job->SetState(JobState::Started);
        job->ticket = std::make_shared<TicketWord>(TicketNone);
        try {
            JobMain(table.Share(key));
        } catch (...) {
            // Like a reader thread's body: whatever escapes the run ends it quietly.
        }
        return 1;
    }
    ThreadHandle thread = ThreadHandle::Spawn([shared = table.Share(key)] { JobMain(shared); },
                                              ThreadStart::Held, ThreadPriority::Reader);
    if (!thread) {
        job->digest.reset();
        return 0;
    }
    job->thread = thread;
    const JobState previousState = job->State();
    job->SetState(JobState::Started);

    if (queued) {
        // Each queued run has a permit of its own: an entry of an earlier, withdrawn run may
        // still wait in a queue and must never be revived by this one.
        auto ticket = std::make_shared<TicketWord>(TicketQueued);
        job->ticket = ticket;
        try {
            scheduler.Submit(QueueEntry{thread, ticket}, queue);
        } catch (...) {
            ticket->store(TicketWithdrawn);
            thread.Abandon();
            job->SetState(previousState);
            job->digest.reset();
            return 0;
        }
        return 1;
    }

    job->ticket = std::make_shared<TicketWord>(TicketNone);
    thread.Resume();
    (void)thread.WaitForEnd(kInfinite);
    thread.Close();
    return 1;
}

}  // namespace sumworks
