#include "pipeline/file_subtrees.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

#include "digest/blake3.h"
#include "disk_facts.h"
#include "pipeline/cpu_budget.h"
#include "pipeline/subtree_pool.h"

namespace sumworks {
namespace {

namespace k = kernels;

// A unit is read in pieces small enough to stay in the core's cache between the read's copy
// and the hashing.
constexpr uint64_t kPieceChunks = 256;
constexpr size_t kPieceBytes = kPieceChunks * k::kBlake3ChunkSize;
constexpr uint64_t kUnitPieces = 4;
constexpr uint64_t kUnitChunks = kPieceChunks * kUnitPieces;
constexpr uint64_t kUnitBytes = kUnitChunks * k::kBlake3ChunkSize;
// The tail is hashed in blocks of this size, with the cancel check before each.
constexpr uint32_t kTailBlock = 16384;

std::atomic<int32_t> forcedThreads{0};

// Reads `length` bytes at `offset`; false when the read fails or the file ends first.
bool ReadFully(int fd, uint8_t* data, size_t length, uint64_t offset) {
    while (length != 0) {
        const ssize_t got = ::pread(fd, data, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        data += got;
        length -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

uint8_t* PieceBuffer() {
    thread_local std::vector<uint8_t> buffer(kPieceBytes);
    return buffer.data();
}

// The state one run's threads share: which units are taken, which are hashed and not yet
// merged (a window of slots), and whether the run has stopped.
class UnitRun {
public:
    UnitRun(const FileSubtreeRun& run, uint64_t units, size_t window)
        : run_(run), units_(units), values_(window), ready_(window, 0) {}

    // Every thread's loop: the run's own one also merges the values in order and returns once
    // all are merged or the run stopped; a helper returns when no unit is left to take.
    void Work(bool merges) {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (merges) {
                while (merged_ < units_ && ready_[Slot(merged_)] == merged_ + 1) {
                    Value value = values_[Slot(merged_)];
                    lock.unlock();
                    run_.digest.AddSubtree(value.bytes, kUnitChunks);
                    run_.hashed(static_cast<uint32_t>(kUnitBytes));
                    lock.lock();
                    ++merged_;
                    changed_.notify_all();
                }
                if (merged_ == units_) {
                    return;
                }
            }
            if (end_ != SubtreeEnd::Completed) {
                return;
            }
            if (taken_ < units_ && taken_ < merged_ + values_.size()) {
                const uint64_t unit = taken_++;
                lock.unlock();
                Value value;
                const SubtreeEnd end = HashUnit(unit, value.bytes);
                lock.lock();
                if (end != SubtreeEnd::Completed) {
                    end_ = end_ == SubtreeEnd::Completed ? end : end_;
                } else {
                    values_[Slot(unit)] = value;
                    ready_[Slot(unit)] = unit + 1;
                }
                changed_.notify_all();
                continue;
            }
            if (!merges && taken_ == units_) {
                return;
            }
            changed_.wait(lock);
        }
    }

    SubtreeEnd end() const { return end_; }

private:
    struct Value {
        uint8_t bytes[k::kBlake3CvSize];
    };

    size_t Slot(uint64_t unit) const { return static_cast<size_t>(unit % values_.size()); }

    SubtreeEnd HashUnit(uint64_t unit, uint8_t cv[k::kBlake3CvSize]) const {
        const k::Blake3Fns& fns = k::Active().blake3;
        uint8_t* buffer = PieceBuffer();
        alignas(64) uint8_t pieces[kUnitPieces * k::kBlake3CvSize];
        for (uint64_t p = 0; p < kUnitPieces; ++p) {
            if (run_.cancelled()) {
                return SubtreeEnd::Cancelled;
            }
            const uint64_t firstChunk = unit * kUnitChunks + p * kPieceChunks;
            if (!ReadFully(run_.fd, buffer, kPieceBytes, firstChunk * k::kBlake3ChunkSize)) {
                return SubtreeEnd::Failed;
            }
            Blake3Subtree(fns, buffer, kPieceChunks, firstChunk, pieces + p * k::kBlake3CvSize);
        }
        for (uint64_t n = kUnitPieces; n > 1; n /= 2) {
            fns.parents(pieces, n / 2, pieces);
        }
        std::memcpy(cv, pieces, k::kBlake3CvSize);
        return SubtreeEnd::Completed;
    }

    const FileSubtreeRun& run_;
    const uint64_t units_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Value> values_;
    std::vector<uint64_t> ready_;  // per slot: 1 + the unit whose value it holds, 0 for none
    uint64_t taken_ = 0;
    uint64_t merged_ = 0;
    SubtreeEnd end_ = SubtreeEnd::Completed;
};

// The bytes after the last whole unit, on the run's thread.
SubtreeEnd HashTail(const FileSubtreeRun& run, uint64_t from) {
    uint8_t* buffer = PieceBuffer();
    for (uint64_t offset = from; offset < run.size;) {
        const size_t piece =
            static_cast<size_t>(std::min<uint64_t>(kPieceBytes, run.size - offset));
        if (run.cancelled()) {
            return SubtreeEnd::Cancelled;
        }
        if (!ReadFully(run.fd, buffer, piece, offset)) {
            return SubtreeEnd::Failed;
        }
        for (size_t at = 0; at < piece; at += kTailBlock) {
            if (run.cancelled()) {
                return SubtreeEnd::Cancelled;
            }
            const uint32_t block = static_cast<uint32_t>(std::min<size_t>(kTailBlock, piece - at));
            run.digest.Update(buffer + at, block);
            run.hashed(block);
        }
        offset += piece;
    }
    return SubtreeEnd::Completed;
}

}  // namespace

SubtreeEnd HashFileSubtrees(const FileSubtreeRun& run) {
    // At least one byte stays after the units: the first unit is then never the whole message.
    const uint64_t units = run.size == 0 ? 0 : (run.size - 1) / kUnitBytes;
    const int32_t forced = forcedThreads.load();
    const int32_t threads = forced > 0 ? forced : CpuBudget();
    const int32_t helpers = static_cast<int32_t>(
        std::min<uint64_t>(static_cast<uint64_t>(threads - 1), units > 0 ? units - 1 : 0));
    if (units != 0) {
        UnitRun shared(run, units, 4 * static_cast<size_t>(helpers + 1));
        // The run's own thread merges the values in order, and hashes units too.
        SubtreePool::Instance().Run(
            helpers, [&shared] { shared.Work(false); }, [&shared] { shared.Work(true); });
        if (shared.end() != SubtreeEnd::Completed) {
            return shared.end();
        }
    }
    return HashTail(run, units * kUnitBytes);
}

bool DeviceRotates(dev_t device, const std::string& sysRoot) {
    return diskfacts::DeviceRotates(device, sysRoot);
}

bool AllPagesCached(int fd, uint64_t size) {
    return diskfacts::AllPagesCached(fd, size);
}

bool WantsSubtreeThreads(int fd, uint64_t size) {
    struct stat status {};
    if (size < kSubtreeThreadsFrom || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    return !DeviceRotates(status.st_dev) || AllPagesCached(fd, size);
}

void SetSubtreeThreadsForTesting(int32_t threads) {
    forcedThreads.store(threads);
}

}  // namespace sumworks
