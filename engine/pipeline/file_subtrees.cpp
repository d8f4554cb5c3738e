#include "pipeline/file_subtrees.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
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
// Units hashed and not yet merged, per thread: so many that a thread the scheduler keeps off
// its core for a while (on a busy machine) does not hold up the others at once, since a
// value costs 32 bytes.
constexpr size_t kWindowUnitsPerThread = 64;
// Units the run's thread reads from the disk in a row before the helpers of a run that waits
// for them leave, to be of use to other runs: the file is then plainly not in the cache.
constexpr uint32_t kDiskUnitsBeforeHelpersLeave = 32;
// The tail is hashed in blocks of this size, with the cancel check before each.
constexpr uint32_t kTailBlock = 16384;

std::atomic<int32_t> forcedThreads{0};
std::atomic<bool> forcedSeeksCost{false};

// Reads `length` bytes at `offset` with `readOnce` (a pread of the caller's kind), piece by
// piece; false when a read fails or the file ends first.
template <typename ReadOnce>
bool ReadAll(uint8_t* data, size_t length, uint64_t offset, ReadOnce readOnce) {
    while (length != 0) {
        const ssize_t got = readOnce(data, length, static_cast<off_t>(offset));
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

bool ReadFully(int fd, uint8_t* data, size_t length, uint64_t offset) {
    return ReadAll(data, length, offset, [fd](uint8_t* into, size_t count, off_t at) {
        return ::pread(fd, into, count, at);
    });
}

// The same from the page cache alone: false as soon as a byte is not there (the read would wait
// for the disk), the file ends first, or the system cannot read without waiting.
bool ReadCachedFully(int fd, uint8_t* data, size_t length, uint64_t offset) {
    return ReadAll(data, length, offset, [fd](uint8_t* into, size_t count, off_t at) {
        iovec piece{into, count};
        return ::preadv2(fd, &piece, 1, at, RWF_NOWAIT);
    });
}

uint8_t* PieceBuffer() {
    thread_local std::vector<uint8_t> buffer(kPieceBytes);
    return buffer.data();
}

// How hashing one unit ended: Missed when a read only from the page cache found part of the
// unit not there.
enum class UnitEnd { Hashed, Missed, Cancelled, Failed };

// The state one run's threads share: which units are taken, which are hashed and not yet
// merged (a window of slots), and whether the run has stopped.
//
// Where seeks cost (a rotating disk), every thread reads only what the page cache holds. A unit
// missed goes back to the run's own thread, the helpers stop taking units, and the run's thread
// reads on alone, in order, until it finds a unit in the cache again: a file not in the cache
// is read by one reader from start to end, while what the cache holds is hashed on every
// thread, without first looking at every page. The helpers wait meanwhile, unless the file is
// plainly not in the cache.
class UnitRun {
public:
    UnitRun(const FileSubtreeRun& run, uint64_t units, size_t window, bool readsCached)
        : run_(run),
          units_(units),
          readsCached_(readsCached),
          values_(window),
          ready_(window, 0),
          returned_(window, 0) {}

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
                if (end_ == SubtreeEnd::Completed && returned_[Slot(merged_)] == merged_ + 1) {
                    returned_[Slot(merged_)] = 0;
                    Hash(lock, merged_, ReadFrom::Disk);
                    continue;
                }
            }
            if (end_ != SubtreeEnd::Completed) {
                return;
            }
            if (!alone_ && taken_ < units_ && taken_ < merged_ + values_.size()) {
                Hash(lock, taken_++, readsCached_ ? ReadFrom::CacheOnly : ReadFrom::Disk);
                continue;
            }
            // Alone, the run's thread takes the next unit only when all before it are merged,
            // so that what it reads from the disk it reads in order; where the cache holds the
            // unit, the helpers take units again.
            if (alone_ && merges && taken_ == merged_) {
                Hash(lock, taken_++, ReadFrom::CacheThenDisk);
                continue;
            }
            if (!merges && (taken_ == units_ || (alone_ && helpersLeave_))) {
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

    enum class ReadFrom { Disk, CacheOnly, CacheThenDisk };

    size_t Slot(uint64_t unit) const { return static_cast<size_t>(unit % values_.size()); }

    // Hashes `unit` with the lock let go, then records how it ended.
    void Hash(std::unique_lock<std::mutex>& lock, uint64_t unit, ReadFrom from) {
        lock.unlock();
        Value value;
        UnitEnd end = HashUnit(unit, value.bytes, from != ReadFrom::Disk);
        const bool cached = end != UnitEnd::Missed;
        if (!cached && from == ReadFrom::CacheThenDisk) {
            end = HashUnit(unit, value.bytes, false);
        }
        lock.lock();
        switch (end) {
            case UnitEnd::Hashed:
                values_[Slot(unit)] = value;
                ready_[Slot(unit)] = unit + 1;
                if (from == ReadFrom::CacheThenDisk) {
                    alone_ = !cached;
                    diskUnitsInARow_ = cached ? 0 : diskUnitsInARow_ + 1;
                    helpersLeave_ =
                        helpersLeave_ || diskUnitsInARow_ >= kDiskUnitsBeforeHelpersLeave;
                }
                break;
            case UnitEnd::Missed:
                returned_[Slot(unit)] = unit + 1;
                alone_ = true;
                break;
            case UnitEnd::Cancelled:
            case UnitEnd::Failed:
                if (end_ == SubtreeEnd::Completed) {
                    end_ = end == UnitEnd::Cancelled ? SubtreeEnd::Cancelled : SubtreeEnd::Failed;
                }
                break;
        }
        changed_.notify_all();
    }

    UnitEnd HashUnit(uint64_t unit, uint8_t cv[k::kBlake3CvSize], bool cachedOnly) const {
        const k::Blake3Fns& fns = k::Active().blake3;
        uint8_t* buffer = PieceBuffer();
        alignas(64) uint8_t pieces[kUnitPieces * k::kBlake3CvSize];
        for (uint64_t p = 0; p < kUnitPieces; ++p) {
            if (run_.cancelled()) {
                return UnitEnd::Cancelled;
            }
            const uint64_t firstChunk = unit * kUnitChunks + p * kPieceChunks;
            const uint64_t offset = firstChunk * k::kBlake3ChunkSize;
            if (cachedOnly ? !ReadCachedFully(run_.fd, buffer, kPieceBytes, offset)
                           : !ReadFully(run_.fd, buffer, kPieceBytes, offset)) {
                return cachedOnly ? UnitEnd::Missed : UnitEnd::Failed;
            }
            Blake3Subtree(fns, buffer, kPieceChunks, firstChunk, pieces + p * k::kBlake3CvSize);
        }
        for (uint64_t n = kUnitPieces; n > 1; n /= 2) {
            fns.parents(pieces, n / 2, pieces);
        }
        std::memcpy(cv, pieces, k::kBlake3CvSize);
        return UnitEnd::Hashed;
    }

    const FileSubtreeRun& run_;
    const uint64_t units_;
    const bool readsCached_;  // until alone_, every read is from the page cache only
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Value> values_;
    std::vector<uint64_t> ready_;     // per slot: 1 + the unit whose value it holds, 0 for none
    std::vector<uint64_t> returned_;  // per slot: 1 + a unit the cache missed, 0 for none
    uint64_t taken_ = 0;
    uint64_t merged_ = 0;
    bool alone_ = false;  // a read missed the page cache: the run's thread reads on alone
    uint32_t diskUnitsInARow_ = 0;
    bool helpersLeave_ = false;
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
        // On one thread the file is read in order anyway.
        const bool readsCached = helpers > 0 && SeeksCost(run.fd);
        UnitRun shared(run, units, kWindowUnitsPerThread * static_cast<size_t>(helpers + 1),
                       readsCached);
        // The run's own thread merges the values in order, and hashes units too.
        SubtreePool::Instance().Run(
            helpers, [&shared] { shared.Work(false); }, [&shared] { shared.Work(true); });
        if (shared.end() != SubtreeEnd::Completed) {
            return shared.end();
        }
    }
    return HashTail(run, units * kUnitBytes);
}

bool WantsSubtreeThreads(int fd, uint64_t size) {
    struct stat status {};
    return size >= kSubtreeThreadsFrom && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

bool SeeksCost(int fd) {
    struct stat status {};
    return forcedSeeksCost.load() ||
           (::fstat(fd, &status) == 0 && diskfacts::DeviceRotates(status.st_dev));
}

void SetSubtreeThreadsForTesting(int32_t threads) {
    forcedThreads.store(threads);
}

void SetSeeksCostForTesting(bool cost) {
    forcedSeeksCost.store(cost);
}

}  // namespace sumworks
