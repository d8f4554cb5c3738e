/*
 * Supplies the engine tests with scratch directories, predictable file contents, a log of progress
 * notices and bounded polling. A notice arrives in a static callback that has no object, so user
 * value 1 is looked up in a registry to find the NoticeLog, whose Record stores it, wakes waiting
 * tests, may hold the run and finally calls the hook. registryMutex guards only the registry and
 * each log's mutex_ its own state; the two are never held together.
 */
#include "test_support.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

namespace enginetest {

namespace {

std::mutex registryMutex;
// Callers hold registryMutex while they use the returned map.
std::map<int32_t, NoticeLog*>& Registry() {
    static std::map<int32_t, NoticeLog*> logs;
    return logs;
}
std::atomic<int32_t> nextLogId{1000};

}  // namespace

TempDir::TempDir() {
    // mkdtemp replaces the six X characters in place, so the string must be writable and
    // afterwards holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "engine-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error_code, file system errors are not thrown, which would end the program from a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<uint8_t> PatternBytes(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t index = 0; index < size; ++index) {
        // The index / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but
        // byte 256 is 1, so swapped or repeated blocks change the content.
        bytes[index] = static_cast<uint8_t>((index * 131 + index / 251) & 0xFF);
    }
    return bytes;
}

std::string TempDir::MakeFile(const std::string& name, size_t size) {
    return MakeFile(name, PatternBytes(size));
}

std::string TempDir::MakeFile(const std::string& name, const std::vector<uint8_t>& content) {
    const std::string path = path_ + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()),
              static_cast<std::streamsize>(content.size()));
    // The stream is closed on return, so the caller finds the content already flushed.
    return path;
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, just like an empty file.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

NoticeLog::NoticeLog() : id_(nextLogId++) {
    std::lock_guard guard(registryMutex);
    Registry()[id_] = this;
}

NoticeLog::~NoticeLog() {
    // Wakes a run still held in its start notice, which would otherwise wait out kPatience. Once
    // the entry is erased, notices with this id are ignored.
    Release();
    std::lock_guard guard(registryMutex);
    Registry().erase(id_);
}

int32_t NoticeLog::Callback(int32_t type, int64_t value, int32_t, int32_t user1, int32_t) {
    NoticeLog* log = nullptr;
    {
        std::lock_guard guard(registryMutex);
        auto found = Registry().find(user1);
        if (found != Registry().end()) {
            log = found->second;
        }
    }
    if (log != nullptr) {
        log->Record(type, value);
    }
    return 0;
}

void NoticeLog::Record(int32_t type, int64_t value) {
    const Notice notice{type, value, std::this_thread::get_id()};
    std::function<void(const Notice&)> hook;
    {
        std::unique_lock lock(mutex_);
        notices_.push_back(notice);
        changed_.notify_all();
        if (type == SW_PROGRESS_START && holdStart_) {
            // The notice is stored before the wait, and the wait gives up mutex_, so a test can
            // see the start notice and call Release while the run is held.
            changed_.wait_for(lock, kPatience, [this] { return released_; });
        }
        // Copied under the lock but called after it, so a hook may use Has or Notices without
        // deadlock. A hook set during the hold already applies to this notice.
        hook = hook_;
    }
    if (hook) {
        hook(notice);
    }
}

void NoticeLog::HoldStart() {
    std::lock_guard guard(mutex_);
    holdStart_ = true;
    released_ = false;
}

void NoticeLog::Release() {
    std::lock_guard guard(mutex_);
    released_ = true;
    changed_.notify_all();
}

void NoticeLog::SetHook(std::function<void(const Notice&)> hook) {
    std::lock_guard guard(mutex_);
    hook_ = std::move(hook);
}

std::vector<Notice> NoticeLog::Notices() const {
    std::lock_guard guard(mutex_);
    return notices_;
}

bool NoticeLog::Has(int32_t type) const {
    std::lock_guard guard(mutex_);
    for (const Notice& notice : notices_) {
        if (notice.type == type) {
            return true;
        }
    }
    return false;
}

bool NoticeLog::WaitFor(int32_t type) const {
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping, so a notice that came earlier returns at once.
    return changed_.wait_for(lock, kPatience, [&] {
        for (const Notice& notice : notices_) {
            if (notice.type == type) {
                return true;
            }
        }
        return false;
    });
}

std::vector<Notice> NoticeLog::ReaderNotices() const {
    std::lock_guard guard(mutex_);
    std::vector<Notice> result;
    if (notices_.empty()) {
        return result;
    }
    // Relies on the first recorded notice being the start notice.
    const std::thread::id reader = notices_.front().thread;
    for (const Notice& notice : notices_) {
        if (notice.thread == reader) {
            result.push_back(notice);
        }
    }
    return result;
}

bool Eventually(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        // Checked only after a failed poll, so done runs at least once.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

size_t CountEntries(const char* directory) {
    size_t count = 0;
    if (DIR* dir = opendir(directory)) {
        while (dirent* entry = readdir(dir)) {
            // Skips "." and ".." along with other dot names. A directory that cannot be opened
            // counts as 0.
            if (entry->d_name[0] != '.') {
                ++count;
            }
        }
        closedir(dir);
    }
    return count;
}

}  // namespace enginetest
