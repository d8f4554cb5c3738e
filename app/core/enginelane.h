// The program's way to the engine. A lane owns engine jobs (one per slot) and a thread of its
// own on which every engine call for them is made, so the window never waits for the engine:
// opening a file on a slow disk, the engine's 250 ms cancel pause and its waits for a run to
// end all happen there. Requests return at once. What the engine reports comes back as typed
// outcomes (RunOutcome), through one signal emitted on the thread that owns the lane, each
// carrying the caller's request number, the only run number the caller ever sees.
//
// For every start the lane sends a series of outcomes ending with exactly one closing one
// (Done, Failed or Cancelled), unless the slot moves on first: an outcome of a request the
// slot has been given a later start for, or has been abandoned since, is dropped here and
// never reaches the caller; after cancel() only the run's closing outcome is passed on.
//
// A run's value is only worth having if it stands for one version of the file, so the lane
// looks at the file (identity, size, modification and change times) on its own thread before
// the engine opens it, and again as the run's closing notice comes, on the engine's thread that
// has just read it: a file written, truncated or replaced meanwhile ends Failed with
// ChangedWhileRead, one gone by then with RemovedWhileRead, in place of Done or another failure.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "readfailure.h"

class QThread;

// What the lane tells of one run.
struct RunOutcome {
    enum Kind : quint8 {
        Begun,     // reading began; `bytes` is the file's size
        Progress,  // `bytes` hashed so far
        Done,      // `result` is the value
        Failed,    // no value, for `failure`
        Cancelled  // stopped before the end
    };

    quint64 request = 0;
    Kind kind = Failed;
    qint64 bytes = 0;
    QString result;
    ReadFailure failure = ReadFailure::ReadError;
    // Of Failed: false when the run never began (the file could not be opened, or the engine
    // refused the run).
    bool began = true;

    bool isClosing() const { return kind >= Done; }
};
Q_DECLARE_METATYPE(RunOutcome)

class EngineLaneWorker;
struct EngineLaneMailbox;

class EngineLane : public QObject {
    Q_OBJECT
public:
    // Kinds of the engine's notices as it numbers them, and the lane's own two for a file
    // that changed or went while it was read.
    enum Kind {
        Start = 1,
        Update = 2,
        Done = 3,
        Cancelled = 4,
        Failed = 5,
        Changed = 6,
        Removed = 7
    };

    // `keys`: the engine job key of each slot, from EngineKeys::take(), so that no two lanes
    // ever share one.
    explicit EngineLane(const QList<int32_t>& keys, QObject* parent = nullptr);
    // No signal is emitted after this begins. Runs still going are cancelled; the destructor
    // waits for the lane's thread to make those calls (at most the engine's pauses).
    ~EngineLane() override;

    int slotCount() const { return slotCount_; }

    // Hashes `nativePath` (the file system's encoding) with engine method `method` on `slot`,
    // after cancelling the slot's earlier run if it still goes, whose outcomes stop at once.
    // `request` comes back with every outcome of this run.
    void start(int slot, quint64 request, const QByteArray& nativePath, int method);
    // The same with every method of `methods` from one read of the file: the Done outcome's
    // result holds each method's text in turn, separated by spaces. Methods the engine does not
    // build are dropped from the end of the list until it takes the rest, so the result may
    // hold fewer texts than asked for (at least the first method's).
    void start(int slot, quint64 request, const QByteArray& nativePath, const QList<int>& methods);
    // Cancels the slot's run. Returns at once; the run's closing outcome follows (Cancelled,
    // or Done/Failed when it ended first), and nothing else of it.
    void cancel(int slot);
    // Cancels the slot's run and drops all it would still report: its owner has moved on.
    void abandon(int slot);

    // Passes on what the engine reported of the run of `request` on `slot` (a notice of
    // `kind`: its size, bytes hashed or result text), unless the slot has moved on from it.
    // Called on the lane's owner thread; tests call it to stand in for the engine.
    void take(int slot, quint64 request, int kind, qint64 value, const QString& result);
    // The same for a run that never began, for `reason`.
    void takeRefusal(int slot, quint64 request, ReadFailure reason);

signals:
    // An outcome of the latest request of `slot`.
    void outcome(int slot, const RunOutcome& told);

private:
    // What the caller last asked of each slot.
    struct SlotWatch {
        quint64 request = 0;
        bool open = false;       // outcomes of `request` are passed on
        bool cancelled = false;  // only its closing one
    };
    // Passes `outcome` on unless it is stale.
    void pass(int slot, RunOutcome told);

    int slotCount_ = 0;
    std::vector<SlotWatch> watches_;
    QThread* thread_ = nullptr;
    EngineLaneWorker* worker_ = nullptr;  // lives on thread_; deleted there when it ends
    std::shared_ptr<EngineLaneMailbox> mailbox_;
};
