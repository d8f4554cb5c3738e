#include "calcrun.h"

#include <QFile>
#include <QStringList>
#include <algorithm>

#include "enginekeys.h"
#include "enginelane.h"

CalcRun::CalcRun(QObject* parent)
    : QObject(parent), lane_(new EngineLane(EngineKeys::take(kSlots), this)) {
    connect(lane_, &EngineLane::outcome, this, &CalcRun::take);
}

// The lane is a child: destroying it cancels what still goes and stops its signals.
CalcRun::~CalcRun() = default;

void CalcRun::start(const QString& path, int method, int secondMethod) {
    start(path, QList<int>{method}, secondMethod);
}

void CalcRun::start(const QString& path, const QList<int>& methods, int secondMethod) {
    const QByteArray nativePath = QFile::encodeName(path);
    // The lane drops whatever a run still going reports once this request takes its slot.
    ++request_;
    running_ = true;
    ending_ = false;
    totalBytes_ = 0;
    clock_.start();
    // The engine takes no method twice in one read: such a second method has a slot of its own.
    const bool ownSlot = secondMethod != 0 && methods.contains(secondMethod);
    if (!ownSlot && parts_[1].used && !parts_[1].closed) {
        lane_->abandon(1);  // a second method of an earlier run would only hold the disk
    }
    parts_ = {};
    parts_[0].used = true;
    joinedAt_ = -1;
    QList<int> firstRead = methods;
    if (secondMethod != 0 && !ownSlot) {
        // Second in the read, so that methods the engine does not build are dropped from the
        // end of the list before it is.
        joinedAt_ = 1;
        firstRead.insert(1, secondMethod);
    }
    lane_->start(0, request_, nativePath, firstRead);
    if (ownSlot) {
        parts_[1].used = true;
        lane_->start(1, request_, nativePath, secondMethod);
    }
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
        lane_->abandon(other);
    }
    end();
    emit failed(reason);
}

void CalcRun::finish() {
    QString result = parts_[0].result;
    QString secondResult = parts_[1].result;
    if (joinedAt_ >= 0) {
        QStringList texts = result.split(u' ');
        if (texts.size() <= joinedAt_) {
            fail(0, ReadFailure::ReadError);  // the engine does not build the second method
            return;
        }
        secondResult = texts.takeAt(joinedAt_);
        result = texts.join(u' ');
    }
    end();
    emit finished(result, secondResult);
}

void CalcRun::take(int slot, const RunOutcome& outcome) {
    if (slot < 0 || slot >= kSlots || !(running_ || ending_)) {
        return;
    }
    Part& part = parts_[slot];
    const bool pair = parts_[1].used;
    switch (outcome.kind) {
        case RunOutcome::Begun:
            // Both slots read the same file: the first start tells its size.
            if (totalBytes_ == 0 || !pair) {
                totalBytes_ = outcome.bytes;
                clock_.start();
                emit begun(outcome.bytes);
            }
            return;
        case RunOutcome::Progress: {
            part.bytesDone = outcome.bytes;
            // Of two slots, the one behind tells how far the run is.
            const qint64 done = pair ? std::min(parts_[0].done ? totalBytes_ : parts_[0].bytesDone,
                                                parts_[1].done ? totalBytes_ : parts_[1].bytesDone)
                                     : outcome.bytes;
            emit progressed(done, totalBytes_, clock_.elapsed());
            return;
        }
        case RunOutcome::Done:
            // Also after a cancel: the run did complete before the engine saw it.
            part.closed = true;
            part.done = true;
            part.result = outcome.result;
            break;
        case RunOutcome::Failed:
            part.closed = true;
            // A cancelled start that never began has been stopped all the same; why the file
            // could not be opened no longer matters to the user.
            if (ending_ && !outcome.began) {
                break;
            }
            fail(slot, outcome.failure);
            return;
        case RunOutcome::Cancelled:
            part.closed = true;
            break;
    }
    if (!allClosed()) {
        return;
    }
    const bool allDone = std::all_of(parts_.begin(), parts_.end(),
                                     [](const Part& each) { return !each.used || each.done; });
    if (allDone) {
        finish();
        return;
    }
    end();
    emit cancelled();
}
