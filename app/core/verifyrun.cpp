#include "verifyrun.h"

#include <sys/stat.h>
#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cerrno>
#include <optional>

#include "enginekeys.h"
#include "enginelane.h"
#include "spinning_disks.h"
#include "sumworks.h"

namespace {

// What the look pass reports beside sizes and VerifyRun::kNoSize (kUnknownSize: the file is
// there but could not be looked at; a run finds out why).
constexpr qint64 kMissingLook = -3;   // no such file
constexpr qint64 kTooLongLook = -4;   // a name the engine cannot take
constexpr qint64 kFolderLook = -5;    // a folder
constexpr qint64 kNotAFileLook = -6;  // a device, FIFO or socket: never opened

// The look pass hands over what it found at least this often, and after this many entries.
constexpr qint64 kLookReportMs = 100;
constexpr size_t kLookReportEntries = 1024;

// Never reused within the process: a late notice of a dropped list's run must not pass for one
// of the current list's.
quint64 nextRequest() {
    static quint64 last = 0;
    return ++last;
}

// The engine takes at most 1,023 bytes of path; a longer one is refused, never cut.
bool unusablePath(const QByteArray& path) {
    return path.size() > VerifyRun::kMaxPathBytes || path.isEmpty() || path.contains('\0');
}

int laneSlots() {
    return VerifyRun::kSlotsPerWorker * std::max<int>(IO_Concurrency(), 1);
}

// Why a look decides its entry without a run, if it does.
std::optional<ReadFailure> refusalOf(qint64 look) {
    switch (look) {
        case kMissingLook:
        case kTooLongLook:
            return ReadFailure::NotFound;
        case kFolderLook:
            return ReadFailure::Folder;
        case kNotAFileLook:
            return ReadFailure::NotAFile;
        default:
            return std::nullopt;
    }
}

}  // namespace

VerifyRun::VerifyRun(QObject* parent)
    : QObject(parent),
      lane_(new EngineLane(EngineKeys::take(laneSlots()), this)),
      lookTurn_(new QTimer(this)) {
    slots_.resize(static_cast<size_t>(lane_->slotCount()));
    qRegisterMetaType<VerifyRun::State>();
    qRegisterMetaType<VerifyRun::Summary>();
    connect(lane_, &EngineLane::notice, this, &VerifyRun::handleNotice);
    connect(lane_, &EngineLane::refused, this, &VerifyRun::handleRefused);
    // A zero timer lets the event loop paint and take input between two turns of looks.
    lookTurn_->setSingleShot(true);
    lookTurn_->setInterval(0);
    connect(lookTurn_, &QTimer::timeout, this, &VerifyRun::takeLooks);
}

VerifyRun::~VerifyRun() {
    stopLooking();
    // The lane, a child, cancels its runs when it goes and emits nothing more.
}

void VerifyRun::reset() {
    ++list_;
    stopLooking();
    for (int slot = 0; slot < slotCount(); ++slot) {
        if (slots_[slot].entry >= 0) {
            lane_->cancel(slot);
        }
        slots_[slot] = Slot{};
    }
    busySlots_ = 0;
    alone_ = false;
    entries_.clear();
    spinning_.clear();
    states_.clear();
    failures_.clear();
    sizes_.clear();
    percents_.clear();
    results_.clear();
    adding_ = false;
    summary_ = Summary{};
    next_ = 0;
    looked_ = 0;
    running_ = false;
    cancelling_ = false;
}

void VerifyRun::start(QList<Entry> entries) {
    reset();
    entries_ = std::move(entries);
    const size_t count = static_cast<size_t>(entries_.size());
    states_.assign(count, State::Waiting);
    failures_.assign(count, ReadFailure::ReadError);
    sizes_.assign(count, kUnknownSize);
    percents_.assign(count, -1);
    results_.assign(count, QByteArray());
    spinning_.assign(count, false);
    summary_.total = static_cast<int>(count);
    running_ = true;
    startLooking();
    const quint64 list = list_;
    feedIdleSlots();
    if (list == list_) {
        finishIfDone();
    }
}

void VerifyRun::cancel() {
    if (!running_ || cancelling_) {
        return;
    }
    cancelling_ = true;
    adding_ = false;
    stopLooking();
    const quint64 list = list_;
    for (int slot = 0; slot < slotCount(); ++slot) {
        if (slots_[slot].entry >= 0) {
            lane_->cancel(slot);  // its closing notice decides the entry
        }
    }
    for (int index = next_; index < count(); ++index) {
        if (states_[static_cast<size_t>(index)] == State::Waiting &&
            !decide(index, State::Cancelled)) {
            return;
        }
    }
    if (list == list_) {
        next_ = count();
        finishIfDone();
    }
}

void VerifyRun::setState(int index, State state) {
    const auto counter = [this](State of) -> int* {
        switch (of) {
            case State::Ok:
                return &summary_.ok;
            case State::Mismatch:
                return &summary_.mismatch;
            case State::Missing:
                return &summary_.missing;
            case State::Unreadable:
                return &summary_.unreadable;
            case State::Cancelled:
                return &summary_.cancelled;
            case State::Hashed:
                return &summary_.hashed;
            case State::Skipped:
                return &summary_.skipped;
            case State::Waiting:
            case State::Running:
                break;
        }
        return nullptr;
    };
    State& current = states_[static_cast<size_t>(index)];
    if (int* count = counter(current)) {
        --*count;
    }
    current = state;
    if (int* count = counter(state)) {
        ++*count;
    }
}

bool VerifyRun::decide(int index, State state, ReadFailure failure) {
    const quint64 list = list_;
    if (state == State::Unreadable || state == State::Missing) {
        failures_[static_cast<size_t>(index)] = failure;
    }
    if (state == State::Missing) {
        sizes_[static_cast<size_t>(index)] = kNoSize;
    }
    if (state == State::Hashed) {
        summary_.hashedBytes += std::max<qint64>(sizes_[static_cast<size_t>(index)], 0);
    }
    setState(index, state);
    emit entryDone(index, state);
    return list == list_;
}

void VerifyRun::feed(int slot) {
    const quint64 list = list_;
    // Only entries the look pass has seen are hashed: it keeps devices and FIFOs from the engine,
    // which would read a block device whole.
    while (running_ && !cancelling_ && slots_[slot].entry < 0 && next_ < looked_) {
        const int index = next_;
        if (states_[static_cast<size_t>(index)] != State::Waiting) {
            ++next_;
            continue;  // decided by the look pass
        }
        const Entry& entry = entries_.at(index);
        if (unusablePath(entry.path)) {
            ++next_;
            if (!decide(index, State::Unreadable, ReadFailure::NotFound)) {
                return;
            }
            continue;
        }
        if (!mayStartNext()) {
            return;
        }
        ++next_;
        const quint64 request = nextRequest();
        slots_[slot] = Slot{index, request, 0};
        ++busySlots_;
        alone_ = spinning_[static_cast<size_t>(index)];
        setState(index, State::Running);
        lane_->start(slot, request, entry.path, entry.method);
        emit entryStarted(index);
        if (list != list_) {
            return;
        }
    }
}

bool VerifyRun::mayStartNext() const {
    return !alone_ && !(spinning_[static_cast<size_t>(next_)] && busySlots_ > 0);
}

void VerifyRun::feedIdleSlots() {
    const quint64 list = list_;
    for (int slot = 0; slot < slotCount() && list == list_; ++slot) {
        feed(slot);
    }
}

void VerifyRun::finishIfDone() {
    if (!running_ || adding_ || summary_.decided() < summary_.total) {
        return;
    }
    // Every entry is decided, so no slot still holds one.
    running_ = false;
    cancelling_ = false;
    stopLooking();
    emit allDone(summary_);
}

void VerifyRun::handleNotice(int slot, quint64 request, int kind, qint64 value,
                             const QString& result) {
    if (slot < 0 || slot >= slotCount() || slots_[slot].entry < 0 ||
        slots_[slot].request != request) {
        return;  // a run of a list dropped meanwhile, or of another object
    }
    Slot& current = slots_[slot];
    const auto index = static_cast<size_t>(current.entry);
    switch (kind) {
        case EngineLane::Start:
            current.totalBytes = value;
            sizes_[index] = value;
            percents_[index] = 0;
            emit entryProgress(current.entry, 0, value);
            return;
        case EngineLane::Update:
            percents_[index] = static_cast<qint8>(
                current.totalBytes > 0
                    ? std::clamp<qint64>(value * 100 / current.totalBytes, 0, 100)
                    : 0);
            emit entryProgress(current.entry, value, current.totalBytes);
            return;
        case EngineLane::Done: {
            const QByteArray& expected = entries_.at(current.entry).expected;
            if (expected.isEmpty()) {
                // Only hashed: the result is kept, also when the list was cancelled after the
                // engine had finished the file.
                results_[index] = result.toLatin1();
                percents_[index] = 100;
                closeSlot(slot, State::Hashed);
                return;
            }
            const bool match = !result.isEmpty() &&
                               QLatin1String(expected).compare(result, Qt::CaseInsensitive) == 0;
            percents_[index] = 100;
            closeSlot(slot, match ? State::Ok : State::Mismatch);
            return;
        }
        case EngineLane::Failed:
        case EngineLane::Changed:  // what was read stands for no one version: no verdict, no value
        case EngineLane::Removed:
            failures_[index] = EngineLane::failureOf(kind);
            closeSlot(slot, State::Unreadable);
            return;
        case EngineLane::Cancelled:
            closeSlot(slot, State::Cancelled);
            return;
        default:  // a notice this program does not know
            return;
    }
}

void VerifyRun::handleRefused(int slot, quint64 request, ReadFailure reason) {
    if (slot < 0 || slot >= slotCount() || slots_[slot].entry < 0 ||
        slots_[slot].request != request) {
        return;
    }
    const auto index = static_cast<size_t>(slots_[slot].entry);
    failures_[index] = reason;
    if (reason == ReadFailure::NotFound) {
        sizes_[index] = kNoSize;
    }
    closeSlot(slot, reason == ReadFailure::NotFound ? State::Missing : State::Unreadable);
}

bool VerifyRun::closeSlot(int slot, State state) {
    const int index = slots_[slot].entry;
    slots_[slot] = Slot{};
    --busySlots_;
    alone_ = alone_ && busySlots_ > 0;
    // A run that the engine ended before it heard of a cancel keeps what it came to: the file
    // was read whole, and only entries not done are cancelled.
    if (!decide(index, state, failures_[static_cast<size_t>(index)])) {
        return false;
    }
    const quint64 list = list_;
    // After a run of a file on a rotating disk every slot may take an entry again.
    feedIdleSlots();
    if (list != list_) {
        return false;
    }
    finishIfDone();
    return list == list_;
}

qint64 VerifyRun::lookAt(const QByteArray& path) {
    bool spinning = false;
    return lookAt(path, nullptr, spinning);
}

qint64 VerifyRun::lookAt(const QByteArray& path, checksums::SpinningDisks& disks, bool& spinning) {
    return lookAt(path, &disks, spinning);
}

qint64 VerifyRun::lookAt(const QByteArray& path, checksums::SpinningDisks* disks, bool& spinning) {
    spinning = false;
    if (unusablePath(path)) {
        return kTooLongLook;
    }
    struct stat info {};
    if (::stat(path.constData(), &info) == 0) {
        if (S_ISREG(info.st_mode)) {
            spinning = disks != nullptr && disks->MustReadAlone(path.constData(), info);
            return static_cast<qint64>(info.st_size);
        }
        return S_ISDIR(info.st_mode) ? kFolderLook : kNotAFileLook;
    }
    return ReadFailures::fromErrno(errno) == ReadFailure::NotFound ? kMissingLook : kUnknownSize;
}

void VerifyRun::startLooking() {
    if (entries_.isEmpty()) {
        return;
    }
    // The pass holds its own reference to the list, which nobody writes while it is shared, so
    // nothing it reads goes away under it; a cancelled pass stops at its next report.
    looker_ = new QFutureWatcher<Looks>(this);
    const QFutureWatcher<Looks>* looker = looker_;
    connect(looker_, &QFutureWatcherBase::resultsReadyAt, this, [this, looker](int begin, int end) {
        if (looker != looker_) {
            return;
        }
        for (int result = begin; result < end; ++result) {
            looks_.push_back(looker_->resultAt(result));
        }
        if (!lookTurn_->isActive()) {
            lookTurn_->start();
        }
    });
    looker_->setFuture(QtConcurrent::run(
        [](QPromise<Looks>& promise, const QList<Entry>& entries) {
            const int count = static_cast<int>(entries.size());
            checksums::SpinningDisks disks;
            int index = 0;
            while (index < count && !promise.isCanceled()) {
                // Handed over in batches, and often also when the disk is slow.
                QElapsedTimer clock;
                clock.start();
                Looks looks;
                looks.first = index;
                looks.values.reserve(kLookReportEntries);
                looks.spinning.reserve(kLookReportEntries);
                do {
                    bool spinning = false;
                    looks.values.push_back(lookAt(entries.at(index++).path, disks, spinning));
                    looks.spinning.push_back(spinning);
                } while (index < count && looks.values.size() < kLookReportEntries &&
                         clock.elapsed() < kLookReportMs);
                promise.addResult(std::move(looks));
            }
        },
        entries_));
}

void VerifyRun::stopLooking() {
    ++looking_;
    if (looker_ != nullptr) {
        looker_->disconnect(this);
        looker_->future().cancel();
        delete looker_;
        looker_ = nullptr;
    }
    looks_.clear();
    looksTaken_ = 0;
    lookTurn_->stop();
}

bool VerifyRun::takeLook(int index, qint64 look) {
    const auto at = static_cast<size_t>(index);
    if (sizes_[at] == kUnknownSize && look != kUnknownSize) {
        sizes_[at] = look >= 0 ? look : kNoSize;
    }
    if (states_[at] != State::Waiting || cancelling_) {
        return true;  // a run has it, or has decided it
    }
    // What is no regular file never reaches the engine; a path that could not be looked at goes
    // to a run, which finds out why.
    if (const std::optional<ReadFailure> refusal = refusalOf(look)) {
        return decide(index, look == kMissingLook ? State::Missing : State::Unreadable, *refusal);
    }
    return true;
}

void VerifyRun::takeLooks() {
    // A receiver of entryDone may drop or cancel the list, which drops the looks too.
    const quint64 list = list_;
    const quint64 looking = looking_;
    const auto dropped = [&] { return list != list_ || looking != looking_; };
    int budget = kLooksPerTurn;
    while (budget > 0 && !looks_.empty()) {
        const Looks& looks = looks_.front();
        const int first = looks.first + static_cast<int>(looksTaken_);
        const int taken = static_cast<int>(
            std::min(looks.values.size() - looksTaken_, static_cast<size_t>(budget)));
        for (int offset = 0; offset < taken; ++offset) {
            const size_t at = looksTaken_ + static_cast<size_t>(offset);
            spinning_[static_cast<size_t>(first + offset)] = looks.spinning[at];
            takeLook(first + offset, looks.values[at]);
            if (dropped()) {
                return;
            }
        }
        looked_ = std::max(looked_, first + taken);
        looksTaken_ += static_cast<size_t>(taken);
        budget -= taken;
        if (looksTaken_ == looks.values.size()) {
            looks_.pop_front();
            looksTaken_ = 0;
        }
        emit entriesLooked(first, first + taken - 1);
        if (dropped()) {
            return;
        }
    }
    feedIdleSlots();
    if (dropped()) {
        return;
    }
    finishIfDone();
    if (list == list_ && !looks_.empty()) {
        lookTurn_->start();
    }
}

void VerifyRun::startOpen() {
    reset();
    running_ = true;
    adding_ = true;
}

void VerifyRun::append(QList<Entry> entries) {
    if (!running_ || !adding_ || entries.isEmpty()) {
        return;
    }
    const int first = count();
    const size_t total = static_cast<size_t>(first + entries.size());
    states_.resize(total, State::Waiting);
    failures_.resize(total, ReadFailure::ReadError);
    sizes_.resize(total, kUnknownSize);
    percents_.resize(total, -1);
    results_.resize(total);
    spinning_.resize(total, false);
    summary_.total = static_cast<int>(total);
    entries_.append(std::move(entries));
    const quint64 list = list_;
    for (int index = first; index < count(); ++index) {
        const Entry& entry = entries_.at(index);
        const auto at = static_cast<size_t>(index);
        spinning_[at] = entry.spinning;
        if (entry.skip == Skip::None) {
            if (!takeLook(index, entry.look)) {
                return;
            }
            continue;
        }
        sizes_[at] = kNoSize;
        if (entry.skip == Skip::Unreadable) {
            failures_[at] = entry.failure;
            setState(index, State::Unreadable);
        } else {
            setState(index, State::Skipped);
        }
    }
    looked_ = count();
    if (list != list_) {
        return;
    }
    feedIdleSlots();
}

void VerifyRun::finishAdding() {
    if (!adding_) {
        return;
    }
    adding_ = false;
    finishIfDone();
}
