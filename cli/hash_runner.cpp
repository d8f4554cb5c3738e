#include "hash_runner.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "check_report.h"
#include "file_stamp.h"
#include "interrupt.h"
#include "progress_line.h"
#include "spinning_disks.h"
#include "sumworks.hpp"

namespace cli {

namespace {

using checksums::FileStamp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The engine's first queue: its workers take runs from it before any other's.
constexpr int32_t kFirstQueue = 1;

// Runs in flight for each run the engine hashes at once: enough that a worker which hashes
// several files of one method together (four, or a vector's lanes) finds them waiting.
constexpr std::size_t kRunsPerWorker = 8;

std::size_t LaneCount(const RunnerSettings& settings) {
    if (settings.runsInFlight > 0) {
        return settings.runsInFlight;
    }
    return kRunsPerWorker * static_cast<std::size_t>(std::max<int32_t>(IO_Concurrency(), 1));
}

// With no notice coming, how often the waiting thread looks for Ctrl+C.
constexpr auto kPollPeriod = 100ms;
constexpr auto kProgressPeriod = 250ms;
// Files larger than this show on the progress line.
constexpr uint64_t kShownSize = uint64_t{64} << 20;
// After Ctrl+C the runs in progress get this long, all together, to report their end.
constexpr auto kCancelGrace = 1000ms;
// A running run of a file this small ends sooner than the engine's pause for cancelling it
// (250 ms): Ctrl+C leaves it to end by itself.
constexpr uint64_t kQuickSize = uint64_t{4} << 20;

// Every runner takes job keys of its own: a run that an earlier one left ending (after Ctrl+C)
// keeps its key until the engine has ended it, and must neither hold up nor be taken for a run
// of a later runner.
std::atomic<int32_t> lastKey{0};

// What the listeners hear of the lanes' runs. The listeners are the only code here that runs on
// the engine's threads (or inside EngineJob::cancel); the rest belongs to the thread that calls
// HashRunner::Run, which never calls the engine while it holds the lock here.
class Board {
public:
    // With `wakeOnProgress` every notice wakes the waiting thread, so that the progress line
    // follows; otherwise only a run's end does, sparing a thread switch per notice.
    Board(std::size_t lanes, bool wakeOnProgress, std::function<void(std::size_t, int32_t)> watch)
        : wakeOnProgress_(wakeOnProgress),
          watch_(std::move(watch)),
          reports_(lanes),
          paths_(lanes) {}

    struct Report {
        uint64_t tag = 0;      // the run awaited on the lane (its request's index + 1); 0 none
        bool started = false;  // its Start notice came: it is reading its file
        Clock::time_point startedAt;
        uint64_t size = 0;   // with Start
        uint64_t done = 0;   // bytes hashed so far
        int32_t ending = 0;  // the kind of its closing notice, once that came
        std::string result;  // with Done
        // The file's stamp once the run was over, with Done and Failed: taken on the engine's
        // thread, beside its worker's other calls, sparing the runner's thread a call per file.
        std::optional<FileStamp> after;
    };

    // From now on the lane reports the run tagged `tag` (0: none), a run of `path`.
    void Await(std::size_t lane, uint64_t tag, std::string path) {
        std::lock_guard guard(mutex_);
        reports_[lane] = Report{};
        reports_[lane].tag = tag;
        paths_[lane] = std::move(path);
    }
    void Await(std::size_t lane, uint64_t tag) {
        std::lock_guard guard(mutex_);
        reports_[lane] = Report{};
        reports_[lane].tag = tag;
    }

    // The file of the lane's latest run. The thread that calls Run changes it only while the
    // lane has no run in flight.
    const std::string& Path(std::size_t lane) const { return paths_[lane]; }

    Report Look(std::size_t lane) const {
        std::lock_guard guard(mutex_);
        return reports_[lane];
    }

    // The report of the lane's run once it has ended; the lane then awaits nothing.
    std::optional<Report> TakeEnded(std::size_t lane) {
        std::lock_guard guard(mutex_);
        Report& report = reports_[lane];
        if (report.tag == 0 || report.ending == 0) {
            return std::nullopt;
        }
        Report ended = std::move(report);
        report = Report{};
        return ended;
    }

    // The listener of the lane's EngineJob.
    void Hear(std::size_t lane, const sumworks::Notice& notice) {
        if (watch_ && notice.tag != 0) {
            watch_(static_cast<std::size_t>(notice.tag - 1), notice.kind);
        }
        const bool wake = wakeOnProgress_ || notice.closing();
        // The path is not written while the run goes, and this is its last notice: no lock.
        std::optional<FileStamp> after;
        if (notice.kind == sumworks::Notice::Done || notice.kind == sumworks::Notice::Failed) {
            after = FileStamp::Of(paths_[lane].c_str());
        }
        {
            std::lock_guard guard(mutex_);
            if (wake) {
                ++notices_;
            }
            Report& report = reports_[lane];
            if (notice.tag == report.tag && report.tag != 0 && report.ending == 0) {
                switch (notice.kind) {
                    case sumworks::Notice::Start:
                        report.started = true;
                        report.startedAt = Clock::now();
                        report.size = static_cast<uint64_t>(notice.value);
                        break;
                    case sumworks::Notice::Update:
                        report.done = static_cast<uint64_t>(notice.value);
                        break;
                    case sumworks::Notice::Done:
                        report.result = notice.result;
                        report.after = after;
                        report.ending = notice.kind;
                        break;
                    case sumworks::Notice::Failed:
                        report.after = after;
                        report.ending = notice.kind;
                        break;
                    case sumworks::Notice::Cancelled:
                        report.ending = notice.kind;
                        break;
                    default:
                        break;
                }
            }
        }
        if (wake) {
            changed_.notify_all();
        }
    }

    // Waits until a notice has come since the last call, or `limit` passes.
    void WaitForNotice(Clock::duration limit) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, limit, [this] { return notices_ != seen_; });
        seen_ = notices_;
    }

    // Waits until no lane awaits a run that has not ended, or until `deadline`.
    void WaitForEndings(Clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        changed_.wait_until(lock, deadline, [this] {
            return std::all_of(reports_.begin(), reports_.end(), [](const Report& report) {
                return report.tag == 0 || report.ending != 0;
            });
        });
    }

private:
    const bool wakeOnProgress_;
    const std::function<void(std::size_t, int32_t)> watch_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Report> reports_;
    std::vector<std::string> paths_;
    uint64_t notices_ = 0;
    uint64_t seen_ = 0;
};

// A lane as the thread that calls Run sees it.
struct Lane {
    std::unique_ptr<sumworks::EngineJob> job;
    bool busy = false;  // a run of request `index` is in flight
    std::size_t index = 0;
    std::optional<FileStamp> before;  // taken before the engine opened the file
};

// The look at a file before the engine opens it: its stamp, and whether it must be read alone
// (on a rotating disk, not all in the page cache). One stat serves both, once per file of a long
// list.
struct FirstLook {
    std::optional<FileStamp> stamp;
    bool spinning = false;
};

FirstLook LookAt(const std::string& path, checksums::SpinningDisks& disks) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return {};
    }
    return {FileStamp::Of(info), S_ISREG(info.st_mode) && disks.MustReadAlone(path.c_str(), info)};
}

// A request taken from the source and not yet started; its look once it has been taken.
struct Waiting {
    std::size_t index;
    HashRequest request;
    std::optional<FirstLook> look;
};

// The outcome of a run that ended with `result`: the engine writes no result when the input
// could not be read to its end. A file that is no longer the one stamped before the engine
// opened it (`before`) once the run is over (`after`) gives no value either, whatever the run
// read: the bytes hashed may belong to neither version.
HashOutcome FromResult(std::string result, const std::optional<FileStamp>& before,
                       const std::optional<FileStamp>& after) {
    if (!before || !after || !(*after == *before)) {
        return HashOutcome{HashOutcome::Kind::ReadFailed,
                           checksums::CheckFailureReason(checksums::ReadFailure::ChangedWhileRead),
                           0};
    }
    return result.empty()
               ? HashOutcome{HashOutcome::Kind::ReadFailed,
                             checksums::CheckFailureReason(checksums::ReadFailure::ReadError), 0}
               : HashOutcome{HashOutcome::Kind::Hashed, std::move(result), 0};
}

// Why the engine could not open a file, in the words the tools use: strerror's for the errno
// its open met (EISDIR for a folder), or the reason when no system call failed.
HashOutcome OpenFailure(const sumworks::EngineJob::InputError& input) {
    if (input.error != 0) {
        return HashOutcome{HashOutcome::Kind::OpenFailed, std::strerror(input.error), input.error};
    }
    if (input.reason == SW_INPUT_NOT_A_FILE) {
        return HashOutcome{HashOutcome::Kind::OpenFailed,
                           checksums::CheckFailureReason(checksums::ReadFailure::NotAFile), 0};
    }
    return HashOutcome{HashOutcome::Kind::OpenFailed, "cannot be opened", 0};
}

// The outcome of a run that did not start.
HashOutcome NotStarted(const sumworks::EngineJob::StartResult& started) {
    return started.status == sumworks::EngineJob::Status::OpenFailed
               ? OpenFailure(started.input)
               : HashOutcome{HashOutcome::Kind::ReadFailed, "the engine could not start a run", 0};
}

}  // namespace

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
    stopRequested_ = false;
    // Declared before the lanes: their jobs call into it until their destructors have returned.
    const std::size_t laneCount = LaneCount(settings_);
    Board board(laneCount, settings_.progress != nullptr, settings_.watchNotice);
    std::vector<Lane> lanes(laneCount);
    for (std::size_t lane = 0; lane < laneCount; ++lane) {
        lanes[lane].job = std::make_unique<sumworks::EngineJob>(
            ++lastKey,
            [&board, lane](const sumworks::Notice& notice) { board.Hear(lane, notice); });
    }
    checksums::SpinningDisks disks(settings_.sysfsRoot);
    // A run of a file on a rotating disk is in flight: nothing starts beside it.
    bool alone = false;
    // Outcomes of the requests taken from the source and not yet delivered, from `head` on.
    std::deque<std::optional<HashOutcome>> outcomes;
    std::deque<Waiting> waiting;
    std::size_t head = 0;
    std::size_t taken = 0;
    std::size_t busy = 0;
    bool sourceEnded = false;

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
        Waiting item{taken, HashRequest{}, std::nullopt};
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
        bool collected = false;
        for (std::size_t lane = 0; lane < laneCount; ++lane) {
            Lane& run = lanes[lane];
            if (!run.busy) {
                continue;
            }
            std::optional<Board::Report> report = board.TakeEnded(lane);
            if (!report) {
                continue;
            }
            outcomeOf(run.index) =
                FromResult(report->ending == sumworks::Notice::Done ? std::move(report->result)
                                                                    : std::string(),
                           run.before, report->after);
            run.busy = false;
            --busy;
            alone = alone && busy > 0;
            collected = true;
        }
        return collected;
    };

    // Starts `item` on `lane`, which has no run in flight; or gives its outcome at once.
    const auto start = [&](std::size_t lane, Waiting& item, std::optional<FileStamp> before) {
        Lane& run = lanes[lane];
        // Its notices may come before start() returns.
        const uint64_t tag = item.index + 1;
        board.Await(lane, tag, std::move(item.request.path));
        run.before = std::move(before);
        const std::string& path = board.Path(lane);
        const sumworks::EngineJob::StartResult started =
            run.job->start(path.c_str(), item.request.method, tag, true, kFirstQueue);
        if (started.status == sumworks::EngineJob::Status::Started) {
            run.busy = true;
            run.index = item.index;
            ++busy;
            return;
        }
        board.Await(lane, 0);
        // The key is this runner's own and its last run has ended: it is never Busy.
        outcomeOf(item.index) = NotStarted(started);
    };

    // Starts what can be started; true when something was. A result ready to be delivered goes
    // out before the source is asked for more: reading it may wait for its writer.
    const auto fill = [&] {
        bool moved = false;
        for (;;) {
            if (waiting.empty() &&
                ((!outcomes.empty() && outcomes.front().has_value()) || !take())) {
                return moved;
            }
            Waiting& item = waiting.front();
            if (item.request.passThrough) {
                outcomeOf(item.index) = HashOutcome{HashOutcome::Kind::NotHashed, {}, 0};
                waiting.pop_front();
                moved = true;
                continue;
            }
            if (!item.look) {
                item.look = LookAt(item.request.path, disks);
            }
            // A file on a rotating disk waits until nothing else is read, and is read alone.
            if (busy == laneCount || alone || (item.look->spinning && busy > 0)) {
                return moved;
            }
            const auto free =
                std::find_if(lanes.begin(), lanes.end(), [](const Lane& run) { return !run.busy; });
            start(static_cast<std::size_t>(free - lanes.begin()), item,
                  std::move(item.look->stamp));
            alone = item.look->spinning && busy > 0;
            waiting.pop_front();
            moved = true;
        }
    };

    // Ctrl+C or a stop. Runs still waiting in the engine's queue are withdrawn first, which
    // costs nothing: stopping a running one frees its place, and the engine would start a
    // waiting one there. Then the running ones that would take longer to end than a cancel
    // takes are told to stop, without waiting for any one of them; all get one shared grace
    // period to report their end.
    const auto abandon = [&] {
        const Clock::time_point deadline = Clock::now() + kCancelGrace;
        std::vector<bool> cancelled(laneCount, false);
        for (const bool running : {false, true}) {
            for (std::size_t lane = 0; lane < laneCount; ++lane) {
                if (!lanes[lane].busy || cancelled[lane]) {
                    continue;
                }
                const Board::Report report = board.Look(lane);
                if (report.ending == 0 && report.started == running &&
                    !(running && report.size <= kQuickSize)) {
                    lanes[lane].job->cancel(false);
                    cancelled[lane] = true;
                }
            }
        }
        board.WaitForEndings(deadline);
        clearProgress();
    };

    // The line follows the file whose result is to be delivered next, when that is a large one
    // being read, together with the other large ones being read.
    Clock::time_point lastShown;
    const auto showProgress = [&] {
        if (settings_.progress == nullptr || busy == 0 || outcomes.empty() || outcomes.front() ||
            Clock::now() - lastShown < kProgressPeriod) {
            return;
        }
        ProgressSnapshot snapshot;
        std::size_t shownFiles = 0;
        bool headShown = false;
        Clock::time_point earliest = Clock::now();
        for (std::size_t lane = 0; lane < laneCount; ++lane) {
            const Lane& run = lanes[lane];
            if (!run.busy) {
                continue;
            }
            const Board::Report report = board.Look(lane);
            if (!report.started || report.ending != 0 || report.size <= kShownSize) {
                continue;
            }
            ++shownFiles;
            snapshot.total += report.size;
            snapshot.done += report.done;
            earliest = std::min(earliest, report.startedAt);
            if (run.index == head) {
                snapshot.name = board.Path(lane);
                headShown = true;
            }
        }
        if (!headShown) {
            return;
        }
        lastShown = Clock::now();
        snapshot.otherFiles = shownFiles - 1;
        snapshot.seconds = std::chrono::duration<double>(lastShown - earliest).count();
        settings_.progress->Show(snapshot);
    };

    for (;;) {
        if (InterruptRequested()) {
            abandon();
            return End::Interrupted;
        }
        bool moved = collectEnded();
        if (!outcomes.empty() && outcomes.front()) {
            clearProgress();
            while (!outcomes.empty() && outcomes.front()) {
                deliver(head, *outcomes.front());
                outcomes.pop_front();
                ++head;
                if (stopRequested_) {
                    abandon();
                    return End::Stopped;
                }
            }
            moved = true;
        }
        if (sourceEnded && outcomes.empty()) {
            break;
        }
        moved = fill() || moved;
        if (!moved) {
            showProgress();
            board.WaitForNotice(kPollPeriod);
        }
    }
    clearProgress();
    return End::Finished;
}

}  // namespace cli
