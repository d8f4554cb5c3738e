#include "hash_runner.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "check_report.h"
#include "file_stamp.h"
#include "interrupt.h"
#include "progress_line.h"
#include "run_board.h"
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

// A lane as the thread that calls Run sees it.
struct Lane {
    std::unique_ptr<sumworks::EngineJob> job;
    bool busy = false;  // a run of request `index` is in flight
    std::size_t index = 0;
    std::optional<FileStamp> before;  // taken before the engine opened the file
};

// The look at a file before the engine opens it: its stamp, and the stat that tells whether it
// must be read alone (on a rotating disk, not all in the page cache), once that matters. One stat
// serves both, once per file of a long list.
struct FirstLook {
    std::optional<FileStamp> stamp;
    struct stat info {};
    std::optional<bool> alone;  // asked only when it would start beside another run
};

FirstLook LookAt(const std::string& path) {
    FirstLook look;
    if (stat(path.c_str(), &look.info) == 0) {
        look.stamp = FileStamp::Of(look.info);
    } else {
        look.alone = false;  // the engine's open will tell why
    }
    return look;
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

// One pass of HashRunner::Run over a source: its lanes, the requests taken and not yet
// delivered, and the runs in flight.
class RunnerPass {
public:
    RunnerPass(const RunnerSettings& settings, const bool& stopRequested,
               const HashRunner::Source& source, const HashRunner::Deliver& deliver)
        : settings_(settings),
          stopRequested_(stopRequested),
          source_(source),
          deliver_(deliver),
          laneCount_(LaneCount(settings)),
          board_(laneCount_, settings.progress != nullptr, settings.watchNotice),
          lanes_(laneCount_),
          disks_(settings.sysfsRoot) {
        for (std::size_t lane = 0; lane < laneCount_; ++lane) {
            lanes_[lane].job = std::make_unique<sumworks::EngineJob>(
                ++lastKey,
                [this, lane](const sumworks::Notice& notice) { board_.Hear(lane, notice); });
        }
    }

    HashRunner::End Go() {
        for (;;) {
            if (InterruptRequested()) {
                Abandon();
                return HashRunner::End::Interrupted;
            }
            bool moved = CollectEnded();
            if (!outcomes_.empty() && outcomes_.front()) {
                if (!DeliverReady()) {
                    Abandon();
                    return HashRunner::End::Stopped;
                }
                moved = true;
            }
            if (sourceEnded_ && outcomes_.empty()) {
                break;
            }
            moved = Fill() || moved;
            if (!moved) {
                ShowProgress();
                board_.WaitForNotice(kPollPeriod);
            }
        }
        ClearProgress();
        return HashRunner::End::Finished;
    }

private:
    void ClearProgress() {
        if (settings_.progress != nullptr) {
            settings_.progress->Clear();
        }
    }

    std::optional<HashOutcome>& OutcomeOf(std::size_t index) { return outcomes_[index - head_]; }

    // Takes the next request from the source: only when there is room in the look-ahead, and
    // only when it is needed, so that a source that is still being written is not waited for.
    bool Take() {
        if (sourceEnded_ || outcomes_.size() >= std::max<std::size_t>(settings_.lookAhead, 1)) {
            return false;
        }
        Waiting item{taken_, HashRequest{}, std::nullopt};
        if (!source_(item.request)) {
            sourceEnded_ = true;
            return false;
        }
        outcomes_.emplace_back();
        waiting_.push_back(std::move(item));
        ++taken_;
        return true;
    }

    // The outcomes of the runs that have ended; true when there was one.
    bool CollectEnded() {
        bool collected = false;
        for (std::size_t lane = 0; lane < laneCount_; ++lane) {
            Lane& run = lanes_[lane];
            if (!run.busy) {
                continue;
            }
            std::optional<RunBoard::Report> report = board_.TakeEnded(lane);
            if (!report) {
                continue;
            }
            OutcomeOf(run.index) =
                FromResult(report->ending == sumworks::Notice::Done ? std::move(report->result)
                                                                    : std::string(),
                           run.before, report->after);
            run.busy = false;
            if (undecided_ && undecided_->lane == lane) {
                undecided_.reset();
            }
            --busy_;
            alone_ = alone_ && busy_ > 0;
            collected = true;
        }
        return collected;
    }

    // Delivers the outcomes that are ready, in their order; false when `deliver` asked to stop.
    bool DeliverReady() {
        ClearProgress();
        while (!outcomes_.empty() && outcomes_.front()) {
            deliver_(head_, *outcomes_.front());
            outcomes_.pop_front();
            ++head_;
            if (stopRequested_) {
                return false;
            }
        }
        return true;
    }

    // Starts `item` on `lane`, which has no run in flight; or gives its outcome at once.
    void Start(std::size_t lane, Waiting& item, std::optional<FileStamp> before) {
        Lane& run = lanes_[lane];
        // Its notices may come before start() returns.
        const uint64_t tag = item.index + 1;
        board_.Await(lane, tag, std::move(item.request.path));
        run.before = std::move(before);
        const std::string& path = board_.Path(lane);
        const sumworks::EngineJob::StartResult started =
            run.job->start(path.c_str(), item.request.method, tag, true, kFirstQueue);
        if (started.status == sumworks::EngineJob::Status::Started) {
            run.busy = true;
            run.index = item.index;
            ++busy_;
            return;
        }
        board_.Await(lane, 0);
        // The key is this runner's own and its last run has ended: it is never Busy.
        OutcomeOf(item.index) = NotStarted(started);
    }

    // Starts what can be started; true when something was. A result ready to be delivered goes
    // out before the source is asked for more: reading it may wait for its writer.
    bool Fill() {
        bool moved = false;
        for (;;) {
            if (waiting_.empty() &&
                ((!outcomes_.empty() && outcomes_.front().has_value()) || !Take())) {
                return moved;
            }
            Waiting& item = waiting_.front();
            if (item.request.passThrough) {
                OutcomeOf(item.index) = HashOutcome{HashOutcome::Kind::NotHashed, {}, 0};
                waiting_.pop_front();
                moved = true;
                continue;
            }
            if (!item.look) {
                item.look = LookAt(item.request.path);
            }
            // A file on a rotating disk waits until nothing else is read, and is read alone.
            if (busy_ == laneCount_ || alone_) {
                return moved;
            }
            if (busy_ > 0) {
                if (DecideRunning()) {
                    return moved;
                }
                if (!item.look->alone) {
                    item.look->alone = MustReadAlone(item.request.path, item.look->info);
                }
                if (*item.look->alone) {
                    return moved;
                }
            }
            const bool startsAlone = busy_ == 0;
            const auto free = std::find_if(lanes_.begin(), lanes_.end(),
                                           [](const Lane& run) { return !run.busy; });
            const auto lane = static_cast<std::size_t>(free - lanes_.begin());
            Start(lane, item, std::move(item.look->stamp));
            if (lanes_[lane].busy && startsAlone) {
                // Nothing else runs: whether it must be read alone is asked only when another
                // file wants to start beside it, unless it was already asked while it waited.
                alone_ = item.look->alone.value_or(false);
                if (!item.look->alone) {
                    undecided_ = Undecided{lane, item.look->info};
                }
            }
            waiting_.pop_front();
            moved = true;
        }
    }

    // Whether the file of `info` must be read while nothing else is (the page-cache look).
    bool MustReadAlone(const std::string& path, const struct stat& info) {
        if (!S_ISREG(info.st_mode)) {
            return false;
        }
        if (settings_.watchLook) {
            settings_.watchLook(path);
        }
        return disks_.MustReadAlone(path.c_str(), info);
    }

    // Asks of a run started while nothing else ran whether it must be read alone, now that
    // another file wants to start beside it; true when it must (nothing starts beside it).
    bool DecideRunning() {
        if (undecided_) {
            const Undecided run = *undecided_;
            undecided_.reset();
            alone_ = MustReadAlone(board_.Path(run.lane), run.info) || alone_;
        }
        return alone_;
    }

    // Ctrl+C or a stop. Runs still waiting in the engine's queue are withdrawn first, which
    // costs nothing: stopping a running one frees its place, and the engine would start a
    // waiting one there. Then the running ones that would take longer to end than a cancel
    // takes are told to stop, without waiting for any one of them; all get one shared grace
    // period to report their end.
    void Abandon() {
        const Clock::time_point deadline = Clock::now() + kCancelGrace;
        std::vector<bool> cancelled(laneCount_, false);
        for (const bool running : {false, true}) {
            for (std::size_t lane = 0; lane < laneCount_; ++lane) {
                if (!lanes_[lane].busy || cancelled[lane]) {
                    continue;
                }
                const RunBoard::Report report = board_.Look(lane);
                if (report.ending == 0 && report.started == running &&
                    !(running && report.size <= kQuickSize)) {
                    lanes_[lane].job->cancel(false);
                    cancelled[lane] = true;
                }
            }
        }
        board_.WaitForEndings(deadline);
        ClearProgress();
    }

    // The line follows the file whose result is to be delivered next, when that is a large one
    // being read, together with the other large ones being read.
    void ShowProgress() {
        if (settings_.progress == nullptr || busy_ == 0 || outcomes_.empty() || outcomes_.front() ||
            Clock::now() - lastShown_ < kProgressPeriod) {
            return;
        }
        ProgressSnapshot snapshot;
        std::size_t shownFiles = 0;
        bool headShown = false;
        Clock::time_point earliest = Clock::now();
        for (std::size_t lane = 0; lane < laneCount_; ++lane) {
            const Lane& run = lanes_[lane];
            if (!run.busy) {
                continue;
            }
            const RunBoard::Report report = board_.Look(lane);
            if (!report.started || report.ending != 0 || report.size <= kShownSize) {
                continue;
            }
            ++shownFiles;
            snapshot.total += report.size;
            snapshot.done += report.done;
            earliest = std::min(earliest, report.startedAt);
            if (run.index == head_) {
                snapshot.name = board_.Path(lane);
                headShown = true;
            }
        }
        if (!headShown) {
            return;
        }
        lastShown_ = Clock::now();
        snapshot.otherFiles = shownFiles - 1;
        snapshot.seconds = std::chrono::duration<double>(lastShown_ - earliest).count();
        settings_.progress->Show(snapshot);
    }

    const RunnerSettings& settings_;
    const bool& stopRequested_;
    const HashRunner::Source& source_;
    const HashRunner::Deliver& deliver_;
    const std::size_t laneCount_;
    // Before the lanes: their jobs call into it until their destructors have returned.
    RunBoard board_;
    std::vector<Lane> lanes_;
    checksums::SpinningDisks disks_;
    // A run of a file on a rotating disk is in flight: nothing starts beside it.
    bool alone_ = false;
    // The run started while nothing else ran, not yet asked whether it must be read alone
    // (asked once another file wants to start beside it), with the stat taken before it began.
    struct Undecided {
        std::size_t lane;
        struct stat info;
    };
    std::optional<Undecided> undecided_;
    // Outcomes of the requests taken from the source and not yet delivered, from `head_` on.
    std::deque<std::optional<HashOutcome>> outcomes_;
    std::deque<Waiting> waiting_;
    std::size_t head_ = 0;
    std::size_t taken_ = 0;
    std::size_t busy_ = 0;
    bool sourceEnded_ = false;
    Clock::time_point lastShown_;
};

}  // namespace

HashRunner::End HashRunner::Run(const Source& source, const Deliver& deliver) {
    stopRequested_ = false;
    return RunnerPass(settings_, stopRequested_, source, deliver).Go();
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

}  // namespace cli
