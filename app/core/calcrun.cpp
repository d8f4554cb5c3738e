#include "calcrun.h"

#include <QFile>
#include <algorithm>

#include "enginekeys.h"
#include "enginelane.h"

CalcRun::CalcRun(QObject* parent)
    : QObject(parent), lane_(new EngineLane(EngineKeys::take(2), this)) {
    connect(lane_, &EngineLane::refused, this, &CalcRun::takeRefusal);
    connect(lane_, &EngineLane::notice, this, &CalcRun::takeNotice);
}

// The lane is a child: destroying it cancels what still goes and stops its signals.
CalcRun::~CalcRun() = default;

CalcRun::Start CalcRun::start(const QString& path, int method, int secondMethod) {
    return start(path, QList<int>{method}, secondMethod);
}

CalcRun::Start CalcRun::start(const QString& path, const QList<int>& methods, int secondMethod) {
    // The engine takes at most 1,023 bytes of path; a longer one is refused, never cut.
    const QByteArray nativePath = QFile::encodeName(path);
    if (nativePath.size() > kMaxPathBytes) {
        return Start::PathTooLong;
    }
    // A run still going is cancelled by the lane before this one starts; the new number makes
    // whatever it still reports stale.
    ++request_;
    running_ = true;
    ending_ = false;
    totalBytes_ = 0;
    clock_.start();
    if (secondMethod == 0 && parts_[1].used && !parts_[1].closed) {
        lane_->cancel(1);  // a second method of an earlier run would only hold the disk
    }
    parts_ = {};
    parts_[0].used = true;
    lane_->start(0, request_, nativePath, methods);
    if (secondMethod != 0) {
        parts_[1].used = true;
        lane_->start(1, request_, nativePath, secondMethod);
    }
    return Start::Started;
}

void CalcRun::cancel() {
    if (!running_) {
        return;
    }
    running_ = false;
    ending_ = true;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (parts_[slot].used && !parts_[slot].closed) {
            lane_->cancel(slot);
        }
    }
}

void CalcRun::end() {
    running_ = false;
    ending_ = false;
}

bool CalcRun::allClosed() const {
    return std::all_of(parts_.begin(), parts_.end(),
                       [](const Part& part) { return !part.used || part.closed; });
}

void CalcRun::fail(int slot, ReadFailure reason) {
    const int other = 1 - slot;
    if (parts_[other].used && !parts_[other].closed) {
        lane_->cancel(other);
    }
    end();
    emit failed(reason);
}

void CalcRun::takeRefusal(int slot, quint64 request, ReadFailure reason) {
    if (slot < 0 || slot >= kSlots || request != request_ || !(running_ || ending_)) {
        return;
    }
    parts_[slot].closed = true;
    if (running_) {
        fail(slot, reason);
        return;
    }
    // A cancelled start that never began has been stopped all the same; why the file could
    // not be opened no longer matters to the user.
    if (allClosed()) {
        end();
        emit cancelled();
    }
}

void CalcRun::takeNotice(int slot, quint64 request, int kind, qint64 value, const QString& result) {
    if (slot < 0 || slot >= kSlots || request != request_ || !(running_ || ending_)) {
        return;
    }
    // Progress of a cancelled run that the engine sent before it stopped would overwrite
    // "cancelled"; only its end is taken.
    if (ending_ && !EngineLane::isClosing(kind)) {
        return;
    }
    Part& part = parts_[slot];
    const bool pair = parts_[1].used;
    switch (kind) {
        case EngineLane::Start:
            // Both methods read the same file: the first start tells its size.
            if (totalBytes_ == 0 || !pair) {
                totalBytes_ = value;
                clock_.start();
                emit begun(value);
            }
            break;
        case EngineLane::Update: {
            part.bytesDone = value;
            // Of two methods, the one behind tells how far the run is.
            const qint64 done = pair ? std::min(parts_[0].done ? totalBytes_ : parts_[0].bytesDone,
                                                parts_[1].done ? totalBytes_ : parts_[1].bytesDone)
                                     : value;
            emit progressed(done, totalBytes_, clock_.elapsed());
            break;
        }
        case EngineLane::Done:
            // Also after a cancel: the run did complete before the engine saw it.
            part.closed = true;
            part.done = true;
            part.result = result;
            break;
        case EngineLane::Failed:
        case EngineLane::Changed:  // bytes of no single version of the file are no result
        case EngineLane::Removed:
            part.closed = true;
            fail(slot, EngineLane::failureOf(kind));
            return;
        case EngineLane::Cancelled:
            part.closed = true;
            break;
        default:  // a notice this program does not know
            return;
    }
    if (!EngineLane::isClosing(kind)) {
        return;
    }
    if (!allClosed()) {
        return;
    }
    const bool allDone = std::all_of(parts_.begin(), parts_.end(),
                                     [](const Part& each) { return !each.used || each.done; });
    end();
    if (allDone) {
        emit finished(parts_[0].result, parts_[1].result);
    } else {
        emit cancelled();
    }
}
