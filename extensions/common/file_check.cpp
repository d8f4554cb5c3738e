/*
 * Hashes one file on a detached worker thread and judges the result against a checksum file's
 * entry, a published value, or both. The owner's thread numbers each request and leaves it in a
 * slot for one; the worker looks up the listed value, runs the engine job, waits for its closing
 * notice and posts the results back. A posted task acts only while the check exists and its
 * request is still the newest, so stale results fall away by themselves. Showing a verdict can
 * start a further run with another method.
 */
#include "file_check.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "enginekeys.h"
#include "hashcompare.h"
#include "listverdict.h"
#include "methodnames.h"
#include "readfailure.h"
#include "sumworks.hpp"
#include "uitext.h"

using Tone = CheckView::Tone;

namespace {

// Guards the hook below, which a detached worker may read while another thread sets it.
std::mutex& hookLock() {
    static std::mutex lock;
    return lock;
}

std::function<void(const QString&, int)>& workerEndHook() {
    static std::function<void(const QString&, int)> hook;
    return hook;
}

}  // namespace

// Owned jointly by the check, the worker and the posted tasks, so a task that runs after the check
// is gone can still read `alive` here.
struct FileCheck::Shared {
    struct Request {
        quint64 id = 0;
        QString path;
        QString method;
        bool followList = true;
        QStringList alsoMethods;  // hashed from the same read, unless the list names another
    };

    Poster poster;
    ListedValue::Options options;

    std::mutex lock;
    std::condition_variable wake;
    // Under `lock`:
    std::optional<Request> pending;
    quint64 cancelledUpTo = 0;  // requests up to this one are cancelled
    bool quit = false;
    std::deque<sumworks::Notice> closings;

    // Written by the engine's listener only.
    std::atomic<int64_t> size{0};
    std::atomic<int> lastPermille{-1};

    // The owner's thread only: false once the check is gone.
    bool alive = true;
    // Dangles once the check is destroyed, so `alive` must be tested first.
    FileCheck* owner = nullptr;
};

// What a finished run found, handed from the worker to the owner's thread.
struct FileCheck::Outcome {
    QString method;
    QString value;
    // These two lists pair up by position.
    QStringList alsoMethods;
    QStringList alsoResults;
    QStringList unbuilt;  // asked for, but not built by this engine: no result
    ListedValue listed;
    std::optional<Verdict> listVerdict;  // the checksum files' verdict on `value`, if any
};

FileCheck::FileCheck(Poster poster, Listener listener, ListedValue::Options options)
    : shared_(std::make_shared<Shared>()), listener_(std::move(listener)) {
    shared_->poster = std::move(poster);
    shared_->options = std::move(options);
    shared_->owner = this;
    // Started last, since the worker reads the poster and options without the lock. It gets its
    // own shared_ptr instead of `this` and can therefore go on after the check is destroyed.
    std::thread(&FileCheck::work, shared_).detach();
}

FileCheck::~FileCheck() {
    // Must happen on the thread that runs the posted tasks: `alive` is a plain bool, and clearing
    // it keeps tasks already queued away from the destroyed check.
    shared_->alive = false;
    {
        std::lock_guard lock(shared_->lock);
        shared_->quit = true;
    }
    // The worker cancels the run and ends by itself: the file manager never waits for the
    // engine's pause or for a checksum file's signature check.
    shared_->wake.notify_all();
}

void FileCheck::setWorkerEndHook(std::function<void(const QString&, int)> hook) {
    std::lock_guard lock(hookLock());
    workerEndHook() = std::move(hook);
}

void FileCheck::start(const QString& path, const QString& method, bool followList) {
    // A published value of a length several methods share: every one of them in one read.
    QStringList alsoMethods;
    const HashCompare::PastedValue pasted =
        HashCompare::readValue(HashCompare::trimmed(published_));
    const QStringList valueMethods = HashCompare::methodsOfValue(pasted.value);
    // A value that names its own method is left to showVerdict. Otherwise, if methodsOfValue gives
    // A, B and C and B is chosen, B is the main method and A and C are hashed along with it.
    if (pasted.kind == HashCompare::PastedValue::Value && pasted.method.isEmpty() &&
        valueMethods.contains(method)) {
        alsoMethods = valueMethods;
        alsoMethods.removeAll(method);
    }
    startWith(path, method, followList, alsoMethods);
}

void FileCheck::startWith(const QString& path, const QString& method, bool followList,
                          const QStringList& alsoMethods) {
    // With the new number, tasks still on their way from earlier requests fail the test in postTo
    // and cannot write into the fields cleared below.
    ++request_;
    running_ = true;
    compareWhenDone_ = false;
    path_ = path;
    method_ = method;
    value_.clear();
    alsoMethods_.clear();
    alsoResults_.clear();
    listed_.reset();
    listVerdict_.reset();
    {
        std::lock_guard lock(shared_->lock);
        // Replaces a request the worker has not taken yet, so of several quick starts only the
        // last is run. A worker in the middle of a run sees the slot filled and cancels that run.
        shared_->pending = Shared::Request{request_, path, method, followList, alsoMethods};
    }
    shared_->wake.notify_all();
    if (listener_.begun) {
        listener_.begun();
    }
}

void FileCheck::cancel() {
    if (!running_) {
        return;
    }
    {
        std::lock_guard lock(shared_->lock);
        // Request numbers only grow: cancelling request 3 covers 1 and 2 as well and leaves a
        // later 4 alone.
        shared_->cancelledUpTo = request_;
        shared_->pending.reset();
    }
    shared_->wake.notify_all();
}

// Each turn of the loop serves one request. After the list lookup and again after the run it asks
// whether the request still counts, and only the check's end leaves the loop.
void FileCheck::work(std::shared_ptr<Shared> shared) {
    // The test sits inside the posted task because `alive` and `request_` belong to the owner's
    // thread and may change while the task waits its turn.
    const auto postTo = [&shared](quint64 request, std::function<void(FileCheck&)> task) {
        shared->poster([shared, request, task = std::move(task)] {
            if (shared->alive && shared->owner->request_ == request) {
                task(*shared->owner);
            }
        });
    };
    sumworks::EngineJob job(EngineKeys::take(), [shared, postTo](const sumworks::Notice& notice) {
        if (notice.kind == sumworks::Notice::Start) {
            shared->size = notice.value;
            // No real progress equals -1, so the first update of a run is posted even when it is
            // 0.
            shared->lastPermille = -1;
        } else if (notice.kind == sumworks::Notice::Update) {
            const int64_t size = shared->size;
            const double fraction =
                size > 0 ? std::min(1.0, static_cast<double>(notice.value) / size) : 0.0;
            // A tenth of a percent is as fine as a bar shows: the main loop gets no flood.
            const int permille = static_cast<int>(fraction * 1000);
            // For a size of 4,000,000 bytes, updates at 1,000,000 and 1,002,000 both give 250, and
            // only the first is posted.
            if (shared->lastPermille.exchange(permille) != permille) {
                // The tag is the request number given at the start of the run, so postTo drops
                // late progress of an older one.
                postTo(notice.tag, [fraction](FileCheck& check) {
                    if (check.listener_.progressed) {
                        check.listener_.progressed(fraction);
                    }
                });
            }
        } else if (notice.closing()) {
            std::lock_guard lock(shared->lock);
            shared->closings.push_back(notice);
            shared->wake.notify_all();
        }
    });

    const auto superseded = [&shared](quint64 id) {
        std::lock_guard lock(shared->lock);
        return shared->quit || shared->pending.has_value() || shared->cancelledUpTo >= id;
    };
    const auto fail = [&postTo](quint64 id, const QString& text) {
        postTo(id, [text](FileCheck& check) {
            check.running_ = false;
            if (check.listener_.failed) {
                check.listener_.failed(text);
            }
        });
    };
    // Also used for a request replaced by a newer one. There `request_` has moved on and postTo
    // drops the task, so the listener hears of a cancel only for the newest request.
    const auto tellCancelled = [&postTo](quint64 id) {
        postTo(id, [](FileCheck& check) {
            check.running_ = false;
            if (check.listener_.cancelled) {
                check.listener_.cancelled();
            }
        });
    };

    // The kind of the closing notice of a run that the check's end cut short, for the hook; stays
    // 0 when there was none.
    int closingAtQuit = 0;
    QString lastPath;
    for (;;) {
        Shared::Request request;
        {
            std::unique_lock lock(shared->lock);
            shared->wake.wait(lock, [&] { return shared->quit || shared->pending.has_value(); });
            if (shared->quit) {
                break;
            }
            request = *shared->pending;
            shared->pending.reset();
        }
        lastPath = request.path;

        ListedValue listed = ListedValue::find(request.path, shared->options);
        if (superseded(request.id)) {
            tellCancelled(request.id);
            continue;
        }
        QString method = canonicalHashName(request.method);
        // A listed value can be compared only with a hash of its own method, so a request that
        // follows the list gives up the chosen one.
        if (request.followList && listed.found() && listed.method != method) {
            method = listed.method;
        }
        if (method != request.method) {
            postTo(request.id, [method](FileCheck& check) {
                check.method_ = method;
                if (check.listener_.methodChosen) {
                    check.listener_.methodChosen(method);
                }
            });
        }
        const QByteArray nativePath = QFile::encodeName(request.path);
        {
            std::lock_guard lock(shared->lock);
            // Drops what earlier runs left behind; one that arrives later still is sorted out by
            // its run number below.
            shared->closings.clear();
        }
        // The list's method replaces the chosen one and the methods that came with it.
        QStringList alsoMethods = method == request.method ? request.alsoMethods : QStringList();
        sumworks::EngineJob::StartResult started;
        // Each refusal takes the last extra method away, until the engine accepts the rest or the
        // main method is started alone.
        for (;;) {
            if (alsoMethods.isEmpty()) {
                started = job.start(nativePath.constData(), hashMethodNumber(method), request.id);
                break;
            }
            std::vector<int32_t> numbers{hashMethodNumber(method)};
            for (const QString& name : std::as_const(alsoMethods)) {
                numbers.push_back(hashMethodNumber(name));
            }
            started = job.startMany(nativePath.constData(), numbers, request.id);
            if (started.status != sumworks::EngineJob::Status::Refused) {
                break;
            }
            alsoMethods.removeLast();  // a method this engine does not build
        }
        if (started.status != sumworks::EngineJob::Status::Started) {
            fail(request.id,
                 UiText::readFailed(started.status == sumworks::EngineJob::Status::OpenFailed
                                        ? ReadFailures::fromEngine(started.input.reason)
                                        : ReadFailure::ReadError));
            continue;
        }

        // Waits for the run's end; a cancel, a newer request or the check's end stops it first.
        sumworks::Notice closing;
        bool cancelSent = false;
        for (;;) {
            std::unique_lock lock(shared->lock);
            // Once the cancel is sent, only a closing notice can end the wait. Without
            // `cancelSent` the condition would stay true and the loop would send cancels without
            // pause.
            shared->wake.wait(lock, [&] {
                return !shared->closings.empty() ||
                       (!cancelSent && (shared->quit || shared->pending.has_value() ||
                                        shared->cancelledUpTo >= request.id));
            });
            if (!shared->closings.empty()) {
                closing = shared->closings.front();
                shared->closings.pop_front();
                if (closing.run == started.run) {
                    break;
                }
                continue;
            }
            // The listener needs this lock to queue the closing notice, so it is released before
            // calling into the engine.
            lock.unlock();
            job.cancel();
            cancelSent = true;
        }
        // Asked before the kind of the notice is looked at: a run that finished just ahead of its
        // cancel is still treated as cancelled.
        if (superseded(request.id)) {
            {
                std::lock_guard lock(shared->lock);
                if (shared->quit) {
                    closingAtQuit = closing.kind;
                    break;
                }
            }
            tellCancelled(request.id);
            continue;
        }
        if (closing.kind == sumworks::Notice::Cancelled) {
            tellCancelled(request.id);
            continue;
        }
        if (closing.kind != sumworks::Notice::Done) {
            fail(request.id, UiText::readFailed(ReadFailure::ReadError));
            continue;
        }
        const QString value = QString::fromStdString(closing.result);
        QStringList alsoResults;
        // The main method was put first in `numbers`, so index 0 is its result and the rest line
        // up with `alsoMethods`.
        for (size_t index = 1; index < closing.results.size(); ++index) {
            alsoResults << QString::fromStdString(closing.results[index]);
        }
        // Posted ahead of the signature check, so the value shows without waiting for it. The
        // check still counts as running until takeOutcome.
        postTo(request.id, [method, value](FileCheck& check) {
            check.value_ = value;
            if (check.listener_.hashed) {
                check.listener_.hashed(method, value);
            }
        });

        // The checksum files' verdict, with the file's own signature when the list has none.
        QStringList unbuilt = method == request.method ? request.alsoMethods : QStringList();
        // Refusals took names off the end, so the methods kept are the front of the list: if C of
        // A, B and C was dropped, two remain and mid(2) gives C.
        unbuilt = unbuilt.mid(alsoMethods.size());
        Outcome outcome{method, value, alsoMethods, alsoResults, unbuilt, listed, std::nullopt};
        // A hash of another method says nothing about the listed value, and the verdict then stays
        // empty unless the lists disagree, which needs no comparison.
        if (listed.found() && listed.method == method) {
            if (listed.fileSignaturePending) {
                outcome.listed.takeFileSignature(
                    ListedValue::checkFileSignature(request.path, shared->options));
            }
            const ListVerdict verdict = listVerdict(HashCompare::matches(value, listed.expected),
                                                    outcome.listed, listed.checksumFile);
            outcome.listVerdict = Verdict{verdict.text, verdict.tone, verdict.tip};
        } else if (listed.outcome == ListedValue::Outcome::Disagree) {
            outcome.listVerdict =
                Verdict{UiText::listsDisagree(listed.disagreeing), Tone::Warning, QString()};
        }
        postTo(request.id, [outcome](FileCheck& check) { check.takeOutcome(outcome); });
    }

    // Copied under the lock and called outside it, so that a hook may itself call setWorkerEndHook
    // without a deadlock.
    std::function<void(const QString&, int)> hook;
    {
        std::lock_guard lock(hookLock());
        hook = workerEndHook();
    }
    if (hook) {
        hook(lastPath, closingAtQuit);
    }
}

void FileCheck::takeOutcome(const Outcome& outcome) {
    // Cleared before showVerdict, which may start another run and set it again; clearing it
    // afterwards would hide that run.
    running_ = false;
    alsoMethods_ = outcome.alsoMethods;
    alsoResults_ = outcome.alsoResults;
    for (const QString& method : outcome.unbuilt) {
        if (!triedMethods_.contains(method)) {
            triedMethods_ << method;  // not to be asked for again for this value
        }
    }
    listed_ = outcome.listed;
    listVerdict_ = outcome.listVerdict;
    showVerdict();
}

void FileCheck::setPublishedValue(const QString& text) {
    published_ = text;
    triedMethods_.clear();
    // Tested before `value_`, which is filled while the signature check may still be going on;
    // judging then would miss the list's verdict.
    if (running_) {
        compareWhenDone_ = true;
        return;
    }
    if (!value_.isEmpty()) {
        showVerdict();
    }
}

// Tells the list's verdict, the one on the user's value, or one made from both. When decide asks
// for another run instead, that run's takeOutcome leads back here.
void FileCheck::showVerdict() {
    const auto tell = [this](const Verdict& verdict) {
        if (listener_.verdict) {
            listener_.verdict(verdict);
        }
    };
    compareWhenDone_ = false;
    if (HashCompare::trimmed(published_).isEmpty()) {
        tell(listVerdict_.value_or(Verdict{}));
        return;
    }
    HashCompare::Situation situation;
    situation.result = value_;
    situation.source = {path_, method_, false, alsoMethods_, alsoResults_};
    situation.compare = published_;
    situation.filePath = path_;
    situation.selectedMethod = method_;
    const QString compare = HashCompare::trimmed(published_);
    // A listed value alone is not enough: when the file was hashed with another method than the
    // list's, there is no list verdict and the user's value is judged alone.
    const bool listUsable = listed_ && listVerdict_.has_value();
    if (listUsable && listed_->found() && compare == listed_->expected) {
        situation.knownMethod = listed_->method;
    }
    situation.triedMethods = triedMethods_;
    const HashCompare::Decision decision = HashCompare::decide(situation);
    switch (decision.kind) {
        case HashCompare::Decision::RunFirst: {
            // The published value is of another method: the file is hashed with that one.
            const QStringList tried = decision.triedMethods;
            // Passing false for `followList` keeps the worker from switching back to the list's
            // method, which would undo the choice made here.
            startWith(path_, decision.runMethod, false, decision.alsoMethods);
            triedMethods_ = tried;
            // startWith clears this flag, so it can be set only after that call.
            compareWhenDone_ = true;
            if (listener_.methodChosen) {
                listener_.methodChosen(decision.runMethod);
            }
            return;
        }
        case HashCompare::Decision::AfterRun:
            compareWhenDone_ = true;
            return;
        case HashCompare::Decision::Refused:
            // A mismatch with the list keeps its tone; every other tone becomes a warning.
            if (listUsable && listed_->found()) {
                // The checksum file's verdict stands; the user's text is why it is no green.
                tell({UiText::verdictWith(listVerdict_->text, decision.warning),
                      listVerdict_->tone == Tone::Mismatch ? Tone::Mismatch : Tone::Warning,
                      listVerdict_->tip});
                return;
            }
            tell({decision.warning, Tone::Warning, QString()});
            return;
        case HashCompare::Decision::Verdict:
            break;
    }
    // This round of tried methods is over, so a later comparison may try them again.
    triedMethods_.clear();
    if (listUsable && listed_->found() && decision.comparedOn.isEmpty() &&
        decision.compare == listed_->expected) {
        tell(*listVerdict_);  // the checksum file's own value, pasted again
        return;
    }
    if (listUsable) {
        const bool disagree = listed_->outcome == ListedValue::Outcome::Disagree;
        // When the lists disagree there is no single expected value, so the match is passed as
        // false without comparing.
        const ListVerdict verdict =
            pairVerdict(decision, !disagree && HashCompare::matches(value_, listed_->expected),
                        disagree, *listed_);
        tell({verdict.text, verdict.tone, verdict.tip});
        return;
    }
    const ListVerdict verdict = userVerdict(decision, decision.comparedOn);
    tell({verdict.text, verdict.tone, verdict.tip});
}
