// BLAKE3 over a large file on several threads: the file is cut into units, full subtrees of
// the chunk tree at power-of-two-aligned offsets; each thread reads (pread) and hashes units to
// chaining values, and the run's own thread, hashing too, hands them to the digest in order.
// The bytes after the last whole unit the run's thread hashes itself. Where seeks cost, every
// thread reads only from the page cache until a read misses it; the run's thread alone then
// reads the rest, in order.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

namespace sumworks {

class Blake3Digest;

// From this size on a BLAKE3 run of a regular file not on a rotating disk hashes on threads.
inline constexpr uint64_t kSubtreeThreadsFrom = 8u << 20;

struct FileSubtreeRun {
    int fd;                                // open for reading; its offset is not used
    uint64_t size;                         // bytes to hash from offset 0
    Blake3Digest& digest;                  // initialised, nothing hashed yet
    std::function<bool()> cancelled;       // looked at before each piece read
    std::function<void(uint32_t)> hashed;  // bytes just taken into the digest, in order
};

enum class SubtreeEnd { Completed, Cancelled, Failed };

// Hashes the file into run.digest on as many threads as the process may use (or as
// SetSubtreeThreadsForTesting says). Failed when a read fails or comes short of the size.
SubtreeEnd HashFileSubtrees(const FileSubtreeRun& run);

// Whether a run should take HashFileSubtrees: a regular file of at least kSubtreeThreadsFrom
// bytes. On one thread it reads the file in order, as any run; on more, SeeksCost decides who
// may read what.
bool WantsSubtreeThreads(int fd, uint64_t size);

// Whether reading the file open on `fd` out of order costs seeks: its disk rotates (or says so,
// as many virtual disks do), or SetSeeksCostForTesting says so. Then only the run's own thread
// reads what is not in the page cache, in order, since on a rotating disk one reader in order
// is fastest; a cached part costs no seek and is hashed on every thread.
bool SeeksCost(int fd);

// For tests: the threads a run hashes on, its own included; 0 (the default) for CpuBudget().
void SetSubtreeThreadsForTesting(int32_t threads);

// For tests: true makes SeeksCost true for every file (false, the default, asks the disk).
void SetSeeksCostForTesting(bool cost);

}  // namespace sumworks
