/*
 * Walks the given paths on a pool thread and turns what it finds into list entries, which travel
 * in batches through a QPromise to a QFutureWatcher and leave as signals on the feed's own thread.
 * The watcher pointer is the only state of the feed: null means no walk is going, and a changed
 * pointer marks an older walk as dropped. Cancelling is cooperative, as the walk looks for it
 * after each batch it hands over.
 */
#include "hashlistfeed.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <string>
#include <vector>

#include "spinning_disks.h"
#include "tree_walk.h"

namespace {

// Has no default case, so that a compiler can warn about a new kind left out; a value that matches
// no case ends as Unreadable.
ListRun::Skip skipOf(checksums::WalkEntryKind kind) {
    switch (kind) {
        case checksums::WalkEntryKind::File:
            return ListRun::Skip::None;
        case checksums::WalkEntryKind::Link:
            return ListRun::Skip::Link;
        case checksums::WalkEntryKind::Fifo:
            return ListRun::Skip::Fifo;
        case checksums::WalkEntryKind::Socket:
            return ListRun::Skip::Socket;
        case checksums::WalkEntryKind::CharacterDevice:
            return ListRun::Skip::CharacterDevice;
        case checksums::WalkEntryKind::BlockDevice:
            return ListRun::Skip::BlockDevice;
        case checksums::WalkEntryKind::Loop:
            return ListRun::Skip::Loop;
        case checksums::WalkEntryKind::Unreadable:
            break;
    }
    return ListRun::Skip::Unreadable;
}

// Walks on a pool thread: `report` takes each batch and returns false to stop.
template <typename Report>
void walk(const std::vector<std::string>& arguments, int method, Report&& report) {
    const checksums::RelativeNames names(arguments);
    HashListFeed::Batch batch;
    batch.commonFolder = QByteArray::fromStdString(names.CommonFolder());
    // Ends in exactly one slash even for the root. For "/home/a" the prefix is "/home/a/", 8 bytes
    // long, so the name in "/home/a/b/c.txt" starts at byte 8, the offset stored in nameStarts.
    const QByteArray prefix =
        batch.commonFolder.endsWith('/') ? batch.commonFolder : batch.commonFolder + '/';
    checksums::TreeWalk walker(arguments);
    checksums::SpinningDisks disks;
    checksums::WalkEntry walked;
    QElapsedTimer clock;
    clock.start();
    bool more = true;
    while (more) {
        more = walker.Next(walked);
        if (more) {
            ListRun::Entry entry;
            entry.path = prefix + QByteArray::fromStdString(names.Of(walked));
            entry.method = method;
            entry.skip = skipOf(walked.kind);
            if (entry.skip == ListRun::Skip::None) {
                entry.look = ListRun::lookAt(entry.path, disks, entry.spinning);
            }
            if (entry.skip == ListRun::Skip::Unreadable) {
                entry.failure = checksums::ReadFailureOfErrno(walked.error);
            }
            batch.entries << std::move(entry);
            batch.nameStarts << static_cast<int>(prefix.size());
        }
        // Only the first batch carries the common folder; the ones made after a report leave it
        // empty. So the first goes out after a single entry, or with none when the walk is empty,
        // and later ones wait for a limit or the end.
        const bool first = !batch.commonFolder.isEmpty();
        if (!more || first || batch.entries.size() >= HashListFeed::kBatchEntries ||
            clock.elapsed() >= HashListFeed::kBatchMs) {
            if (!report(std::move(batch))) {
                return;
            }
            batch = HashListFeed::Batch{};
            clock.restart();
        }
    }
}

}  // namespace

HashListFeed::HashListFeed(QObject* parent) : QObject(parent) {
    qRegisterMetaType<HashListFeed::Batch>();
}

HashListFeed::~HashListFeed() {
    stop();
}

void HashListFeed::stop() {
    // Disconnecting comes first, so that neither the cancel nor results still queued reach the
    // slots. The pool thread is not waited for: it ends by itself after its next batch.
    if (walker_ != nullptr) {
        walker_->disconnect(this);
        walker_->future().cancel();
        // Later: this may be called from one of its own signals.
        walker_->deleteLater();
        walker_ = nullptr;
    }
}

void HashListFeed::start(const QStringList& paths, int method) {
    stop();
    // Relative names are taken against the current folder now, not when the walk begins.
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<size_t>(paths.size()));
    for (const QString& path : paths) {
        arguments.push_back(
            QFile::encodeName(QDir::current().absoluteFilePath(path)).toStdString());
    }
    walker_ = new QFutureWatcher<Batch>(this);
    const QFutureWatcher<Batch>* walker = walker_;
    connect(walker_, &QFutureWatcherBase::resultsReadyAt, this, [this, walker](int begin, int end) {
        // A receiver of batchReady may call stop() or start(), which changes walker_. The
        // comparison with the captured pointer is therefore made before each result, not once for
        // the range.
        for (int result = begin; result < end && walker == walker_; ++result) {
            emit batchReady(walker_->resultAt(result));
        }
    });
    connect(walker_, &QFutureWatcherBase::finished, this, [this, walker] {
        if (walker != walker_) {
            return;
        }
        // Cleared before the signal, so that isWalking() is already false in the receiver and a
        // start() made there is not undone afterwards.
        walker_->deleteLater();
        walker_ = nullptr;
        emit finished();
    });
    // The arguments are moved into the task, which shares nothing with the feed but the promise
    // and so can outlive it.
    walker_->setFuture(QtConcurrent::run(
        [](QPromise<Batch>& promise, const std::vector<std::string>& arguments, int method) {
            walk(arguments, method, [&promise](Batch&& batch) {
                promise.addResult(std::move(batch));
                return !promise.isCanceled();
            });
        },
        std::move(arguments), method));
}
