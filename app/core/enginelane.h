// The program's way to the engine. A lane owns engine jobs (one per slot) and a thread of its
// own on which every engine call for them is made, so the window never waits for the engine:
// opening a file on a slow disk, the engine's 250 ms cancel pause and its waits for a run to
// end all happen there. Requests return at once. What the engine reports comes back as values,
// through signals emitted on the thread that owns the lane, each carrying the caller's request
// number so that the caller can drop what belongs to a request it has moved on from.
//
// For every start the lane sends exactly one of: `refused` (the run never began), or a series
// of `notice`s ending with exactly one closing one (Done, Cancelled, Failed, Changed or Removed).
//
// A run's value is only worth having if it stands for one version of the file, so the lane
// looks at the file (identity, size, modification and change times) on its own thread before
// the engine opens it, and again as the run's closing notice comes, on the engine's thread that
// has just read it: a file written, truncated or replaced meanwhile ends in Changed, one gone by
// then in Removed, in place of Done or Failed.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

#include "readfailure.h"

class QThread;
class EngineLaneWorker;
struct EngineLaneMailbox;

class EngineLane : public QObject {
    Q_OBJECT
public:
    // Kinds of `notice`: the first five as the engine numbers them, the last two the lane's own.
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
    // after cancelling the slot's earlier run if it still goes. `request` comes back with
    // every signal about this run.
    void start(int slot, quint64 request, const QByteArray& nativePath, int method);
    // The same with every method of `methods` from one read of the file: the Done notice's
    // result holds each method's text in turn, separated by spaces. Methods the engine does not
    // build are dropped from the end of the list until it takes the rest, so the result may
    // hold fewer texts than asked for (at least the first method's).
    void start(int slot, quint64 request, const QByteArray& nativePath, const QList<int>& methods);
    // Cancels the slot's run. Returns at once; the run's closing notice follows (Cancelled,
    // or Done/Failed when it ended first).
    void cancel(int slot);

    static bool isClosing(int kind) { return kind >= Done && kind <= Removed; }
    // Why a run that closed with `kind` Failed, Changed or Removed gave no value.
    static ReadFailure failureOf(int kind) {
        switch (kind) {
            case Changed:
                return ReadFailure::ChangedWhileRead;
            case Removed:
                return ReadFailure::RemovedWhileRead;
            default:
                return ReadFailure::ReadError;
        }
    }

signals:
    // The run of `request` did not begin: the file could not be opened (with the reason), or
    // the engine refused it (ReadError).
    void refused(int slot, quint64 request, ReadFailure reason);
    // A notice of the run of `request`: its size (Start), bytes hashed (Update, Failed, Changed,
    // Removed), the result text (Done; with Changed or Removed, what the engine made of the bytes
    // it read, if it finished).
    void notice(int slot, quint64 request, int kind, qint64 value, const QString& result);

private:
    int slotCount_ = 0;
    QThread* thread_ = nullptr;
    EngineLaneWorker* worker_ = nullptr;  // lives on thread_; deleted there when it ends
    std::shared_ptr<EngineLaneMailbox> mailbox_;
};
