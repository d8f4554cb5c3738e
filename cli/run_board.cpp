/*
 * Keeps one report per lane, filled from the engine's notices and read by the thread that drives
 * the lanes. Await names the run a lane expects, Hear files that run's notices, and TakeEnded
 * hands out the finished report and leaves the lane free. The mutex guards the reports and the two
 * notice counters. Hear reads the lane's path without it, so a path may be replaced only while the
 * lane has no run in flight.
 */
#include "run_board.h"

#include <algorithm>
#include <utility>

namespace cli {

using checksums::FileStamp;

RunBoard::RunBoard(std::size_t lanes, bool wakeOnProgress,
                   std::function<void(std::size_t, int32_t)> watch)
    : wakeOnProgress_(wakeOnProgress), watch_(std::move(watch)), reports_(lanes), paths_(lanes) {}

void RunBoard::Await(std::size_t lane, uint64_t tag, std::string path) {
    std::lock_guard guard(mutex_);
    reports_[lane] = Report{};
    reports_[lane].tag = tag;
    paths_[lane] = std::move(path);
}

// Leaves the path as it was, so it needs no idle lane: a run that still goes may read that path in
// Hear.
void RunBoard::Await(std::size_t lane, uint64_t tag) {
    std::lock_guard guard(mutex_);
    reports_[lane] = Report{};
    reports_[lane].tag = tag;
}

RunBoard::Report RunBoard::Look(std::size_t lane) const {
    std::lock_guard guard(mutex_);
    return reports_[lane];
}

std::optional<RunBoard::Report> RunBoard::TakeEnded(std::size_t lane) {
    std::lock_guard guard(mutex_);
    Report& report = reports_[lane];
    if (report.tag == 0 || report.ending == 0) {
        return std::nullopt;
    }
    Report ended = std::move(report);
    // Moving copies the plain numbers, so without this reset the tag and ending would stay and a
    // second call would report the same run again.
    report = Report{};
    return ended;
}

void RunBoard::Hear(std::size_t lane, const sumworks::Notice& notice) {
    if (watch_ && notice.tag != 0) {
        // Tags are index + 1, so tag 3 is request 2. The call is made outside the lock and also
        // for runs the lane no longer awaits.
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
        // Notices of an earlier run carry another tag and are dropped, as is whatever follows the
        // closing notice.
        if (notice.tag == report.tag && report.tag != 0 && report.ending == 0) {
            Note(report, notice, after);
        }
    }
    if (wake) {
        changed_.notify_all();
    }
}

void RunBoard::Note(Report& report, const sumworks::Notice& notice,
                    const std::optional<FileStamp>& after) {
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

void RunBoard::WaitForNotice(Clock::duration limit) {
    std::unique_lock lock(mutex_);
    // Comparing counters catches notices that came before the call: with notices_ at 5 and seen_
    // at 3 it returns at once, and both stand at 5 afterwards.
    changed_.wait_for(lock, limit, [this] { return notices_ != seen_; });
    seen_ = notices_;
}

// Leaves seen_ alone, so notices that arrive during this wait still end the next WaitForNotice at
// once.
void RunBoard::WaitForEndings(Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, deadline, [this] {
        return std::all_of(reports_.begin(), reports_.end(), [](const Report& report) {
            return report.tag == 0 || report.ending != 0;
        });
    });
}

}  // namespace cli
