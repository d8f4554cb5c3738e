#include "hash_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "interrupt.h"
#include "progress_line.h"
#include "sumworks.h"

namespace cli {

int32_t EngineMethod(checksums::Method method) {
    switch (method) {
        case checksums::Method::Crc16:
            return SW_METHOD_CRC16;
        case checksums::Method::Crc32:
            return SW_METHOD_CRC32;
        case checksums::Method::Md5:
            return SW_METHOD_MD5;
        case checksums::Method::Sha1:
            return SW_METHOD_SHA1;
        case checksums::Method::Sha256:
            return SW_METHOD_SHA256;
        case checksums::Method::Sha512:
            return SW_METHOD_SHA512;
    }
    return 0;
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kRunNowKey = 1;
constexpr int32_t kFirstQueuedKey = 2;
// The engine runs two queued runs at once; two more wait in its queue so that it finds the
// next one as soon as a place frees up.
constexpr int kQueuedSlots = 4;
constexpr auto kProgressPeriod = std::chrono::milliseconds(250);
constexpr std::size_t kResultBufferSize = 257;

// The result buffer of a queued run. It is on the heap and shared with the notice board, which
// keeps it until the engine has ended the run: the engine may still write into it after the
// runner has given up on the run (Ctrl+C), as a run past its last cancel check does.
using ResultBuffer = std::array<char, kResultBufferSize>;

// What the engine's threads report of the queued runs. The callback is the only code that runs
// on those threads; everything else here belongs to the thread that calls HashRunner::Run.
class NoticeBoard {
public:
    struct Report {
        int64_t size = 0;
        int64_t done = 0;
        bool started = false;  // SW_PROGRESS_START came: the run is reading its file
        int32_t ending = 0;    // SW_PROGRESS_DONE, _CANCELLED or _FAILED once the run is over
    };

    // Never destroyed: an engine thread may still be leaving the callback at process exit, and
    // buffers of runs that the engine never ended must stay valid until then.
    static NoticeBoard& Instance() {
        static NoticeBoard& board = *std::make_unique<NoticeBoard>().release();
        return board;
    }

    // A new run on `slot` writing into `buffer`: notices of earlier runs there are ignored from
    // now on, and the board holds the buffer until the run's closing notice.
    void Arm(int slot, int32_t generation, std::shared_ptr<ResultBuffer> buffer) {
        std::lock_guard guard(mutex_);
        slots_[static_cast<std::size_t>(slot)] = Slot{generation, Report{}, std::move(buffer)};
    }

    // True while the engine may still write into the buffer of the slot's last run.
    bool Held(int slot) const {
        std::lock_guard guard(mutex_);
        return slots_[static_cast<std::size_t>(slot)].buffer != nullptr;
    }

    // The engine has ended the slot's last run without a notice (it was withdrawn, or its
    // job could be reset): its buffer is free.
    void Release(int slot) {
        std::shared_ptr<ResultBuffer> released;
        std::lock_guard guard(mutex_);
        released = std::move(slots_[static_cast<std::size_t>(slot)].buffer);
    }

    Report Look(int slot) const {
        std::lock_guard guard(mutex_);
        return slots_[static_cast<std::size_t>(slot)].report;
    }

    // Waits until a notice has arrived since the last call, or `limit` passes.
    void WaitForNotice(Clock::duration limit) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [this] { return notices_ != seen_; });
        seen_ = notices_;
    }

    // Waits until every slot of `slots` whose run has started has ended, or until `deadline`.
    void WaitForEndings(const std::vector<int>& slots, Clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        changed_.wait_until(lock, deadline, [&] {
            return std::all_of(slots.begin(), slots.end(), [&](int slot) {
                const Report& report = slots_[static_cast<std::size_t>(slot)].report;
                return !report.started || report.ending != 0;
            });
        });
    }

    static int32_t Callback(int32_t type, int64_t value, int32_t /*reserved*/, int32_t slot,
                            int32_t generation) {
        if (slot < 0 || slot >= kQueuedSlots) {
            return 0;
        }
        Instance().Record(slot, generation, type, value);
        return 0;
    }

private:
    struct Slot {
        int32_t generation = 0;
        Report report;
        std::shared_ptr<ResultBuffer> buffer;
    };

    void Record(int slot, int32_t generation, int32_t type, int64_t value) {
        std::shared_ptr<ResultBuffer> released;  // freed after the lock, if this was the last
        {
            std::lock_guard guard(mutex_);
            Slot& entry = slots_[static_cast<std::size_t>(slot)];
            if (entry.generation != generation) {
                return;
            }
            switch (type) {
                case SW_PROGRESS_START:
                    entry.report.size = value;
                    entry.report.started = true;
                    break;
                case SW_PROGRESS_UPDATE:
                    entry.report.done = value;
                    break;
                case SW_PROGRESS_FAILED:
                    entry.report.done = value;
                    entry.report.ending = type;
                    released = std::move(entry.buffer);
                    break;
                case SW_PROGRESS_DONE:
                case SW_PROGRESS_CANCELLED:
                    entry.report.ending = type;
                    released = std::move(entry.buffer);
                    break;
                default:
                    return;
            }
            ++notices_;
        }
        changed_.notify_all();
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::array<Slot, kQueuedSlots> slots_{};
    uint64_t notices_ = 0;
    uint64_t seen_ = 0;
};

HashOutcome Failure(HashOutcome::Kind kind, std::string reason) {
    return HashOutcome{kind, std::move(reason), 0};
}

HashOutcome FromBuffer(const char* buffer) {
    // The engine writes nothing when the input could not be read to its end.
    if (buffer[0] == '\0') {
        return Failure(HashOutcome::Kind::ReadFailed, "read error");
    }
    return HashOutcome{HashOutcome::Kind::Hashed, buffer, 0};
}

bool IsLarge(const std::string& path, uint64_t limit) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return false;
    }
    // A block device reports no size here; it is taken for large.
    return S_ISBLK(info.st_mode) ||
           (S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) > limit);
}

// Starts a run of `request` on the job of `key`, calling the exports in the engine's documented
// order: initialize, input, output, callback, start. Nullopt once it runs (with `async` 0: once
// it has run), else why it could not.
std::optional<HashOutcome> StartRun(int32_t key, const HashRequest& request, char* buffer,
                                    ProgressCallback callback, int32_t user1, int32_t user2,
                                    int32_t async) {
    if (IO_Initialize(key) != 1) {
        return Failure(HashOutcome::Kind::ReadFailed, "the engine refused the job");
    }
    if (IO_Input_Set(key, request.path.c_str(), 1, 0) != 1) {
        return OpenFailure(request.path);
    }
    if (IO_Output_Set(key, buffer, 0, 0) != 1 || IO_CallBack(key, callback, user1, user2) != 1 ||
        HashCalc(key, request.method, async, 0) != 1) {
        return Failure(HashOutcome::Kind::ReadFailed, "the engine could not start a run");
    }
    return std::nullopt;
}

// Without a callback the engine runs it on this thread, with no thread of its own.
HashOutcome RunNow(const HashRequest& request) {
    std::array<char, kResultBufferSize> buffer{};
    if (std::optional<HashOutcome> failure =
            StartRun(kRunNowKey, request, buffer.data(), nullptr, 0, 0, 0)) {
        return *failure;
    }
    return FromBuffer(buffer.data());
}

// Numbers the queued runs of the whole process, so that a slot's notices are never taken for
// those of a later run on the same slot.
int32_t lastGeneration = 0;

// After Ctrl+C the runs in progress get this long, all together, to report their end.
constexpr auto kCancelGrace = std::chrono::milliseconds(1000);

struct QueuedRun {
    bool busy = false;
    std::size_t index = 0;
    std::string path;
    Clock::time_point since;
    std::shared_ptr<ResultBuffer> buffer;
};

// A request taken from the source and not yet started.
struct Waiting {
    std::size_t index;
    HashRequest request;
};

}  // namespace

HashOutcome OpenFailure(const std::string& path) {
    const auto failure = [](int error, std::string reason) {
        return HashOutcome{HashOutcome::Kind::OpenFailed, std::move(reason), error};
    };
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        return failure(error, std::strerror(error));
    }
    struct stat info {};
    const bool known = fstat(fd, &info) == 0;
    close(fd);
    if (known && S_ISDIR(info.st_mode)) {
        return failure(EISDIR, std::strerror(EISDIR));
    }
    if (known && !S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) {
        return failure(0, "not a regular file");
    }
    return failure(0, "cannot be opened");
}

bool HashRunner::Run(const std::vector<HashRequest>& requests, const Deliver& deliver) {
    std::size_t next = 0;
    const Source source = [&](HashRequest& request) {
        if (next == requests.size()) {
            return false;
        }
        request = requests[next++];
        return true;
    };
    return Run(source, deliver) == End::Finished;
}

HashRunner::End HashRunner::Run(const Source& source, const Deliver& deliver) {
    NoticeBoard& board = NoticeBoard::Instance();
    stopRequested_ = false;
    // Outcomes of the requests taken from the source and not yet delivered, from `head` on.
    std::deque<std::optional<HashOutcome>> outcomes;
    std::deque<Waiting> waiting;
    std::array<QueuedRun, kQueuedSlots> queued;
    std::size_t head = 0;
    std::size_t taken = 0;
    bool sourceEnded = false;
    int busy = 0;

    const auto keyOf = [](int slot) { return kFirstQueuedKey + slot; };
    const auto clearProgress = [this] {
        if (settings_.progress != nullptr) {
            settings_.progress->Clear();
        }
    };
    const auto outcomeOf = [&](std::size_t index) -> std::optional<HashOutcome>& {
        return outcomes[index - head];
    };

    // Takes the next request from the source: only when there is room in the look-ahead, and
    // only when it is needed, so that a source that is still being written is not waited for.
    const auto take = [&] {
        if (sourceEnded || outcomes.size() >= std::max<std::size_t>(settings_.lookAhead, 1)) {
            return false;
        }
        Waiting item{taken, HashRequest{}};
        if (!source(item.request)) {
            sourceEnded = true;
            return false;
        }
        outcomes.emplace_back();
        waiting.push_back(std::move(item));
        ++taken;
        return true;
    };

    const auto collectEnded = [&] {
        for (int slot = 0; slot < kQueuedSlots; ++slot) {
            QueuedRun& run = queued[static_cast<std::size_t>(slot)];
            if (!run.busy) {
                continue;
            }
            const NoticeBoard::Report report = board.Look(slot);
            if (report.ending == 0) {
                continue;
            }
            outcomeOf(run.index) = report.ending == SW_PROGRESS_DONE
                                       ? FromBuffer(run.buffer->data())
                                       : Failure(HashOutcome::Kind::ReadFailed, "read error");
            run.busy = false;
            run.buffer.reset();
            --busy;
        }
    };

    // A slot whose last run the engine may still be carrying out (left by an earlier Run that
    // Ctrl+C ended) is taken only once its job can be reset, that is once that run is over.
    const auto freeSlot = [&]() -> int {
        for (int slot = 0; slot < kQueuedSlots; ++slot) {
            if (queued[static_cast<std::size_t>(slot)].busy) {
                continue;
            }
            if (!board.Held(slot)) {
                return slot;
            }
            if (IO_Initialize(keyOf(slot)) == 1) {
                board.Release(slot);
                return slot;
            }
        }
        return -1;
    };

    const auto startQueued = [&](int slot, Waiting& item) {
        QueuedRun& run = queued[static_cast<std::size_t>(slot)];
        auto buffer = std::make_shared<ResultBuffer>();
        const int32_t generation = ++lastGeneration;
        board.Arm(slot, generation, buffer);
        if (std::optional<HashOutcome> failure =
                StartRun(keyOf(slot), item.request, buffer->data(), NoticeBoard::Callback, slot,
                         generation, 1)) {
            board.Release(slot);  // nothing was started
            outcomeOf(item.index) = std::move(*failure);
            return;
        }
        run.busy = true;
        run.index = item.index;
        run.path = std::move(item.request.path);
        run.since = Clock::now();
        run.buffer = std::move(buffer);
        ++busy;
    };

    // Ctrl+C or a stop: every run is told to stop, without waiting for any one of them; then
    // they get one shared grace period to report their end. Runs still waiting in the engine's
    // queue are withdrawn first: cancelling a running one frees its place, and the engine would
    // start a waiting one there.
    const auto cancelAll = [&] {
        const Clock::time_point deadline = Clock::now() + kCancelGrace;
        std::vector<int> cancelled;
        for (const bool running : {false, true}) {
            for (int slot = 0; slot < kQueuedSlots; ++slot) {
                if (queued[static_cast<std::size_t>(slot)].busy &&
                    board.Look(slot).started == running) {
                    (void)IO_Cansel(keyOf(slot), 0);
                    cancelled.push_back(slot);
                }
            }
        }
        board.WaitForEndings(cancelled, deadline);
        clearProgress();
    };

    Clock::time_point lastShown;
    const auto showProgress = [&] {
        if (settings_.progress == nullptr || busy == 0 ||
            Clock::now() - lastShown < kProgressPeriod) {
            return;
        }
        lastShown = Clock::now();
        ProgressSnapshot snapshot;
        std::size_t shownFiles = 0;
        Clock::time_point earliest = Clock::now();
        for (int slot = 0; slot < kQueuedSlots; ++slot) {
            const QueuedRun& run = queued[static_cast<std::size_t>(slot)];
            if (!run.busy) {
                continue;
            }
            const NoticeBoard::Report report = board.Look(slot);
            if (!report.started) {
                continue;  // still waiting in the engine's queue
            }
            ++shownFiles;
            snapshot.total += static_cast<uint64_t>(report.size);
            snapshot.done += static_cast<uint64_t>(report.done);
            if (snapshot.name.empty() || run.since < earliest) {
                snapshot.name = run.path;
            }
            earliest = std::min(earliest, run.since);
        }
        if (snapshot.total == 0) {
            return;
        }
        snapshot.otherFiles = shownFiles - 1;
        snapshot.seconds = std::chrono::duration<double>(Clock::now() - earliest).count();
        settings_.progress->Show(snapshot);
    };

    for (;;) {
        if (InterruptRequested()) {
            cancelAll();
            return End::Interrupted;
        }
        collectEnded();
        showProgress();
        if (!outcomes.empty() && outcomes.front()) {
            clearProgress();
            while (!outcomes.empty() && outcomes.front()) {
                deliver(head, *outcomes.front());
                outcomes.pop_front();
                ++head;
                if (stopRequested_) {
                    cancelAll();
                    return End::Stopped;
                }
            }
            continue;
        }
        if (waiting.empty() && !take()) {
            if (sourceEnded && outcomes.empty()) {
                break;
            }
            board.WaitForNotice(kProgressPeriod);
            continue;
        }
        Waiting& item = waiting.front();
        const HashRequest& request = item.request;
        if (request.passThrough) {
            outcomeOf(item.index) = HashOutcome{HashOutcome::Kind::NotHashed, std::string(), 0};
            waiting.pop_front();
            continue;
        }
        if (!IsLarge(request.path, settings_.runNowLimit)) {
            outcomeOf(item.index) = RunNow(request);
            waiting.pop_front();
            continue;
        }
        // The last file need not wait for the engine's queue: the thread that would only
        // wait for the queued runs hashes it meanwhile. Whether it is the last, the source
        // tells by having no other.
        if (settings_.lastLargeFileRunsNow && waiting.size() == 1 && !sourceEnded) {
            take();
        }
        if (settings_.lastLargeFileRunsNow && waiting.size() == 1 && sourceEnded) {
            const UncancellableSection uncancellable;
            outcomeOf(item.index) = RunNow(request);
            waiting.pop_front();
            continue;
        }
        if (busy < kQueuedSlots) {
            if (const int slot = freeSlot(); slot >= 0) {
                startQueued(slot, item);
                waiting.pop_front();
                continue;
            }
        }
        board.WaitForNotice(kProgressPeriod);
    }
    clearProgress();
    return End::Finished;
}

}  // namespace cli
