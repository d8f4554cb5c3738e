// One calculation at a time through the engine, on an engine lane with job keys of its own
// (EngineKeys): one method or several, and a second method of the same file alongside, treated
// as one run. The methods go through one read of the file on one slot; only a second method
// that the first slot's list already names takes a second slot. Opening the file, the engine's
// cancel pause and the wait for a run that is still ending all happen on the lane's thread, so
// start() and cancel() return at once and the run's end comes later as a signal on the thread
// that owns this object. Every start is a request with a number of its own, and the lane
// passes on only what belongs to the latest one (of a cancelled request only its end).
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

#include "readfailure.h"

class EngineLane;
struct RunOutcome;

class CalcRun : public QObject {
    Q_OBJECT
public:
    explicit CalcRun(QObject* parent = nullptr);
    // A run still going is cancelled by the lane; nothing reaches this object afterwards.
    ~CalcRun() override;

    // Starts hashing `path` with engine method `method`, and with `secondMethod` at the same
    // time unless it is 0, in place of any run still going. The run ends when both have: a
    // file that cannot be opened, a method the engine refuses or a file changed during the read
    // ends the whole run in `failed`.
    void start(const QString& path, int method, int secondMethod = 0);
    // The same, with every method of `methods` hashed from one read: the first result then
    // holds each method's text in turn, separated by spaces (those the engine builds, from the
    // first on).
    void start(const QString& path, const QList<int>& methods, int secondMethod = 0);
    // Stops the run. Returns at once; `cancelled` follows once the engine has stopped it (or
    // `finished` or `failed`, when the run ended first).
    void cancel();

    // A run was started and has neither ended nor been cancelled.
    bool isRunning() const { return running_; }
    // The number of the latest request; 0 before the first start.
    quint64 request() const { return request_; }
    // The lane the runs go through; its signals reach this object directly.
    EngineLane* lane() const { return lane_; }

signals:
    void begun(qint64 totalBytes);
    // `elapsedMs` counts from the Begun outcome, when reading began.
    void progressed(qint64 bytesDone, qint64 totalBytes, qint64 elapsedMs);
    // `secondResult` is empty unless the run had a second method.
    void finished(const QString& result, const QString& secondResult);
    void failed(ReadFailure reason);
    // The engine has stopped the cancelled run.
    void cancelled();

private:
    void take(int slot, const RunOutcome& outcome);
    // The current request has ended: it is no longer running nor ending.
    void end();
    // Ends the run with `reason`, cancelling the other slot's part if it still goes.
    void fail(int slot, ReadFailure reason);
    void finish();
    bool allClosed() const;

    // What one slot's part of the current request has come to.
    struct Part {
        bool used = false;
        bool closed = false;
        bool done = false;  // closed with a result
        QString result;
        qint64 bytesDone = 0;
    };
    static constexpr int kSlots = 2;

    EngineLane* lane_ = nullptr;
    std::array<Part, kSlots> parts_;
    // Where the second method's text stands in the first slot's result when it joined that
    // read; -1 when it has a slot of its own or there is none.
    int joinedAt_ = -1;
    bool running_ = false;
    bool ending_ = false;
    quint64 request_ = 0;
    qint64 totalBytes_ = 0;
    QElapsedTimer clock_;
};
