#include "jobs/job.h"

namespace sumworks {

Job::Job() : ticket(std::make_shared<TicketWord>(TicketNone)) {}

Job::~Job() {
    Discard();
}

void Job::Reset() {
    input.ResetClosed();
    inputOutcome = {};
    output.ResetClosed();
    SetBytesDone(0);
    SetState(JobState::Idle);
    SetCancelRequested(0);
}

void Job::Discard() {
    input.close();
    output.close();
    digest.reset();
}

bool Job::RunInProgress() const {
    switch (State()) {
        case JobState::Running:
            return true;
        case JobState::Started:
            // Queued, or taken by the scheduler and about to mark itself Running. Only a
            // withdrawn run leaves the job free.
            return ticket->load() != TicketWithdrawn;
        default:
            return false;
    }
}

}  // namespace sumworks
