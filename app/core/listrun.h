// Runs a list of files through the engine: checks each against its expected value (the verify
// window's checksum file) or hashes it and keeps the value (the hash list window's files), on
// an engine lane of its own with job keys no other run has had. The lane has kSlotsPerWorker
// slots for each file the engine hashes at once (IO_Concurrency), so that runs are always
// waiting for a worker that ends one: each slot hashes one entry and takes the next as soon as
// its run's closing outcome arrives. Long files (1 MiB and more) on a rotating disk that are
// not all in the page cache are hashed one at a time, in their order: reading several there
// sends the heads to and fro and costs far more than it gains. Every call to the engine,
// opening the files included, is made on the lane's thread, so nothing here waits for a disk.
//
// Before the runs, a pass on a pool thread looks at every entry's file once: it finds the sizes
// and decides the entries whose file does not exist or is no regular file (a folder, device,
// FIFO or socket is never opened), so that a list of many missing files is decided without a
// run for each. An entry is hashed only once the pass has looked at it. Its findings are taken in
// on this object's thread a few thousand entries per turn of the event loop.
//
// Every run carries a request number of its own, never reused in the process, and the lane
// passes on only the outcomes of each slot's latest request. Signals go out only once the run
// has taken in all that happened, so a receiver may reset, cancel or restart the list from any
// of them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <vector>

#include "entrystate.h"
#include "readfailure.h"

class EngineLane;
struct RunOutcome;
namespace checksums {
class SpinningDisks;
}
class QTimer;
template <typename T>
class QFutureWatcher;

class ListRun : public QObject {
    Q_OBJECT
public:
    // Slots for each file the engine hashes at once: enough that a worker which hashes several
    // files of one method together (four, or a vector's lanes) finds them waiting.
    static constexpr int kSlotsPerWorker = 8;
    // Entries whose look is taken in per turn of the event loop.
    static constexpr int kLooksPerTurn = 2048;

    // size() before the file has been looked at, and for what is not a regular file.
    static constexpr qint64 kUnknownSize = -1;
    static constexpr qint64 kNoSize = -2;

    using State = EntryState;

    // Why an entry is listed without being read. Unreadable stands for a folder that could not
    // be read: the entry is decided Unreadable with its Entry::failure.
    enum class Skip : quint8 {
        None,
        Link,
        Fifo,
        Socket,
        CharacterDevice,
        BlockDevice,
        Loop,
        Unreadable
    };

    // One entry of the list: what is asked of it, then what became of it.
    struct Entry {
        QByteArray path;      // to open, in the file system's encoding
        int method = 0;       // the engine's method number
        QByteArray expected;  // hexadecimal digits, in either letter case; empty: only hash
        Skip skip = Skip::None;
        // Why the entry could not be read: given with Skip::Unreadable, else found by the run.
        ReadFailure failure = ReadFailure::ReadError;
        // For append(): what lookAt() found for the path, on the caller's worker thread.
        qint64 look = kUnknownSize;
        bool spinning = false;  // the file lies on a rotating disk (lookAt)

        State state = State::Waiting;
        qint64 size = kUnknownSize;  // in bytes, kUnknownSize or kNoSize
        qint8 percent = -1;          // how much is hashed, 0 to 100; -1 before its run began
        QByteArray result{};         // of a Hashed entry, lower-case hexadecimal
    };

    using Summary = ListSummary;

    explicit ListRun(QObject* parent = nullptr);
    // Runs still going are cancelled; no signal is emitted afterwards.
    ~ListRun() override;

    // Checks `entries` in their order, dropping a list that is still going.
    void start(QList<Entry> entries);
    // Drops the list, also one still going, without a signal: its owner has moved on.
    void reset();
    // Stops the list and returns at once: entries waiting become Cancelled now, those being
    // hashed what their run ends in, Cancelled or, when the engine finished the file first, its
    // result. Entries decided stay as they are. allDone follows when nothing of the list goes.
    void cancel();

    // True from start() until allDone.
    bool isRunning() const { return running_; }
    int count() const { return static_cast<int>(entries_.size()); }
    const Entry& entry(int index) const { return entries_.at(index); }
    State state(int index) const { return entry(index).state; }
    // Why an Unreadable entry could not be read.
    ReadFailure failure(int index) const { return entry(index).failure; }
    // The file's size in bytes, kUnknownSize or kNoSize.
    qint64 size(int index) const { return entry(index).size; }
    // How much of the entry is hashed, 0 to 100; -1 before its run began.
    int percent(int index) const { return entry(index).percent; }
    Summary summary() const { return summary_; }

    // A list that grows while it goes: starts empty and takes entries through append() until
    // finishAdding(); allDone comes only after that. Entries appended are not looked at by the
    // look pass: they bring their look with them (Entry::look).
    void startOpen();
    // Adds entries to the list begun with startOpen(); those with a skip are decided at once,
    // without entryDone, and those whose look finds no regular file are decided as the look
    // pass decides them; the others are hashed. Ignored once the list is cancelled or finished.
    void append(QList<Entry> entries);
    // The size of the file at `path`, or a code for what stands in its place (missing, a folder,
    // not a regular file). It may wait for a disk: call it on a worker thread.
    static qint64 lookAt(const QByteArray& path);
    // The same, and whether the file lies on a rotating disk as `disks` tells.
    static qint64 lookAt(const QByteArray& path, checksums::SpinningDisks& disks, bool& spinning);
    void finishAdding();
    // True from startOpen() until finishAdding() or cancel().
    bool isAdding() const { return adding_; }
    // Entries hashed side by side at most: the lane's slots.
    int slotCount() const { return static_cast<int>(slots_.size()); }
    // The hash of a Hashed entry, lower-case hexadecimal as the engine gives it; empty for others.
    QByteArray result(int index) const { return entry(index).result; }

signals:
    void entryStarted(int index);
    void entryProgress(int index, qint64 bytesDone, qint64 totalBytes);
    void entryDone(int index, EntryState state);
    // The files of entries `first` to `last` have been looked at: their sizes are known.
    void entriesLooked(int first, int last);
    void allDone(const ListSummary& summary);

private:
    // What the look pass found for a stretch of entries: a size, or one of the codes below.
    struct Looks {
        int first = 0;
        std::vector<qint64> values;
        std::vector<bool> spinning;  // by value: its file lies on a rotating disk
    };

    struct Slot {
        int entry = -1;         // the entry being hashed, -1 when idle
        qint64 totalBytes = 0;  // as its start outcome gave it
    };

    // A signal held until the run's state is whole.
    struct Told {
        enum Kind : quint8 { Started, Progress, Done, Looked, AllDone } kind;
        int index = 0;     // Looked: the first
        qint64 value = 0;  // Progress: bytes done; Looked: the last
        qint64 total = 0;
        State state = State::Waiting;
    };

    void take(int slot, const RunOutcome& outcome);
    // Decides the slot's entry and lets the slots go on.
    void closeSlot(int slot, State state);
    void decide(int index, State state);
    void setState(int index, State state);
    void startLooking();
    void stopLooking();
    void takeLooks();
    // Takes in what a look found for entry `index`: its size, or its decision without a run.
    void takeLook(int index, qint64 look);
    // Starts the next waiting entry on an idle slot.
    void feed(int slot);
    void feedIdleSlots();
    // Whether the entry at next_ may start now: one on a rotating disk only when no slot is
    // busy, and nothing beside one.
    bool mayStartNext() const;
    void finishIfDone();
    // Emits what is held, in its order. A receiver that resets the list drops the rest.
    void tell();
    static qint64 lookAt(const QByteArray& path, checksums::SpinningDisks* disks, bool& spinning);

    EngineLane* lane_ = nullptr;
    QList<Entry> entries_;
    Summary summary_;
    std::vector<Slot> slots_;
    std::deque<Told> held_;
    int busySlots_ = 0;
    bool alone_ = false;  // the run going is of a file on a rotating disk
    int next_ = 0;        // no entry before it waits
    int looked_ = 0;      // the entries before it have been looked at and may be hashed
    bool running_ = false;
    bool cancelling_ = false;
    bool adding_ = false;

    QFutureWatcher<Looks>* looker_ = nullptr;  // the look pass of the current list
    std::deque<Looks> looks_;                  // its findings not yet taken in
    size_t looksTaken_ = 0;                    // of looks_.front()
    QTimer* lookTurn_ = nullptr;
};
