#include "enginelane.h"

#include <QMetaObject>
#include <QStringList>
#include <QThread>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "file_stamp.h"
#include "sumworks.hpp"

// The engine's notices are passed on with their own numbers.
static_assert(int{EngineLane::Start} == int{sumworks::Notice::Start} &&
              int{EngineLane::Update} == int{sumworks::Notice::Update} &&
              int{EngineLane::Done} == int{sumworks::Notice::Done} &&
              int{EngineLane::Cancelled} == int{sumworks::Notice::Cancelled} &&
              int{EngineLane::Failed} == int{sumworks::Notice::Failed});

namespace {

using checksums::FileStamp;

// The stamp a slot's latest start took, before the engine opened the file.
struct StartStamp {
    quint64 request = 0;
    QByteArray path;
    std::optional<FileStamp> before;
};

}  // namespace

// Where engine threads and the lane's thread post what they have for the lane. Cleared when the
// lane goes; the lock keeps the lane alive while an event is posted to it.
struct EngineLaneMailbox {
    std::mutex lock;
    EngineLane* lane = nullptr;

    // Calls `call` with the lane on the lane's own thread, unless the lane is gone by then.
    template <typename Call>
    void post(Call call) {
        std::lock_guard guard(lock);
        EngineLane* receiver = lane;
        if (receiver == nullptr) {
            return;
        }
        QMetaObject::invokeMethod(
            receiver, [receiver, call = std::move(call)] { call(*receiver); },
            Qt::QueuedConnection);
    }

    void refuse(int slot, quint64 request, ReadFailure reason) {
        post([=](EngineLane& to) { to.takeRefusal(slot, request, reason); });
    }
};

// Lives on the lane's thread and makes every engine call there.
class EngineLaneWorker : public QObject {
public:
    // How often a start tries again when the slot's previous run has not ended yet; each try
    // first waits for that run through the engine's cancel.
    static constexpr int kBusyTries = 3;
    // HashCalc's priority of the engine's first queue, whose runs its workers take first.
    static constexpr int32_t kFirstQueue = 1;

    EngineLaneWorker(const QList<int32_t>& keys, std::shared_ptr<EngineLaneMailbox> mailbox)
        : mailbox_(std::move(mailbox)),
          stamps_(static_cast<size_t>(keys.size())),
          stampLocks_(static_cast<size_t>(keys.size())) {
        for (qsizetype slot = 0; slot < keys.size(); ++slot) {
            jobs_.push_back(std::make_unique<sumworks::EngineJob>(
                keys[slot], [this, slot = static_cast<int>(slot)](const sumworks::Notice& notice) {
                    if (notice.kind == sumworks::Notice::Done ||
                        notice.kind == sumworks::Notice::Failed) {
                        // The file is looked at again here, on the engine's thread that has
                        // just read it, where its metadata is at hand: a hop to the lane's
                        // thread for each file would make that thread set the pace of a long
                        // list of small files.
                        close(slot, notice);
                        return;
                    }
                    post(slot, notice, notice.kind);
                }));
        }
    }

    // The jobs go first: once they are gone no listener can reach this object any more, and
    // what a listener posted to it before is dropped with it.
    ~EngineLaneWorker() override { jobs_.clear(); }

    void start(int slot, quint64 request, const QByteArray& nativePath, QList<int> methods) {
        sumworks::EngineJob& job = *jobs_.at(static_cast<size_t>(slot));
        if (nativePath.isEmpty() || nativePath.contains('\0')) {
            mailbox_->refuse(slot, request, ReadFailure::NotFound);
            return;
        }
        // Taken before the engine opens the file, so that a replacement in between counts too.
        StartStamp stamp{request, nativePath, FileStamp::Of(nativePath.constData())};
        {
            std::lock_guard guard(stampLocks_[static_cast<size_t>(slot)].lock);
            stamps_[static_cast<size_t>(slot)] = std::move(stamp);
        }
        sumworks::EngineJob::StartResult result;
        for (int attempt = 0; attempt < kBusyTries; ++attempt) {
            if (methods.size() == 1) {
                result =
                    job.start(nativePath.constData(), methods.first(), request, true, kFirstQueue);
            } else {
                result = job.startMany(nativePath.constData(),
                                       std::vector<int32_t>(methods.begin(), methods.end()),
                                       request, true, kFirstQueue);
                if (result.status == sumworks::EngineJob::Status::Refused && methods.size() > 1) {
                    methods.removeLast();  // a method this engine does not build
                    --attempt;
                    continue;
                }
            }
            if (result.status != sumworks::EngineJob::Status::Busy) {
                break;
            }
            job.cancel(true);  // the earlier run still goes: stop it and wait for its end
        }
        switch (result.status) {
            case sumworks::EngineJob::Status::Started:
                return;
            case sumworks::EngineJob::Status::OpenFailed:
                mailbox_->refuse(slot, request, ReadFailures::fromEngine(result.input.reason));
                return;
            case sumworks::EngineJob::Status::Busy:
            case sumworks::EngineJob::Status::Refused:
                mailbox_->refuse(slot, request, ReadFailure::ReadError);
                return;
        }
    }

    void cancel(int slot) { jobs_.at(static_cast<size_t>(slot))->cancel(false); }

private:
    void post(int slot, const sumworks::Notice& notice, int kind) {
        QString result =
            QString::fromLatin1(notice.result.data(), static_cast<qsizetype>(notice.result.size()));
        if (!notice.results.empty()) {
            QStringList texts;
            for (const std::string& text : notice.results) {
                texts << QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
            }
            result = texts.join(u' ');
        }
        mailbox_->post([slot, request = static_cast<quint64>(notice.tag), kind,
                        value = static_cast<qint64>(notice.value),
                        result](EngineLane& to) { to.take(slot, request, kind, value, result); });
    }

    // Passes on the end of a run, or Changed/Removed when the file is no longer the one the
    // run began on. An end of a run that a later start of the slot has replaced goes as it is:
    // the lane drops it.
    void close(int slot, const sumworks::Notice& notice) {
        int kind = notice.kind;
        {
            std::lock_guard guard(stampLocks_[static_cast<size_t>(slot)].lock);
            StartStamp& stamp = stamps_[static_cast<size_t>(slot)];
            if (stamp.request == notice.tag) {
                int error = 0;
                const std::optional<FileStamp> after =
                    FileStamp::Of(stamp.path.constData(), &error);
                if (!after) {
                    kind = error == ENOENT || error == ENOTDIR ? EngineLane::Removed
                                                               : EngineLane::Changed;
                } else if (!stamp.before || !(*after == *stamp.before)) {
                    kind = EngineLane::Changed;
                }
                stamp = StartStamp{};
            }
        }
        post(slot, notice, kind);
    }

    std::shared_ptr<EngineLaneMailbox> mailbox_;
    // A mutex that a vector can hold, one for each slot.
    struct StampLock {
        std::mutex lock;
    };
    // By slot: written by starts on the lane's thread, read and cleared by the run's closing
    // notice on the engine's thread, each under the slot's lock.
    std::vector<StartStamp> stamps_;
    std::vector<StampLock> stampLocks_;
    std::vector<std::unique_ptr<sumworks::EngineJob>> jobs_;
};

EngineLane::EngineLane(const QList<int32_t>& keys, QObject* parent)
    : QObject(parent),
      slotCount_(static_cast<int>(keys.size())),
      watches_(static_cast<size_t>(keys.size())),
      thread_(new QThread(this)),
      mailbox_(std::make_shared<EngineLaneMailbox>()) {
    qRegisterMetaType<ReadFailure>();
    qRegisterMetaType<RunOutcome>();
    mailbox_->lane = this;
    thread_->setObjectName(QStringLiteral("engine lane"));
    worker_ = new EngineLaneWorker(keys, mailbox_);
    worker_->moveToThread(thread_);
    // The worker's jobs cancel their runs when it is destroyed, on its own thread.
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_->start();
}

EngineLane::~EngineLane() {
    {
        std::lock_guard guard(mailbox_->lock);
        mailbox_->lane = nullptr;
    }
    thread_->quit();
    thread_->wait();
}

void EngineLane::start(int slot, quint64 request, const QByteArray& nativePath, int method) {
    start(slot, request, nativePath, QList<int>{method});
}

void EngineLane::start(int slot, quint64 request, const QByteArray& nativePath,
                       const QList<int>& methods) {
    if (slot < 0 || slot >= slotCount_ || methods.isEmpty()) {
        return;
    }
    watches_[static_cast<size_t>(slot)] = SlotWatch{request, true, false};
    QMetaObject::invokeMethod(
        worker_,
        [worker = worker_, slot, request, nativePath, methods] {
            worker->start(slot, request, nativePath, methods);
        },
        Qt::QueuedConnection);
}

void EngineLane::cancel(int slot) {
    if (slot < 0 || slot >= slotCount_) {
        return;
    }
    watches_[static_cast<size_t>(slot)].cancelled = true;
    QMetaObject::invokeMethod(
        worker_, [worker = worker_, slot] { worker->cancel(slot); }, Qt::QueuedConnection);
}

void EngineLane::abandon(int slot) {
    if (slot < 0 || slot >= slotCount_ || !watches_[static_cast<size_t>(slot)].open) {
        return;
    }
    cancel(slot);
    watches_[static_cast<size_t>(slot)].open = false;
}

void EngineLane::take(int slot, quint64 request, int kind, qint64 value, const QString& result) {
    RunOutcome told;
    told.request = request;
    told.bytes = value;
    switch (kind) {
        case Start:
            told.kind = RunOutcome::Begun;
            break;
        case Update:
            told.kind = RunOutcome::Progress;
            break;
        case Done:
            told.kind = RunOutcome::Done;
            told.result = result;
            break;
        case Cancelled:
            told.kind = RunOutcome::Cancelled;
            break;
        case Failed:
            told.failure = ReadFailure::ReadError;
            break;
        case Changed:  // what was read stands for no one version of the file: no value
            told.failure = ReadFailure::ChangedWhileRead;
            break;
        case Removed:
            told.failure = ReadFailure::RemovedWhileRead;
            break;
        default:  // a notice this program does not know
            return;
    }
    pass(slot, std::move(told));
}

void EngineLane::takeRefusal(int slot, quint64 request, ReadFailure reason) {
    RunOutcome told;
    told.request = request;
    told.failure = reason;
    told.began = false;
    pass(slot, std::move(told));
}

void EngineLane::pass(int slot, RunOutcome told) {
    if (slot < 0 || slot >= slotCount_) {
        return;
    }
    SlotWatch& watch = watches_[static_cast<size_t>(slot)];
    if (!watch.open || watch.request != told.request || (watch.cancelled && !told.isClosing())) {
        return;
    }
    if (told.isClosing()) {
        watch.open = false;
    }
    emit outcome(slot, told);
}
