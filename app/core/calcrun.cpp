#include "calcrun.h"

#include <QFile>

#include "enginekeys.h"
#include "enginelane.h"

namespace {

constexpr int kSlot = 0;

}  // namespace

CalcRun::CalcRun(QObject* parent)
    : QObject(parent), lane_(new EngineLane(EngineKeys::take(1), this)) {
    connect(lane_, &EngineLane::refused, this, &CalcRun::takeRefusal);
    connect(lane_, &EngineLane::notice, this, &CalcRun::takeNotice);
}

// The lane is a child: destroying it cancels what still goes and stops its signals.
CalcRun::~CalcRun() = default;

CalcRun::Start CalcRun::start(const QString& path, int method) {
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
    lane_->start(kSlot, request_, nativePath, method);
    return Start::Started;
}

void CalcRun::cancel() {
    if (!running_) {
        return;
    }
    running_ = false;
    ending_ = true;
    lane_->cancel(kSlot);
}

void CalcRun::end() {
    running_ = false;
    ending_ = false;
}

void CalcRun::takeRefusal(int slot, quint64 request, ReadFailure reason) {
    if (slot != kSlot || request != request_ || !(running_ || ending_)) {
        return;
    }
    const bool wasCancelled = ending_;
    end();
    // A cancelled start that never began has been stopped all the same; why the file could
    // not be opened no longer matters to the user.
    if (wasCancelled) {
        emit cancelled();
    } else {
        emit failed(reason);
    }
}

void CalcRun::takeNotice(int slot, quint64 request, int kind, qint64 value, const QString& result) {
    if (slot != kSlot || request != request_ || !(running_ || ending_)) {
        return;
    }
    // Progress of a cancelled run that the engine sent before it stopped would overwrite
    // "cancelled"; only its end is taken.
    if (ending_ && !EngineLane::isClosing(kind)) {
        return;
    }
    switch (kind) {
        case EngineLane::Start:
            totalBytes_ = value;
            clock_.start();
            emit begun(value);
            break;
        case EngineLane::Update:
            emit progressed(value, totalBytes_, clock_.elapsed());
            break;
        case EngineLane::Done:
            // Also after a cancel: the run did complete before the engine saw it.
            end();
            emit finished(result);
            break;
        case EngineLane::Failed:
        case EngineLane::Changed:  // bytes of no single version of the file are no result
        case EngineLane::Removed:
            end();
            emit failed(EngineLane::failureOf(kind));
            break;
        case EngineLane::Cancelled:
            end();
            emit cancelled();
            break;
        default:  // a notice this program does not know
            break;
    }
}
