#include "verifyrun.h"

#include <QTimer>
#include <cstring>

#include "noticerelay.h"
#include "sumworks.h"

namespace {

// Engine threads may still write results after the VerifyRun that started them is gone, also
// while the program shuts down.
char resultBuffers[VerifyRun::kSlots][VerifyRun::kResultSize];

// Never reused within the process, so that a late notice of an earlier run is never taken for
// the current one's.
int32_t lastSerial = 0;

// How soon a slot whose job is still ending a cancelled run is tried again.
constexpr int kRetryMs = 50;

int32_t jobKey(int slot) {
    return VerifyRun::kFirstJobKey + slot;
}

}  // namespace

VerifyRun::VerifyRun(QObject* parent) : QObject(parent), retry_(new QTimer(this)) {
    qRegisterMetaType<VerifyRun::State>();
    qRegisterMetaType<VerifyRun::Summary>();
    retry_->setSingleShot(true);
    retry_->setInterval(kRetryMs);
    connect(retry_, &QTimer::timeout, this, [this] {
        for (int slot = 0; slot < kSlots; ++slot) {
            feed(slot);
        }
        finishIfDone();
    });
    NoticeRelayFor<VerifyRun>::attach(this);
}

VerifyRun::~VerifyRun() {
    NoticeRelayFor<VerifyRun>::detach(this);
    stopSlots();
}

void VerifyRun::stopSlots() {
    // Only the cancel flag is set: the result buffers outlive the runs, and the runs' later
    // notices no longer match a slot, so there is nothing to wait for.
    for (int slot = 0; slot < kSlots; ++slot) {
        if (slots_[slot].entry >= 0) {
            IO_Cansel(jobKey(slot), 0);
        }
        slots_[slot] = Slot{};
    }
}

void VerifyRun::reset() {
    retry_->stop();
    stopSlots();
    entries_.clear();
    states_.clear();
    failures_.clear();
    next_ = 0;
    running_ = false;
}

void VerifyRun::start(QList<Entry> entries) {
    reset();
    entries_ = std::move(entries);
    states_ = QList<State>(entries_.size(), State::Waiting);
    failures_ = QList<ReadFailure>(entries_.size(), ReadFailure::ReadError);
    next_ = 0;
    running_ = true;
    for (int slot = 0; slot < kSlots; ++slot) {
        feed(slot);
    }
    finishIfDone();
}

void VerifyRun::cancel() {
    if (!running_) {
        return;
    }
    running_ = false;
    retry_->stop();
    stopSlots();
    next_ = static_cast<int>(entries_.size());
    for (int index = 0; index < states_.size(); ++index) {
        if (states_[index] == State::Waiting || states_[index] == State::Running) {
            states_[index] = State::Cancelled;
            emit entryDone(index, State::Cancelled);
        }
    }
    emit allDone(summary());
}

VerifyRun::Summary VerifyRun::summary() const {
    Summary summary;
    summary.total = static_cast<int>(states_.size());
    for (State state : states_) {
        switch (state) {
            case State::Ok:
                ++summary.ok;
                break;
            case State::Mismatch:
                ++summary.mismatch;
                break;
            case State::Missing:
                ++summary.missing;
                break;
            case State::Unreadable:
                ++summary.unreadable;
                break;
            case State::Cancelled:
                ++summary.cancelled;
                break;
            case State::Waiting:
            case State::Running:
                break;
        }
    }
    return summary;
}

void VerifyRun::feed(int slot) {
    const int32_t key = jobKey(slot);
    while (running_ && slots_[slot].entry < 0 && next_ < entries_.size()) {
        const int index = next_;
        const Entry& entry = entries_.at(index);
        // The engine takes at most 1,023 bytes of path; a longer one is refused, never cut.
        if (entry.path.size() > kMaxPathBytes || entry.path.isEmpty() ||
            entry.path.contains('\0')) {
            ++next_;
            failures_[index] = ReadFailure::NotFound;
            states_[index] = State::Unreadable;
            emit entryDone(index, State::Unreadable);
            continue;
        }
        // The job may still be ending a run cancelled with an earlier list.
        if (IO_Initialize(key) == 0) {
            retry_->start();
            return;
        }
        ++next_;
        if (IO_Input_Set(key, entry.path.constData(), 1, 0) == 0) {
            failures_[index] = ReadFailures::diagnose(entry.path);
            const State state =
                failures_[index] == ReadFailure::NotFound ? State::Missing : State::Unreadable;
            states_[index] = state;
            emit entryDone(index, state);
            continue;
        }
        resultBuffers[slot][0] = '\0';  // no earlier result can pass for this run's
        const int32_t serial = ++lastSerial;
        if (IO_Output_Set(key, resultBuffers[slot], 0, 0) == 0 ||
            IO_CallBack(key, &VerifyRun::callback, serial, slot) == 0 ||
            HashCalc(key, entry.method, 1, 0) == 0) {
            states_[index] = State::Unreadable;
            emit entryDone(index, State::Unreadable);
            continue;
        }
        slots_[slot] = Slot{index, serial, 0};
        states_[index] = State::Running;
        emit entryStarted(index);
    }
}

void VerifyRun::finishEntry(int slot, State state) {
    const int index = slots_[slot].entry;
    slots_[slot] = Slot{};
    states_[index] = state;
    emit entryDone(index, state);
}

void VerifyRun::finishIfDone() {
    if (!running_ || next_ < entries_.size()) {
        return;
    }
    for (const Slot& slot : slots_) {
        if (slot.entry >= 0) {
            return;
        }
    }
    running_ = false;
    emit allDone(summary());
}

int32_t VerifyRun::callback(int32_t kind, int64_t value, int32_t, int32_t user1, int32_t user2) {
    NoticeRelayFor<VerifyRun>::post(kind, value, user1, user2);
    return 0;
}

std::unique_lock<std::mutex> VerifyRun::holdNotices() {
    return NoticeRelayFor<VerifyRun>::hold();
}

void VerifyRun::handleNotice(int32_t kind, int64_t value, int32_t serial, int slot) {
    if (slot < 0 || slot >= kSlots || serial == 0 || slots_[slot].serial != serial) {
        return;
    }
    Slot& current = slots_[slot];
    const int index = current.entry;
    switch (kind) {
        case SW_PROGRESS_START:
            current.totalBytes = value;
            emit entryProgress(index, 0, value);
            return;
        case SW_PROGRESS_UPDATE:
            emit entryProgress(index, value, current.totalBytes);
            return;
        case SW_PROGRESS_DONE: {
            // The engine hashed what it read: a file that changed meanwhile gives another
            // value, never the expected one by accident of timing.
            const QString result = QString::fromLatin1(
                resultBuffers[slot],
                static_cast<qsizetype>(strnlen(resultBuffers[slot], kResultSize)));
            const bool match = !result.isEmpty() && result.compare(entries_.at(index).expected,
                                                                   Qt::CaseInsensitive) == 0;
            finishEntry(slot, match ? State::Ok : State::Mismatch);
            break;
        }
        case SW_PROGRESS_FAILED:
            failures_[index] = ReadFailure::ReadError;
            finishEntry(slot, State::Unreadable);
            break;
        case SW_PROGRESS_CANCELLED:
            finishEntry(slot, State::Cancelled);
            break;
        default:  // a notice this program does not know
            return;
    }
    feed(slot);
    finishIfDone();
}
