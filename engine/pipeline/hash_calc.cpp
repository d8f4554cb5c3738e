#include "pipeline/hash_calc.h"

#include <functional>

#include "pipeline/digest_set.h"
#include "pipeline/job_main.h"

namespace sumworks {

int QueueForPriority(int32_t priority) {
    return priority >= 1 && priority <= 6 ? priority - 1 : 3;
}

namespace {

int32_t StartWith(JobTable& table, Scheduler& scheduler, int32_t key,
                  const std::function<std::unique_ptr<Digest>()>& makeDigest, int32_t method,
                  int32_t async, int32_t priority) {
    Job* job = table.Find(key);
    if (job == nullptr || job->RunInProgress()) {
        return 0;
    }
    const int queue = QueueForPriority(priority);
    job->digest.reset();
    job->digest = makeDigest();
    if (!job->digest) {
        return 0;
    }
    job->method = method;
    // A new run starts from nothing: a cancel or progress left by an earlier run is not its own.
    job->SetCancelRequested(0);
    job->SetBytesDone(0);
    const bool queued = async != 0;
    auto ended = std::make_shared<Event>(EventReset::Manual);
    const std::shared_ptr<Job> shared = table.Share(key);
    if (!queued && !job->Callback()) {
        // Nobody hears from this run and the caller waits for its end anyway, so it runs on
        // the caller's thread: handing it to a worker would cost more than hashing a small file.
        job->runEnded = ended;
        job->SetState(JobState::Started);
        job->ticket = std::make_shared<TicketWord>(TicketNone);
        RunOrdered(RunOrder{shared, ended, nullptr});
        return 1;
    }
    if (!scheduler.StartOnce()) {
        job->digest.reset();
        return 0;
    }
    const JobState previousState = job->State();
    const std::shared_ptr<Event> previousEnd = job->runEnded;
    const std::shared_ptr<TicketWord> previousTicket = job->ticket;
    job->runEnded = ended;
    job->SetState(JobState::Started);
    const auto undo = [&] {
        job->SetState(previousState);
        job->runEnded = previousEnd;
        job->ticket = previousTicket;
        job->digest.reset();
    };

    if (queued) {
        // Each queued run has a permit of its own: an entry of an earlier, withdrawn run may
        // still wait in a queue and must never be revived by this one.
        auto ticket = std::make_shared<TicketWord>(TicketQueued);
        job->ticket = ticket;
        try {
            if (!scheduler.Submit(QueueEntry{nullptr, ticket, shared, ended, method}, queue)) {
                ticket->store(TicketWithdrawn);
                undo();
                return 0;
            }
        } catch (...) {
            ticket->store(TicketWithdrawn);
            undo();
            return 0;
        }
        return 1;
    }

    // A run-now run with a callback: its notices come from a worker, and the caller waits.
    job->ticket = std::make_shared<TicketWord>(TicketNone);
    if (!scheduler.RunBeside([order = RunOrder{shared, ended, nullptr}] { RunOrdered(order); })) {
        undo();
        return 0;
    }
    (void)ended->Wait(kInfinite);
    return 1;
}

}  // namespace

int32_t StartRun(JobTable& table, Scheduler& scheduler, int32_t key, int32_t method, int32_t async,
                 int32_t priority) {
    return StartWith(
        table, scheduler, key, [method] { return CreateDigest(method); }, method, async,
        priority);
}

int32_t StartRunOfSet(JobTable& table, Scheduler& scheduler, int32_t key, const int32_t* methods,
                      int32_t count, int32_t async, int32_t priority) {
    return StartWith(
        table, scheduler, key,
        [methods, count]() -> std::unique_ptr<Digest> { return DigestSet::Create(methods, count); },
        kMethodSet, async, priority);
}

}  // namespace sumworks
