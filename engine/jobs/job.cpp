#include "jobs/job.h"

namespace sumworks {

Job::Job() : ticket(std::make_shared<TicketWord>(TicketNone)) {}

Job::~Job() {
    Discard();
}

void Job::Reset() {
    input.ResetClosed();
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

uint64_t Job::BytesDone() const {
    std::lock_guard guard(bytesDoneLock_);
    return bytesDone_;
}

void Job::SetBytesDone(uint64_t bytes) {
    std::lock_guard guard(bytesDoneLock_);
    bytesDone_ = bytes;
}

JobState Job::State() const {
    std::lock_guard guard(stateLock_);
    return state_;
}

void Job::SetState(JobState state) {
    std::lock_guard guard(stateLock_);
    state_ = state;
}

int32_t Job::CancelRequested() const {
    std::lock_guard guard(cancelLock_);
    return cancelRequested_;
}

void Job::SetCancelRequested(int32_t value) {
    std::lock_guard guard(cancelLock_);
    cancelRequested_ = value;
}

}  // namespace sumworks
