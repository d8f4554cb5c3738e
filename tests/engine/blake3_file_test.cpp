// BLAKE3 runs through HashCalc, run now and queued, against b3sum on files of every size class;
// large files on one, two and many threads, with their cancel, read-error and truncation ends.
// Reads of the file under test go through a pread of this program's own, which can fail them or
// hold them until the test lets them go, and a preadv2 that can play a page cache holding only
// the file's beginning.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "pipeline/cpu_budget.h"
#include "pipeline/file_subtrees.h"
#include "pipeline/subtree_pool.h"
#include "sumworks.h"
#include "test_support.h"

namespace {

using enginetest::NoticeLog;

// What the pread below does to the file with the given inode: fail reads from `failFrom` on,
// or hold reads from `holdFrom` on until Release.
class ReadFaults {
public:
    static ReadFaults& Instance() {
        static ReadFaults faults;
        return faults;
    }

    void Target(const std::string& path, off_t failFrom, off_t holdFrom) {
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        std::lock_guard lock(mutex_);
        inode_ = status.st_ino;
        device_ = status.st_dev;
        failFrom_ = failFrom;
        holdFrom_ = holdFrom;
        missFrom_ = std::numeric_limits<off_t>::max();
        missTo_ = std::numeric_limits<off_t>::max();
        waitingReads_.clear();
        held_ = false;
        released_ = false;
        heldReads_ = 0;
    }
    void Clear() {
        {
            std::lock_guard lock(mutex_);
            inode_ = 0;
            released_ = true;
        }
        changed_.notify_all();
    }
    bool WaitUntilHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, enginetest::kPatience, [this] { return held_; });
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

    // Reads that may not wait for the disk find the bytes from `from` to `to` not in the cache.
    void Miss(off_t from, off_t to) {
        std::lock_guard lock(mutex_);
        missFrom_ = from;
        missTo_ = to;
    }
    // The offsets of the reads that may wait for the disk, in the order they came.
    std::vector<off_t> WaitingReads() {
        std::lock_guard lock(mutex_);
        return waitingReads_;
    }
    // False when a read that may not wait for the disk is to find its bytes not in the cache.
    bool Cached(int fd, off_t offset, size_t count) {
        std::lock_guard lock(mutex_);
        return !Targets(fd) || offset + static_cast<off_t>(count) <= missFrom_ || offset >= missTo_;
    }

    // Reads from holdFrom on, held or not.
    int HeldReads() {
        std::lock_guard lock(mutex_);
        return heldReads_;
    }

    // False when the read is to fail with EIO; waits first when it is to be held.
    bool Admit(int fd, off_t offset) {
        std::unique_lock lock(mutex_);
        if (!Targets(fd)) {
            return true;
        }
        waitingReads_.push_back(offset);
        if (offset >= holdFrom_) {
            ++heldReads_;
            held_ = true;
            changed_.notify_all();
            changed_.wait_for(lock, enginetest::kPatience, [this] { return released_; });
        }
        return offset < failFrom_;
    }

private:
    bool Targets(int fd) const {
        struct stat status {};
        return inode_ != 0 && ::fstat(fd, &status) == 0 && status.st_ino == inode_ &&
               status.st_dev == device_;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    ino_t inode_ = 0;
    dev_t device_ = 0;
    off_t failFrom_ = 0;
    off_t holdFrom_ = 0;
    off_t missFrom_ = std::numeric_limits<off_t>::max();
    off_t missTo_ = std::numeric_limits<off_t>::max();
    std::vector<off_t> waitingReads_;
    bool held_ = false;
    bool released_ = false;
    int heldReads_ = 0;
};

using PreadFn = ssize_t (*)(int, void*, size_t, off_t);

ssize_t FaultyPread(const char* name, int fd, void* buffer, size_t count, off_t offset) {
    static const auto real = reinterpret_cast<PreadFn>(dlsym(RTLD_NEXT, name));
    if (!ReadFaults::Instance().Admit(fd, offset)) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, count, offset);
}

}  // namespace

extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    return FaultyPread("pread", fd, buffer, count, offset);
}
extern "C" ssize_t pread64(int fd, void* buffer, size_t count, off_t offset) {
    return FaultyPread("pread64", fd, buffer, count, offset);
}

namespace {

using Preadv2Fn = ssize_t (*)(int, const iovec*, int, off_t, int);

ssize_t CachePreadv2(const char* name, int fd, const iovec* pieces, int count, off_t offset,
                     int flags) {
    static const auto real = reinterpret_cast<Preadv2Fn>(dlsym(RTLD_NEXT, name));
    size_t length = 0;
    for (int i = 0; i < count; ++i) {
        length += pieces[i].iov_len;
    }
    if ((flags & RWF_NOWAIT) != 0 && !ReadFaults::Instance().Cached(fd, offset, length)) {
        errno = EAGAIN;
        return -1;
    }
    if ((flags & RWF_NOWAIT) == 0 && !ReadFaults::Instance().Admit(fd, offset)) {
        errno = EIO;
        return -1;
    }
    // The memory file system under test cannot read without waiting; its pages are all in
    // memory anyway.
    return real(fd, pieces, count, offset, flags & ~RWF_NOWAIT);
}

}  // namespace

extern "C" ssize_t preadv2(int fd, const iovec* pieces, int count, off_t offset, int flags) {
    return CachePreadv2("preadv2", fd, pieces, count, offset, flags);
}
extern "C" ssize_t preadv64v2(int fd, const iovec* pieces, int count, off_t offset, int flags) {
    return CachePreadv2("preadv64v2", fd, pieces, count, offset, flags);
}

namespace {

constexpr size_t kMiB = size_t{1} << 20;

std::string B3sum(const std::string& path) {
    const std::string command = "b3sum --no-names '" + path + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "";
    }
    char line[128] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    std::string text = got ? line : "";
    return text.substr(0, text.find('\n'));
}

// Files on a memory file system, whose device does not rotate: there large files take the
// threads. Elsewhere (or without b3sum) the tests are skipped.
class Blake3Files : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (B3sum("/dev/null").empty()) {
            skip_ = "b3sum is not installed";
            return;
        }
        std::error_code error;
        root_ = std::filesystem::path("/dev/shm") / ("blake3-test-" + std::to_string(getpid()));
        if (!std::filesystem::create_directories(root_, error)) {
            skip_ = "no memory file system at /dev/shm";
        }
    }
    static void TearDownTestSuite() {
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }
    void SetUp() override {
        if (!skip_.empty()) {
            GTEST_SKIP() << skip_;
        }
    }
    void TearDown() override {
        sumworks::SetSubtreeThreadsForTesting(0);
        sumworks::SetSeeksCostForTesting(false);
        ReadFaults::Instance().Clear();
        for (int32_t key : keys_) {
            EXPECT_EQ(IO_Release(key), 1);
        }
    }

    std::string MakeFile(size_t size) {
        const std::string path = (root_ / ("input" + std::to_string(size))).string();
        if (!std::filesystem::exists(path) || std::filesystem::file_size(path) != size) {
            const auto bytes = enginetest::PatternBytes(size);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
        return path;
    }

    struct Outcome {
        std::string written;  // the buffer, filled with '?' before
        std::vector<enginetest::Notice> notices;
    };

    // Starts a run of BLAKE3 over `path`; with a log, queued and with notices.
    int32_t Start(const std::string& path, char* buffer, size_t room, NoticeLog* log) {
        const int32_t key = nextKey_++;
        keys_.push_back(key);
        std::memset(buffer, '?', room);
        EXPECT_EQ(IO_Initialize(key), 1);
        EXPECT_EQ(IO_Input_Set(key, path.c_str(), 1, 0), 1);
        EXPECT_EQ(IO_Output_Set(key, buffer, 0, 0), 1);
        if (log != nullptr) {
            EXPECT_EQ(IO_CallBack(key, NoticeLog::Callback, log->Id(), 0), 1);
        }
        EXPECT_EQ(HashCalc(key, SW_METHOD_BLAKE3, log != nullptr ? 1 : 0, 0), 1);
        return key;
    }

    static bool Finished(int32_t key) {
        return enginetest::Eventually([&] {
            int32_t state = 0;
            return IO_State(key, &state) == 1 && state == SW_STATE_FINISHED;
        });
    }

    Outcome Run(const std::string& path, bool queued) {
        char buffer[80];
        NoticeLog log;
        const int32_t key = Start(path, buffer, sizeof buffer, queued ? &log : nullptr);
        if (queued) {
            EXPECT_TRUE(enginetest::Eventually([&] {
                return log.Has(SW_PROGRESS_DONE) || log.Has(SW_PROGRESS_FAILED) ||
                       log.Has(SW_PROGRESS_CANCELLED);
            }));
        }
        EXPECT_TRUE(Finished(key));
        return {std::string(buffer, sizeof buffer), log.Notices()};
    }

    static int Count(const std::vector<enginetest::Notice>& notices, int32_t type) {
        return static_cast<int>(std::count_if(notices.begin(), notices.end(),
                                              [&](const auto& n) { return n.type == type; }));
    }

    static inline std::filesystem::path root_;
    static inline std::string skip_;
    std::vector<int32_t> keys_;
    static inline int32_t nextKey_ = 8800;
};

// Each size class, run now and queued, on the threads the process may use and on one, two and
// many: the value is b3sum's, the notices those of any run. The large ones sit on either side
// of the threads' threshold, of a unit (1 MiB) and of the piece a unit is read in (256 KiB).
TEST_F(Blake3Files, EverySizeClassGivesB3sumsValue) {
    constexpr size_t kFrom = sumworks::kSubtreeThreadsFrom;
    const size_t sizes[] = {0,
                            1,
                            1023,
                            1024,
                            1025,
                            64 * 1024,
                            kMiB + 3,
                            kFrom - 1,
                            kFrom,
                            kFrom + 1,
                            kFrom + 256 * 1024 + 1,
                            kFrom + kMiB - 1,
                            9 * kMiB,
                            kFrom + kMiB + 1,
                            64 * kMiB + 1};
    for (size_t size : sizes) {
        const std::string path = MakeFile(size);
        const std::string expected = B3sum(path);
        ASSERT_EQ(expected.size(), 64u);
        const bool large = size >= sumworks::kSubtreeThreadsFrom;
        for (int32_t threads : large ? std::vector<int32_t>{0, 1, 2, 7} : std::vector<int32_t>{0}) {
            sumworks::SetSubtreeThreadsForTesting(threads);
            for (bool queued : {false, true}) {
                const Outcome outcome = Run(path, queued);
                const std::string where = "size " + std::to_string(size) + " threads " +
                                          std::to_string(threads) + (queued ? " queued" : "");
                EXPECT_EQ(outcome.written.substr(0, 65), expected + '\0') << where;
                EXPECT_EQ(outcome.written[65], '?') << where;
                if (queued) {
                    ASSERT_FALSE(outcome.notices.empty()) << where;
                    EXPECT_EQ(outcome.notices.front().type, SW_PROGRESS_START) << where;
                    EXPECT_EQ(outcome.notices.front().value, static_cast<int64_t>(size)) << where;
                    EXPECT_EQ(Count(outcome.notices, SW_PROGRESS_DONE), 1) << where;
                    EXPECT_EQ(outcome.notices.back().type, SW_PROGRESS_DONE) << where;
                    const auto& last = outcome.notices[outcome.notices.size() - 2];
                    EXPECT_EQ(last.type, SW_PROGRESS_UPDATE) << where;
                    EXPECT_EQ(last.value, static_cast<int64_t>(size)) << where;
                }
            }
        }
    }
    if (sumworks::CpuBudget() > 1) {
        EXPECT_GT(sumworks::SubtreePool::Instance().ThreadCount(), 0) << "helpers were used";
    }
}

class Blake3FileEnds : public Blake3Files, public testing::WithParamInterface<int32_t> {};

// A read that fails part-way ends the run Failed with what was hashed before it, once, and
// writes nothing, on any number of threads.
TEST_P(Blake3FileEnds, ReadErrorEndsTheRunFailed) {
    const size_t size = 64 * kMiB + 1;
    const std::string path = MakeFile(size);
    sumworks::SetSubtreeThreadsForTesting(GetParam());
    for (off_t failFrom : {off_t{0}, off_t{20 * kMiB}, static_cast<off_t>(64 * kMiB)}) {
        ReadFaults::Instance().Target(path, failFrom, static_cast<off_t>(size));
        const Outcome outcome = Run(path, true);
        const std::string where = "failing from " + std::to_string(failFrom);
        EXPECT_EQ(outcome.written[0], '?') << where;
        EXPECT_EQ(Count(outcome.notices, SW_PROGRESS_FAILED), 1) << where;
        EXPECT_EQ(Count(outcome.notices, SW_PROGRESS_DONE), 0) << where;
        ASSERT_FALSE(outcome.notices.empty());
        EXPECT_EQ(outcome.notices.back().type, SW_PROGRESS_FAILED) << where;
        EXPECT_LE(outcome.notices.back().value, static_cast<int64_t>(failFrom)) << where;
        ReadFaults::Instance().Clear();
    }
}

// A cancel while a read is held ends the run Cancelled, once, with nothing written, and no
// thread reads on past the piece it was reading; then the same job hashes the file in full.
TEST_P(Blake3FileEnds, CancelDuringTheRunEndsItCancelled) {
    const size_t size = 64 * kMiB + 1;
    const std::string path = MakeFile(size);
    sumworks::SetSubtreeThreadsForTesting(GetParam());
    ReadFaults::Instance().Target(path, static_cast<off_t>(size), static_cast<off_t>(16 * kMiB));
    char buffer[80];
    NoticeLog log;
    const int32_t key = Start(path, buffer, sizeof buffer, &log);
    ASSERT_TRUE(ReadFaults::Instance().WaitUntilHeld());
    EXPECT_EQ(IO_Cansel(key, 0), 1);
    ReadFaults::Instance().Release();
    ASSERT_TRUE(log.WaitFor(SW_PROGRESS_CANCELLED));
    EXPECT_TRUE(Finished(key));
    const auto notices = log.Notices();
    EXPECT_EQ(Count(notices, SW_PROGRESS_CANCELLED), 1);
    EXPECT_EQ(Count(notices, SW_PROGRESS_DONE) + Count(notices, SW_PROGRESS_FAILED), 0);
    EXPECT_EQ(notices.back().type, SW_PROGRESS_CANCELLED);
    EXPECT_EQ(buffer[0], '?');
    EXPECT_LE(ReadFaults::Instance().HeldReads(), GetParam()) << "reads after the cancel";

    ReadFaults::Instance().Clear();
    NoticeLog again;
    EXPECT_EQ(IO_CallBack(key, NoticeLog::Callback, again.Id(), 0), 1);
    EXPECT_EQ(HashCalc(key, SW_METHOD_BLAKE3, 1, 0), 1);
    ASSERT_TRUE(again.WaitFor(SW_PROGRESS_DONE));
    EXPECT_TRUE(Finished(key));
    EXPECT_EQ(std::string(buffer, 64), B3sum(path));
}

// A file cut short while the run reads it ends the run Failed, never with the value of what
// was left.
TEST_P(Blake3FileEnds, FileTruncatedDuringTheRunEndsItFailed) {
    const size_t size = 48 * kMiB + 5;
    const std::string path = MakeFile(size);
    sumworks::SetSubtreeThreadsForTesting(GetParam());
    ReadFaults::Instance().Target(path, static_cast<off_t>(size), static_cast<off_t>(24 * kMiB));
    char buffer[80];
    NoticeLog log;
    Start(path, buffer, sizeof buffer, &log);
    ASSERT_TRUE(ReadFaults::Instance().WaitUntilHeld());
    std::filesystem::resize_file(path, 12 * kMiB);
    ReadFaults::Instance().Release();
    ASSERT_TRUE(log.WaitFor(SW_PROGRESS_FAILED));
    const auto notices = log.Notices();
    EXPECT_EQ(Count(notices, SW_PROGRESS_DONE), 0);
    EXPECT_EQ(notices.back().type, SW_PROGRESS_FAILED);
    EXPECT_EQ(buffer[0], '?');
    std::filesystem::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Threads, Blake3FileEnds, testing::Values(1, 2, 7),
                         [](const auto& info) { return std::to_string(info.param) + "threads"; });

struct CachedPart {
    const char* name;
    size_t missFrom;  // the page cache holds all of the file but the bytes from here
    size_t missTo;    // to here
};

class Blake3SeeksCost : public Blake3Files, public testing::WithParamInterface<CachedPart> {};

// Where seeks cost, what the page cache holds is hashed on every thread and the rest is read by
// the run's thread alone, in order, from the unit where it begins: b3sum's value either way.
TEST_P(Blake3SeeksCost, WhatIsNotCachedIsReadInOrderByOneThread) {
    const size_t size = 64 * kMiB + 1;
    const std::string path = MakeFile(size);
    const std::string expected = B3sum(path);
    const size_t missFrom = std::min(GetParam().missFrom, size);
    const size_t missTo = std::min(GetParam().missTo, size);
    const size_t tail = (size - 1) / kMiB * kMiB;  // the run's thread reads what follows the units
    sumworks::SetSeeksCostForTesting(true);
    sumworks::SetSubtreeThreadsForTesting(7);
    for (bool queued : {false, true}) {
        ReadFaults::Instance().Target(path, static_cast<off_t>(size), static_cast<off_t>(size));
        ReadFaults::Instance().Miss(static_cast<off_t>(missFrom), static_cast<off_t>(missTo));
        const Outcome outcome = Run(path, queued);
        EXPECT_EQ(outcome.written.substr(0, 65), expected + '\0');
        const std::vector<off_t> reads = ReadFaults::Instance().WaitingReads();
        ASSERT_FALSE(reads.empty()) << "the last byte is read by the run's thread";
        EXPECT_TRUE(std::is_sorted(reads.begin(), reads.end()) &&
                    std::adjacent_find(reads.begin(), reads.end()) == reads.end())
            << "reads that may wait for the disk come in order, each once";
        for (off_t offset : reads) {
            const auto at = static_cast<size_t>(offset);
            EXPECT_TRUE((at >= missFrom / kMiB * kMiB && at < missTo) || at >= tail)
                << "what the cache holds is read without waiting, but at " << offset;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cache, Blake3SeeksCost,
                         testing::Values(CachedPart{"Nothing", 0, SIZE_MAX},
                                         CachedPart{"FirstPart", 20 * kMiB + 5, SIZE_MAX},
                                         CachedPart{"AllButAHole", 20 * kMiB + 5, 30 * kMiB},
                                         CachedPart{"All", SIZE_MAX, SIZE_MAX}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
