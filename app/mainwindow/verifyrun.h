// Checks a list of files against expected values through the engine, two files at a time: two
// engine jobs of its own (never the main window's key) each hash one entry and take the next
// when it is done, so the engine's queue never holds more than two runs of this list. Notices
// reach this object on its own thread as values; those of a cancelled run or an earlier list
// are dropped. The program keeps one VerifyRun at a time: the jobs' keys and result buffers
// belong to the process, not to the object.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <mutex>

#include "readfailure.h"

class QTimer;

class VerifyRun : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlots = 2;
    static constexpr int32_t kFirstJobKey = 2;  // the jobs are 2 and 3; 1 is the main window's
    static constexpr int kResultSize = 257;
    static constexpr int kMaxPathBytes = 1023;

    enum class State {
        Waiting,     // not started yet
        Running,     // being hashed
        Ok,          // the result equals the expected value
        Mismatch,    // it differs (also when the file changed while it was read)
        Missing,     // no such file
        Unreadable,  // a folder, a device or pipe, no permission, a read error, a name too long
        Cancelled,   // the list was cancelled before this entry was done
    };

    struct Entry {
        QByteArray path;   // to open, in the file system's encoding
        int method = 0;    // 1 CRC16 ... 6 SHA-512
        QString expected;  // hexadecimal digits, in either letter case
    };

    struct Summary {
        int total = 0;
        int ok = 0;
        int mismatch = 0;
        int missing = 0;
        int unreadable = 0;
        int cancelled = 0;
    };

    explicit VerifyRun(QObject* parent = nullptr);
    // Cancels what is still going; no notice reaches this object afterwards.
    ~VerifyRun() override;

    // Checks `entries` in their order, dropping a list that is still going.
    void start(QList<Entry> entries);
    // Drops the list, also one still going, without a signal: its owner has moved on.
    void reset();
    // Stops the list: the runs going are cancelled, entries not done become Cancelled, and
    // allDone follows at once.
    void cancel();

    bool isRunning() const { return running_; }
    int count() const { return static_cast<int>(states_.size()); }
    State state(int index) const { return states_.at(index); }
    // Why an Unreadable entry could not be read.
    ReadFailure failure(int index) const { return failures_.at(index); }
    Summary summary() const;

    // The engine's progress callback; called on engine threads.
    static int32_t callback(int32_t kind, int64_t value, int32_t reserved, int32_t user1,
                            int32_t user2);
    // Holds every engine thread that delivers a notice to a VerifyRun until the lock is
    // released, so that a test can keep a run at a known point.
    static std::unique_lock<std::mutex> holdNotices();

signals:
    void entryStarted(int index);
    void entryProgress(int index, qint64 bytesDone, qint64 totalBytes);
    void entryDone(int index, VerifyRun::State state);
    void allDone(const VerifyRun::Summary& summary);

private:
    template <typename Receiver>
    friend class NoticeRelayFor;

    struct Slot {
        int entry = -1;      // the entry being hashed, -1 when idle
        int32_t serial = 0;  // carried by the notices of its current run
        qint64 totalBytes = 0;
    };

    void handleNotice(int32_t kind, int64_t value, int32_t serial, int slot);
    void stopSlots();
    // Starts the next waiting entries on an idle slot; entries that cannot be opened are
    // decided at once.
    void feed(int slot);
    void finishEntry(int slot, State state);
    void finishIfDone();

    QList<Entry> entries_;
    QList<State> states_;
    QList<ReadFailure> failures_;
    std::array<Slot, kSlots> slots_{};
    int next_ = 0;
    bool running_ = false;
    // Retries slots whose job is still ending a cancelled run of an earlier list.
    QTimer* retry_ = nullptr;
};

Q_DECLARE_METATYPE(VerifyRun::State)
Q_DECLARE_METATYPE(VerifyRun::Summary)
