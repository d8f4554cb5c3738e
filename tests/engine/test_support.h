// Helpers of the engine tests: temporary files, a progress callback that records and can hold
// a run, and polling with wide limits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "patience.h"
#include "sumworks.h"

namespace enginetest {

using namespace std::chrono_literals;

using testsupport::kPatience;

// A directory of its own, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Writes `size` bytes of a fixed pattern (or `content`) and returns the file's path.
    std::string MakeFile(const std::string& name, size_t size);
    std::string MakeFile(const std::string& name, const std::vector<uint8_t>& content);

private:
    std::string path_;
};

std::vector<uint8_t> PatternBytes(size_t size);
std::vector<uint8_t> ReadWholeFile(const std::string& path);

// The text a fresh digest of `method` gives for `data`.
std::string ExpectedText(int32_t method, const std::vector<uint8_t>& data);
std::vector<uint8_t> ExpectedBytes(int32_t method, const std::vector<uint8_t>& data);

struct Notice {
    int32_t type;
    int64_t value;
    std::thread::id thread;
};

// Records the notices of the runs whose callback user value 1 is its Id(). Optionally holds a
// run inside notice 1 until Release, and calls a hook (which may throw) after recording.
class NoticeLog {
public:
    NoticeLog();
    ~NoticeLog();
    NoticeLog(const NoticeLog&) = delete;
    NoticeLog& operator=(const NoticeLog&) = delete;

    int32_t Id() const { return id_; }
    static int32_t Callback(int32_t type, int64_t value, int32_t reserved, int32_t user1,
                            int32_t user2);

    // From now on, a notice 1 blocks its thread until Release (or kPatience passes).
    void HoldStart();
    void Release();
    void SetHook(std::function<void(const Notice&)> hook);

    std::vector<Notice> Notices() const;
    bool Has(int32_t type) const;
    // Waits until a notice of `type` has arrived; false when kPatience passes first.
    bool WaitFor(int32_t type) const;
    // Notices sent on the thread that sent notice 1 (the reader thread), in order.
    std::vector<Notice> ReaderNotices() const;

private:
    void Record(int32_t type, int64_t value);

    int32_t id_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Notice> notices_;
    bool holdStart_ = false;
    bool released_ = false;
    std::function<void(const Notice&)> hook_;
};

// Polls `done` every few milliseconds until it holds or kPatience passes.
bool Eventually(const std::function<bool()>& done);

size_t CountEntries(const char* directory);  // e.g. "/proc/self/task", "/proc/self/fd"

}  // namespace enginetest
