// One calculation at a time through the engine, on an engine lane of two slots with job keys
// of its own (EngineKeys): one method, or two methods of the same file at once, treated as one
// run. Opening the file, the engine's cancel pause and the wait for a run that is still ending all
// happen on the lane's thread, so start() and cancel() return at once and the run's end comes later
// as a signal on the thread that owns this object. Every start is a request with a number of its
// own; what the lane reports about any other request (an earlier start, another file started
// since) is dropped, and of a cancelled request only its end is taken.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>

#include "readfailure.h"

class EngineLane;

class CalcRun : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPathBytes = 1023;

    enum class Start {
        Started,      // its end follows: finished, failed or cancelled
        PathTooLong,  // more than kMaxPathBytes in the file system's encoding; nothing started
    };

    explicit CalcRun(QObject* parent = nullptr);
    // A run still going is cancelled by the lane; nothing reaches this object afterwards.
    ~CalcRun() override;

    // Starts hashing `path` with `method` (1 CRC16 ... 7 BLAKE2b-512), and with `secondMethod`
    // at the same time unless it is 0, in place of any run still going. The run ends when both
    // have: a file that cannot be opened, a run the engine refuses or a file changed during
    // either ends the whole run in `failed`, and the other method's run is cancelled.
    Start start(const QString& path, int method, int secondMethod = 0);
    // The same, with every method of `methods` hashed from one read on the first slot: the
    // first result then holds each method's text in turn, separated by spaces (those the
    // engine builds, from the first on).
    Start start(const QString& path, const QList<int>& methods, int secondMethod = 0);
    // Stops the run. Returns at once; `cancelled` follows once the engine has stopped it (or
    // `finished` or `failed`, when the run ended first).
    void cancel();

    // A run was started and has neither ended nor been cancelled.
    bool isRunning() const { return running_; }
    // A cancelled run whose end the engine has not reported yet.
    bool isEnding() const { return ending_; }
    // The number of the latest request; 0 before the first start.
    quint64 request() const { return request_; }
    // The lane the runs go through; its signals reach this object directly.
    EngineLane* lane() const { return lane_; }

signals:
    void begun(qint64 totalBytes);
    // `elapsedMs` counts from the start notice, when reading began.
    void progressed(qint64 bytesDone, qint64 totalBytes, qint64 elapsedMs);
    // `secondResult` is empty unless the run had a second method.
    void finished(const QString& result, const QString& secondResult);
    void failed(ReadFailure reason);
    // The engine has stopped the cancelled run.
    void cancelled();

private:
    void takeRefusal(int slot, quint64 request, ReadFailure reason);
    void takeNotice(int slot, quint64 request, int kind, qint64 value, const QString& result);
    // The current request has ended: it is no longer running nor ending.
    void end();
    // Ends the run of both slots with `reason`, cancelling the one that still goes.
    void fail(int slot, ReadFailure reason);
    // Every slot of the current request that was started has closed.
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
    bool running_ = false;
    bool ending_ = false;
    quint64 request_ = 0;
    qint64 totalBytes_ = 0;
    QElapsedTimer clock_;
};
