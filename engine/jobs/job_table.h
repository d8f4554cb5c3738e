// The registry of jobs by caller-chosen key, with lazy compaction of released slots.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "jobs/job.h"

namespace sumworks {

// No lock: the exports are called from one thread at a time, and the engine's own threads
// never touch the table. A job is shared with the threads of its run, so its memory outlives a
// release that happens while such a thread is still finishing.
class JobTable {
public:
    static constexpr int32_t kInitialCapacity = 8;

    JobTable();
    // Destroys every job still held; runs still going are cancelled first (see Clear).
    ~JobTable();
    JobTable(const JobTable&) = delete;
    JobTable& operator=(const JobTable&) = delete;

    // The frame of an export: the pending compaction pass, then the lookup. Null when absent.
    Job* Find(int32_t key);
    // Creates the job of `key` or resets the existing one. False (nothing changed) when the
    // job's run is in progress. May throw std::bad_alloc, leaving the table as it was.
    bool Initialize(int32_t key);
    // Destroys the job of `key` without compacting; the slot stays empty until the next Find.
    // False (nothing changed) when the job's run is in progress; true for an unknown key.
    bool Release(int32_t key);
    // The shared job of `key`, for starting a run on it (no compaction).
    std::shared_ptr<Job> Share(int32_t key) const;

    // Cancels runs still going, waits at most `limit` for their threads, and destroys every
    // job. Used at unload.
    void Clear(Milliseconds limit);

    int32_t count() const { return count_; }
    int32_t capacity() const { return static_cast<int32_t>(keys_.size()); }
    bool compactionPending() const { return compactionPending_; }
    int32_t KeyAt(int32_t slot) const { return keys_[static_cast<size_t>(slot)]; }

private:
    static constexpr int32_t kEmptyKey = -1;

    int32_t SlotOf(int32_t key) const;
    void Compact();

    std::vector<std::shared_ptr<Job>> jobs_;
    std::vector<int32_t> keys_;
    int32_t count_ = 0;
    bool compactionPending_ = false;
};

}  // namespace sumworks
