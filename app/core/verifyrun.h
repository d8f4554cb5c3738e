// Checks a list of files against expected values through the engine, on an engine lane of its
// own with job keys no other run has had. The lane has kSlotsPerWorker slots for each file the
// engine hashes at once (IO_Concurrency), so that runs are always waiting for a worker that ends
// one: each slot hashes one entry and takes the next as soon as its run's closing notice
// arrives. Long files (1 MiB and more) on a rotating disk that are not all in the page cache are
// hashed one at a time, in their order: reading several there sends the heads to and fro and costs
// far more than it gains. Every call to the engine, opening the files included, is made on the
// lane's thread, so nothing here waits for a disk.
//
// Before the runs, a pass on a pool thread looks at every entry's file once: it finds the sizes
// and decides the entries whose file does not exist or is no regular file (a folder, device,
// FIFO or socket is never opened), so that a list of many missing files is decided without a
// run for each. An entry is hashed only once the pass has looked at it. Its findings are taken in
// on this object's thread a few thousand entries per turn of the event loop.
//
// Every run carries a request number of its own, never reused in the process: notices of a run
// that belongs to a cancelled or replaced list no longer match a slot and are dropped.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <vector>

#include "readfailure.h"

class EngineLane;
namespace checksums {
class SpinningDisks;
}
class QTimer;
template <typename T>
class QFutureWatcher;

class VerifyRun : public QObject {
    Q_OBJECT
public:
    // Slots for each file the engine hashes at once: enough that a worker which hashes several
    // files of one method together (four, or a vector's lanes) finds them waiting.
    static constexpr int kSlotsPerWorker = 8;
    static constexpr int kMaxPathBytes = 1023;
    // Entries whose look is taken in per turn of the event loop.
    static constexpr int kLooksPerTurn = 2048;

    // size() before the file has been looked at, and for what is not a regular file.
    static constexpr qint64 kUnknownSize = -1;
    static constexpr qint64 kNoSize = -2;

    enum class State : quint8 {
        Waiting,     // not started yet
        Running,     // being hashed
        Ok,          // the result equals the expected value
        Mismatch,    // it differs
        Missing,     // no such file
        Unreadable,  // no regular file, no permission, read error, long name, changed while read
        Cancelled,   // the list was cancelled before this entry was done
        Hashed,      // an entry without an expected value: hashed, its result() kept
        Skipped,     // listed but never read: a link or a special file (see Entry::skip)
    };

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

    struct Entry {
        QByteArray path;      // to open, in the file system's encoding
        int method = 0;       // 1 CRC16 ... 6 SHA-512
        QByteArray expected;  // hexadecimal digits, in either letter case; empty: only hash
        Skip skip = Skip::None;
        ReadFailure failure = ReadFailure::ReadError;  // of Skip::Unreadable
        // For append(): what lookAt() found for the path, on the caller's worker thread.
        qint64 look = kUnknownSize;
        bool spinning = false;  // for append(): the file lies on a rotating disk (lookAt)
    };

    // Kept up to date as entries are decided, never counted afresh.
    struct Summary {
        int total = 0;
        int ok = 0;
        int mismatch = 0;
        int missing = 0;
        int unreadable = 0;
        int cancelled = 0;
        int hashed = 0;
        int skipped = 0;
        qint64 hashedBytes = 0;  // the sizes of the Hashed entries

        int decided() const {
            return ok + mismatch + missing + unreadable + cancelled + hashed + skipped;
        }
    };

    explicit VerifyRun(QObject* parent = nullptr);
    // Runs still going are cancelled; no signal is emitted afterwards.
    ~VerifyRun() override;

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
    State state(int index) const { return states_.at(static_cast<size_t>(index)); }
    // Why an Unreadable entry could not be read.
    ReadFailure failure(int index) const { return failures_.at(static_cast<size_t>(index)); }
    // The file's size in bytes, kUnknownSize or kNoSize.
    qint64 size(int index) const { return sizes_.at(static_cast<size_t>(index)); }
    // How much of the entry is hashed, 0 to 100; -1 before its run began.
    int percent(int index) const { return percents_.at(static_cast<size_t>(index)); }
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
    QByteArray result(int index) const { return results_.at(static_cast<size_t>(index)); }

signals:
    void entryStarted(int index);
    void entryProgress(int index, qint64 bytesDone, qint64 totalBytes);
    void entryDone(int index, VerifyRun::State state);
    // The files of entries `first` to `last` have been looked at: their sizes are known.
    void entriesLooked(int first, int last);
    void allDone(const VerifyRun::Summary& summary);

private:
    // What the look pass found for a stretch of entries: a size, or one of the codes below.
    struct Looks {
        int first = 0;
        std::vector<qint64> values;
        std::vector<bool> spinning;  // by value: its file lies on a rotating disk
    };

    struct Slot {
        int entry = -1;         // the entry being hashed, -1 when idle
        quint64 request = 0;    // carried by the notices of its current run
        qint64 totalBytes = 0;  // as its start notice gave it
    };

    void handleNotice(int slot, quint64 request, int kind, qint64 value, const QString& result);
    void handleRefused(int slot, quint64 request, ReadFailure reason);
    // Decides the slot's entry; false when the receivers of the signal dropped the list.
    bool closeSlot(int slot, State state);
    // Decides entry `index`; false when the receivers of the signal dropped the list.
    bool decide(int index, State state, ReadFailure failure = ReadFailure::ReadError);
    void setState(int index, State state);
    void startLooking();
    void stopLooking();
    void takeLooks();
    // Takes in what a look found for entry `index`: its size, or its decision without a run.
    // False when the receivers of entryDone dropped the list.
    bool takeLook(int index, qint64 look);
    // Starts the next waiting entry on an idle slot.
    void feed(int slot);
    void feedIdleSlots();
    // Whether the entry at next_ may start now: one on a rotating disk only when no slot is
    // busy, and nothing beside one.
    bool mayStartNext() const;
    void finishIfDone();
    static qint64 lookAt(const QByteArray& path, checksums::SpinningDisks* disks, bool& spinning);

    EngineLane* lane_ = nullptr;
    QList<Entry> entries_;
    std::vector<State> states_;
    std::vector<ReadFailure> failures_;
    std::vector<qint64> sizes_;
    std::vector<qint8> percents_;
    Summary summary_;
    std::vector<Slot> slots_;
    std::vector<bool> spinning_;  // by entry: its file lies on a rotating disk
    int busySlots_ = 0;
    bool alone_ = false;  // the run going is of a file on a rotating disk
    int next_ = 0;        // no entry before it waits
    int looked_ = 0;      // the entries before it have been looked at and may be hashed
    quint64 list_ = 0;    // counts the lists started and dropped
    bool running_ = false;
    bool cancelling_ = false;

    QFutureWatcher<Looks>* looker_ = nullptr;  // the look pass of the current list
    std::deque<Looks> looks_;                  // its findings not yet taken in
    size_t looksTaken_ = 0;                    // of looks_.front()
    quint64 looking_ = 0;                      // counts the passes stopped
    QTimer* lookTurn_ = nullptr;

    std::vector<QByteArray> results_;  // of Hashed entries
    bool adding_ = false;
};

Q_DECLARE_METATYPE(VerifyRun::State)
Q_DECLARE_METATYPE(VerifyRun::Summary)
