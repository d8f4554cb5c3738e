#include "jobs/job_table.h"

#include <chrono>

namespace sumworks {

JobTable::JobTable() : jobs_(kInitialCapacity), keys_(kInitialCapacity, kEmptyKey) {}

JobTable::~JobTable() {
    Clear(Milliseconds(1000));
}

int32_t JobTable::SlotOf(int32_t key) const {
    // Empty slots are skipped, so that -1 works as a key like any other.
    for (int32_t slot = 0; slot < count_; ++slot) {
        if (jobs_[slot] && keys_[slot] == key) {
            return slot;
        }
    }
    return -1;
}

void JobTable::Compact() {
    int32_t live = 0;
    for (int32_t slot = 0; slot < count_; ++slot) {
        if (jobs_[slot]) {
            if (slot != live) {
                jobs_[live] = std::move(jobs_[slot]);
                keys_[live] = keys_[slot];
            }
            ++live;
        }
    }
    for (int32_t slot = live; slot < count_; ++slot) {
        jobs_[slot].reset();
        keys_[slot] = kEmptyKey;
    }
    count_ = live;
    compactionPending_ = false;
}

Job* JobTable::Find(int32_t key) {
    if (compactionPending_) {
        Compact();
    }
    const int32_t slot = SlotOf(key);
    return slot < 0 ? nullptr : jobs_[slot].get();
}

std::shared_ptr<Job> JobTable::Share(int32_t key) const {
    const int32_t slot = SlotOf(key);
    return slot < 0 ? nullptr : jobs_[slot];
}

bool JobTable::Initialize(int32_t key) {
    if (Job* job = Find(key)) {
        if (job->RunInProgress()) {
            return false;
        }
        job->Reset();
        return true;
    }
    auto job = std::make_shared<Job>();
    if (count_ >= capacity()) {
        const size_t doubled = keys_.size() * 2;
        // Grow both arrays before touching either, so that a failed allocation changes nothing.
        std::vector<std::shared_ptr<Job>> jobs(doubled);
        std::vector<int32_t> keys(doubled, kEmptyKey);
        for (int32_t slot = 0; slot < count_; ++slot) {
            jobs[slot] = std::move(jobs_[slot]);
            keys[slot] = keys_[slot];
        }
        jobs_.swap(jobs);
        keys_.swap(keys);
    }
    jobs_[count_] = std::move(job);
    keys_[count_] = key;
    ++count_;
    return true;
}

bool JobTable::Release(int32_t key) {
    for (int32_t slot = 0; slot < count_; ++slot) {
        if (jobs_[slot] && keys_[slot] == key && jobs_[slot]->RunInProgress()) {
            return false;
        }
    }
    for (int32_t slot = 0; slot < count_; ++slot) {
        if (jobs_[slot] && keys_[slot] == key) {
            jobs_[slot]->Discard();
            jobs_[slot].reset();
            keys_[slot] = kEmptyKey;
            compactionPending_ = true;
        }
    }
    return true;
}

void JobTable::Clear(Milliseconds limit) {
    // A job must not be torn down under its run: runs still going are asked to stop, and each
    // job is discarded once its run has ended (or kept for the run otherwise).
    const auto going = [](const std::shared_ptr<Job>& job) {
        return job && job->RunInProgress() && job->runEnded && !job->runEnded->IsSet();
    };
    for (int32_t slot = 0; slot < count_; ++slot) {
        if (going(jobs_[slot])) {
            jobs_[slot]->SetCancelRequested(1);
        }
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (int32_t slot = 0; slot < count_; ++slot) {
        auto& job = jobs_[slot];
        if (!job) {
            continue;
        }
        if (going(job)) {
            const auto left = std::chrono::duration_cast<Milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (!job->runEnded->Wait(std::max(left, Milliseconds(0)))) {
                job.reset();  // its run still holds it; the streams go when it lets go
                continue;
            }
        }
        job->Discard();
        job.reset();
    }
    jobs_.assign(jobs_.size(), nullptr);
    keys_.assign(keys_.size(), kEmptyKey);
    count_ = 0;
    compactionPending_ = false;
}

}  // namespace sumworks
