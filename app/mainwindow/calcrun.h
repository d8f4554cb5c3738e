// One calculation at a time through the engine: starts and cancels runs of job 1, owns the
// buffer the engine writes the result into, and turns the engine's notices into signals on
// the thread that owns this object. Notices of runs other than the current one (a cancelled
// run that still reports, or a run of an earlier CalcRun) are dropped.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <cstdint>

#include "readfailure.h"

class CalcRun : public QObject {
    Q_OBJECT
public:
    static constexpr int32_t kJobKey = 1;
    static constexpr int kResultSize = 257;
    static constexpr int kMaxPathBytes = 1023;

    enum class Start {
        Started,
        PathTooLong,  // more than kMaxPathBytes in the file system's encoding
        EngineBusy,   // the engine is still ending an earlier run
        OpenFailed,   // see openFailure()
    };

    explicit CalcRun(QObject* parent = nullptr);
    // Cancels a run that is still going; no notice reaches this object afterwards.
    ~CalcRun() override;

    // Starts hashing `path` with `method` (1 CRC16 ... 6 SHA-512).
    Start start(const QString& path, int method);
    // Interrupts the run; waits a bounded time for the engine to stop it.
    void cancel();

    bool isRunning() const { return running_; }
    // Why the last start returned OpenFailed.
    ReadFailure openFailure() const { return openFailure_; }
    // The number the current run's notices carry; 0 before the first run.
    int32_t runSerial() const { return runSerial_; }

    // The engine's progress callback; called on engine threads.
    static int32_t callback(int32_t kind, int64_t value, int32_t reserved, int32_t user1,
                            int32_t user2);
    // Carries out one notice on this object's thread.
    void handleNotice(int32_t kind, int64_t value, int32_t runSerial);

signals:
    void begun(qint64 totalBytes);
    // `elapsedMs` counts from the start notice, when reading began.
    void progressed(qint64 bytesDone, qint64 totalBytes, qint64 elapsedMs);
    void finished(const QString& result);
    void failed(ReadFailure reason);

private:
    bool running_ = false;
    bool cancelled_ = false;
    int32_t runSerial_ = 0;
    qint64 totalBytes_ = 0;
    ReadFailure openFailure_ = ReadFailure::ReadError;
    QElapsedTimer clock_;
};
