#include "enginelane.h"

#include <QMetaObject>
#include <QThread>
#include <memory>
#include <mutex>
#include <vector>

#include "sumworks.hpp"

// Where engine threads and the lane's thread post what they have for the lane. Cleared when the
// lane goes; the lock keeps the lane alive while an event is posted to it.
struct EngineLaneMailbox {
    std::mutex lock;
    EngineLane* lane = nullptr;

    // Emits `signal` with `values` on the lane's thread, unless the lane is gone by then.
    template <typename Signal, typename... Values>
    void post(Signal signal, Values... values) {
        std::lock_guard guard(lock);
        EngineLane* receiver = lane;
        if (receiver == nullptr) {
            return;
        }
        QMetaObject::invokeMethod(
            receiver, [receiver, signal, values...] { emit(receiver->*signal)(values...); },
            Qt::QueuedConnection);
    }
};

// Lives on the lane's thread and makes every engine call there.
class EngineLaneWorker : public QObject {
public:
    // How often a start tries again when the slot's previous run has not ended yet; each try
    // first waits for that run through the engine's cancel.
    static constexpr int kBusyTries = 3;

    EngineLaneWorker(const QList<int32_t>& keys, std::shared_ptr<EngineLaneMailbox> mailbox)
        : mailbox_(std::move(mailbox)) {
        for (qsizetype slot = 0; slot < keys.size(); ++slot) {
            jobs_.push_back(std::make_unique<sumworks::EngineJob>(
                keys[slot], [mailbox = mailbox_,
                             slot = static_cast<int>(slot)](const sumworks::Notice& notice) {
                    mailbox->post(
                        &EngineLane::notice, slot, static_cast<quint64>(notice.tag),
                        static_cast<int>(notice.kind), static_cast<qint64>(notice.value),
                        QString::fromLatin1(notice.result.data(),
                                            static_cast<qsizetype>(notice.result.size())));
                }));
        }
    }

    void start(int slot, quint64 request, const QByteArray& nativePath, int method) {
        sumworks::EngineJob& job = *jobs_.at(static_cast<size_t>(slot));
        if (nativePath.isEmpty() || nativePath.contains('\0')) {
            mailbox_->post(&EngineLane::refused, slot, request, ReadFailure::NotFound);
            return;
        }
        sumworks::EngineJob::StartResult result;
        for (int attempt = 0; attempt < kBusyTries; ++attempt) {
            result = job.start(nativePath.constData(), method, request);
            if (result.status != sumworks::EngineJob::Status::Busy) {
                break;
            }
            job.cancel(true);  // the earlier run still goes: stop it and wait for its end
        }
        switch (result.status) {
            case sumworks::EngineJob::Status::Started:
                return;
            case sumworks::EngineJob::Status::OpenFailed:
                mailbox_->post(&EngineLane::refused, slot, request,
                               ReadFailures::diagnose(nativePath));
                return;
            case sumworks::EngineJob::Status::Busy:
            case sumworks::EngineJob::Status::Refused:
                mailbox_->post(&EngineLane::refused, slot, request, ReadFailure::ReadError);
                return;
        }
    }

    void cancel(int slot) { jobs_.at(static_cast<size_t>(slot))->cancel(false); }

private:
    std::shared_ptr<EngineLaneMailbox> mailbox_;
    std::vector<std::unique_ptr<sumworks::EngineJob>> jobs_;
};

EngineLane::EngineLane(const QList<int32_t>& keys, QObject* parent)
    : QObject(parent),
      slotCount_(static_cast<int>(keys.size())),
      thread_(new QThread(this)),
      mailbox_(std::make_shared<EngineLaneMailbox>()) {
    qRegisterMetaType<ReadFailure>();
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
    if (slot < 0 || slot >= slotCount_) {
        return;
    }
    QMetaObject::invokeMethod(
        worker_,
        [worker = worker_, slot, request, nativePath, method] {
            worker->start(slot, request, nativePath, method);
        },
        Qt::QueuedConnection);
}

void EngineLane::cancel(int slot) {
    if (slot < 0 || slot >= slotCount_) {
        return;
    }
    QMetaObject::invokeMethod(
        worker_, [worker = worker_, slot] { worker->cancel(slot); }, Qt::QueuedConnection);
}
