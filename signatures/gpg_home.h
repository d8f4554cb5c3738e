// The private GnuPG home a check runs gpg in, and the watch that stops a gpg that stalls.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace signatures {

// A temporary GnuPG home (mode 0700) with a short path, since gpg's socket names must fit in a
// socket address. Removed, with whatever gpg left in it, when the object goes; any process
// still running for it is stopped first. Named TMPDIR/sumwise-gpg-PID-XXXXXX after the process
// that made it, so that the homes of a process that died without removing its own are found
// and removed when the next one is made.
class PrivateHome {
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    bool Made() const { return !path_.empty(); }
    const std::string& path() const { return path_; }

    // Writes gpg.conf: only `keyrings` are read (absolute paths), no agent or dirmngr is
    // started, no key is fetched, no lock is taken, and every signature on a key is checked
    // again rather than believed from a keyring's cache. False when it cannot be written.
    bool Configure(const std::vector<std::string>& keyrings) const;

    // Copies the file `source` (a regular file of at most `maxBytes`) into the home as `name`,
    // so that gpg never opens the original. The path of the copy, or empty.
    std::string CopyIn(const std::string& source, const std::string& name,
                       std::size_t maxBytes) const;

    // Stops every process that still runs for this home.
    void StopProcesses() const;

private:
    std::string path_;
};

// Stops the processes of a home when gpg has made no progress for a while: GPGME waits for gpg
// without a time limit. Progress is reported with Alive(); the watch runs on a thread of its
// own from construction to destruction. It also looks at `cancelled` (when given) several times
// a second: once that is true, whatever runs for the home is stopped, and so is anything started
// there later.
class StallWatch {
public:
    StallWatch(const PrivateHome& home, std::chrono::milliseconds limit,
               std::function<bool()> cancelled = {});
    ~StallWatch();
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    void Alive();
    bool Fired() const { return fired_.load(); }
    bool Cancelled() const { return cancelled_ && cancelled_(); }

private:
    void Watch();

    const PrivateHome& home_;
    const std::chrono::milliseconds limit_;
    const std::function<bool()> cancelled_;
    std::atomic<std::chrono::steady_clock::rep> lastAlive_;
    std::atomic<bool> fired_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace signatures
