#include "listrun.h"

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

// What the look pass reports beside sizes and ListRun::kNoSize (kUnknownSize: the file is
// there but could not be looked at; a run finds out why).
constexpr qint64 kMissingLook = -3;   // no such file
constexpr qint64 kUnusableLook = -4;  // an empty name, or one holding a zero byte
constexpr qint64 kFolderLook = -5;    // a folder
constexpr qint64 kNotAFileLook = -6;  // a device, FIFO or socket: never opened

// The look pass hands over what it found at least this often, and after this many entries.
constexpr qint64 kLookReportMs = 100;
constexpr size_t kLookReportEntries = 1024;

// Never reused within the process: a late outcome of a dropped list's run must not pass for
// one of the current list's.
quint64 nextRequest() {
    static quint64 last = 0;
    return ++last;
}

// No file has such a name; a name too long for the file system is open()'s to refuse.
bool unusablePath(const QByteArray& path) {
    return path.isEmpty() || path.contains('\0');
}

int laneSlots() {
    return ListRun::kSlotsPerWorker * std::max<int>(IO_Concurrency(), 1);
}

// Why a look decides its entry without a run, if it does.
std::optional<ReadFailure> refusalOf(qint64 look) {
    switch (look) {
        case kMissingLook:
        case kUnusableLook:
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

ListRun::ListRun(QObject* parent)
    : QObject(parent),
      lane_(new EngineLane(EngineKeys::take(laneSlots()), this)),
      lookTurn_(new QTimer(this)) {
    slots_.resize(static_cast<size_t>(lane_->slotCount()));
    qRegisterMetaType<EntryState>();
    qRegisterMetaType<ListSummary>();
    connect(lane_, &EngineLane::outcome, this, &ListRun::take);
    // A zero timer lets the event loop paint and take input between two turns of looks.
    lookTurn_->setSingleShot(true);
    lookTurn_->setInterval(0);
    connect(lookTurn_, &QTimer::timeout, this, &ListRun::takeLooks);
}

ListRun::~ListRun() {
    stopLooking();
    // The lane, a child, cancels its runs when it goes and emits nothing more.
}

void ListRun::reset() {
    stopLooking();
    for (int slot = 0; slot < slotCount(); ++slot) {
        if (slots_[slot].entry >= 0) {
            lane_->abandon(slot);
        }
        slots_[slot] = Slot{};
    }
    held_.clear();
    busySlots_ = 0;
    alone_ = false;
    entries_.clear();
    adding_ = false;
    summary_ = Summary{};
    next_ = 0;
    looked_ = 0;
    running_ = false;
    cancelling_ = false;
}

void ListRun::start(QList<Entry> entries) {
    reset();
    entries_ = std::move(entries);
    for (Entry& entry : entries_) {
        entry.state = State::Waiting;
        entry.size = kUnknownSize;
        entry.percent = -1;
        entry.spinning = false;
        entry.result.clear();
    }
    summary_.total = static_cast<int>(entries_.size());
    running_ = true;
    startLooking();
    feedIdleSlots();
    finishIfDone();
    tell();
}

void ListRun::cancel() {
    if (!running_ || cancelling_) {
        return;
    }
    cancelling_ = true;
    adding_ = false;
    stopLooking();
    for (int slot = 0; slot < slotCount(); ++slot) {
        if (slots_[slot].entry >= 0) {
            lane_->cancel(slot);  // its closing outcome decides the entry
        }
    }
    for (int index = next_; index < count(); ++index) {
        if (entries_.at(index).state == State::Waiting) {
            decide(index, State::Cancelled);
        }
    }
    next_ = count();
    finishIfDone();
    tell();
}

void ListRun::setState(int index, State state) {
    State& current = entries_[index].state;
    if (int Summary::*counter = EntryStates::of(current).counter) {
        --(summary_.*counter);
    }
    current = state;
    if (int Summary::*counter = EntryStates::of(state).counter) {
        ++(summary_.*counter);
    }
}

void ListRun::decide(int index, State state) {
    Entry& entry = entries_[index];
    if (state == State::Missing) {
        entry.size = kNoSize;
    }
    if (state == State::Hashed) {
        summary_.hashedBytes += std::max<qint64>(entry.size, 0);
    }
    setState(index, state);
    held_.push_back(Told{Told::Done, index, 0, 0, state});
}

void ListRun::feed(int slot) {
    // Only entries the look pass has seen are hashed: it keeps devices and FIFOs from the engine,
    // which would read a block device whole.
    while (running_ && !cancelling_ && slots_[slot].entry < 0 && next_ < looked_) {
        const int index = next_;
        if (entries_.at(index).state != State::Waiting) {
            ++next_;
            continue;  // decided by the look pass
        }
        if (unusablePath(entries_.at(index).path)) {
            ++next_;
            entries_[index].failure = ReadFailure::NotFound;
            decide(index, State::Unreadable);
            continue;
        }
        if (!mayStartNext()) {
            return;
        }
        ++next_;
        slots_[slot] = Slot{index, 0};
        ++busySlots_;
        alone_ = entries_.at(index).spinning;
        setState(index, State::Running);
        const Entry& entry = entries_.at(index);
        lane_->start(slot, nextRequest(), entry.path, entry.method);
        held_.push_back(Told{Told::Started, index});
    }
}

bool ListRun::mayStartNext() const {
    return !alone_ && !(entries_.at(next_).spinning && busySlots_ > 0);
}

void ListRun::feedIdleSlots() {
    for (int slot = 0; slot < slotCount(); ++slot) {
        feed(slot);
    }
}

void ListRun::finishIfDone() {
    if (!running_ || adding_ || summary_.decided() < summary_.total) {
        return;
    }
    // Every entry is decided, so no slot still holds one.
    running_ = false;
    cancelling_ = false;
    stopLooking();
    held_.push_back(Told{Told::AllDone});
}

void ListRun::tell() {
    // The deque is emptied by reset(), so a receiver that drops the list ends the loop; one that
    // starts another list has told that list's signals already, in a tell() of its own.
    while (!held_.empty()) {
        const Told told = held_.front();
        held_.pop_front();
        switch (told.kind) {
            case Told::Started:
                emit entryStarted(told.index);
                break;
            case Told::Progress:
                emit entryProgress(told.index, told.value, told.total);
                break;
            case Told::Done:
                emit entryDone(told.index, told.state);
                break;
            case Told::Looked:
                emit entriesLooked(told.index, static_cast<int>(told.value));
                break;
            case Told::AllDone:
                emit allDone(summary_);
                break;
        }
    }
}

void ListRun::take(int slot, const RunOutcome& outcome) {
    if (slot < 0 || slot >= slotCount() || slots_[slot].entry < 0) {
        return;
    }
    Slot& current = slots_[slot];
    Entry& entry = entries_[current.entry];
    switch (outcome.kind) {
        case RunOutcome::Begun:
            current.totalBytes = outcome.bytes;
            entry.size = outcome.bytes;
            entry.percent = 0;
            held_.push_back(Told{Told::Progress, current.entry, 0, outcome.bytes});
            break;
        case RunOutcome::Progress:
            entry.percent = static_cast<qint8>(
                current.totalBytes > 0
                    ? std::clamp<qint64>(outcome.bytes * 100 / current.totalBytes, 0, 100)
                    : 0);
            held_.push_back(Told{Told::Progress, current.entry, outcome.bytes, current.totalBytes});
            break;
        case RunOutcome::Done: {
            entry.percent = 100;
            if (entry.expected.isEmpty()) {
                // Only hashed: the result is kept, also when the list was cancelled after the
                // engine had finished the file.
                entry.result = outcome.result.toLatin1();
                closeSlot(slot, State::Hashed);
                break;
            }
            const bool match =
                !outcome.result.isEmpty() &&
                QLatin1String(entry.expected).compare(outcome.result, Qt::CaseInsensitive) == 0;
            closeSlot(slot, match ? State::Ok : State::Mismatch);
            break;
        }
        case RunOutcome::Failed:
            // What was read of a file changed meanwhile stands for no one version: no verdict.
            entry.failure = outcome.failure;
            closeSlot(slot, outcome.failure == ReadFailure::NotFound ? State::Missing
                                                                     : State::Unreadable);
            break;
        case RunOutcome::Cancelled:
            closeSlot(slot, State::Cancelled);
            break;
    }
    tell();
}

void ListRun::closeSlot(int slot, State state) {
    const int index = slots_[slot].entry;
    slots_[slot] = Slot{};
    --busySlots_;
    alone_ = alone_ && busySlots_ > 0;
    // A run that the engine ended before it heard of a cancel keeps what it came to: the file
    // was read whole, and only entries not done are cancelled.
    decide(index, state);
    // The entry is told decided before the next one starts. What follows works from the state
    // as a receiver leaves it: a list reset or started anew meanwhile is fed as it now stands.
    tell();
    // After a run of a file on a rotating disk every slot may take an entry again.
    feedIdleSlots();
    finishIfDone();
}

qint64 ListRun::lookAt(const QByteArray& path) {
    bool spinning = false;
    return lookAt(path, nullptr, spinning);
}

qint64 ListRun::lookAt(const QByteArray& path, checksums::SpinningDisks& disks, bool& spinning) {
    return lookAt(path, &disks, spinning);
}

qint64 ListRun::lookAt(const QByteArray& path, checksums::SpinningDisks* disks, bool& spinning) {
    spinning = false;
    if (unusablePath(path)) {
        return kUnusableLook;
    }
    struct stat info {};
    if (::stat(path.constData(), &info) == 0) {
        if (S_ISREG(info.st_mode)) {
            spinning = disks != nullptr && disks->MustReadAlone(path.constData(), info);
            return static_cast<qint64>(info.st_size);
        }
        return S_ISDIR(info.st_mode) ? kFolderLook : kNotAFileLook;
    }
    // Any other reason, a name too long included, is the run's to find and tell.
    return ReadFailures::fromErrno(errno) == ReadFailure::NotFound ? kMissingLook : kUnknownSize;
}

void ListRun::startLooking() {
    if (entries_.isEmpty()) {
        return;
    }
    // The pass holds its own list of the paths, which nobody writes; a cancelled pass stops at
    // its next report.
    QList<QByteArray> paths;
    paths.reserve(entries_.size());
    for (const Entry& entry : std::as_const(entries_)) {
        paths << entry.path;
    }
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
        [](QPromise<Looks>& promise, const QList<QByteArray>& paths) {
            const int count = static_cast<int>(paths.size());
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
                    looks.values.push_back(lookAt(paths.at(index++), disks, spinning));
                    looks.spinning.push_back(spinning);
                } while (index < count && looks.values.size() < kLookReportEntries &&
                         clock.elapsed() < kLookReportMs);
                promise.addResult(std::move(looks));
            }
        },
        std::move(paths)));
}

void ListRun::stopLooking() {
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

void ListRun::takeLook(int index, qint64 look) {
    Entry& entry = entries_[index];
    if (entry.size == kUnknownSize && look != kUnknownSize) {
        entry.size = look >= 0 ? look : kNoSize;
    }
    if (entry.state != State::Waiting || cancelling_) {
        return;  // a run has it, or has decided it
    }
    // What is no regular file never reaches the engine; a path that could not be looked at goes
    // to a run, which finds out why.
    if (const std::optional<ReadFailure> refusal = refusalOf(look)) {
        entry.failure = *refusal;
        decide(index, look == kMissingLook ? State::Missing : State::Unreadable);
    }
}

void ListRun::takeLooks() {
    int budget = kLooksPerTurn;
    while (budget > 0 && !looks_.empty()) {
        const Looks& looks = looks_.front();
        const int first = looks.first + static_cast<int>(looksTaken_);
        const int taken = static_cast<int>(
            std::min(looks.values.size() - looksTaken_, static_cast<size_t>(budget)));
        for (int offset = 0; offset < taken; ++offset) {
            const size_t at = looksTaken_ + static_cast<size_t>(offset);
            entries_[first + offset].spinning = looks.spinning[at];
            takeLook(first + offset, looks.values[at]);
        }
        looked_ = std::max(looked_, first + taken);
        looksTaken_ += static_cast<size_t>(taken);
        budget -= taken;
        if (looksTaken_ == looks.values.size()) {
            looks_.pop_front();
            looksTaken_ = 0;
        }
        held_.push_back(Told{Told::Looked, first, first + taken - 1});
    }
    tell();  // as in closeSlot(), what follows works from the state a receiver leaves
    feedIdleSlots();
    finishIfDone();
    if (!looks_.empty()) {
        lookTurn_->start();
    }
    tell();
}

void ListRun::startOpen() {
    reset();
    running_ = true;
    adding_ = true;
}

void ListRun::append(QList<Entry> entries) {
    if (!running_ || !adding_ || entries.isEmpty()) {
        return;
    }
    const int first = count();
    summary_.total = static_cast<int>(first + entries.size());
    entries_.append(std::move(entries));
    for (int index = first; index < count(); ++index) {
        Entry& entry = entries_[index];
        entry.state = State::Waiting;
        entry.size = kUnknownSize;
        entry.percent = -1;
        entry.result.clear();
        if (entry.skip == Skip::None) {
            takeLook(index, entry.look);
            continue;
        }
        // Skipped and unreadable entries are decided without entryDone: they come decided.
        entry.size = kNoSize;
        setState(index, entry.skip == Skip::Unreadable ? State::Unreadable : State::Skipped);
    }
    looked_ = count();
    feedIdleSlots();
    tell();
}

void ListRun::finishAdding() {
    if (!adding_) {
        return;
    }
    adding_ = false;
    finishIfDone();
    tell();
}
