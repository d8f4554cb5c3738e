#include "verifylistfeed.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "checksum_lines.h"
#include "file_reading.h"
#include "spinning_disks.h"
#include "verifytext.h"

namespace {

using checksums::LoadError;
using Batch = VerifyListFeed::Batch;

void dropByteOrderMark(std::string& text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) {
        text.erase(0, kByteOrderMark.size());
    }
}

// Reads the list on a pool thread: `hand` takes each batch and returns false to stop.
template <typename Hand>
void readList(const QByteArray& checksumFile, const QByteArray& folder,
              const VerifyListFeed::Options& options, Hand&& hand) {
    Batch batch;
    batch.first = true;
    const auto refuse = [&](LoadError error) {
        batch.error = error;
        batch.last = true;
        hand(std::move(batch));
    };
    const std::string path = checksumFile.toStdString();
    LoadError error = LoadError::None;
    int errnoValue = 0;
    const checksums::UniqueFd fd(checksums::OpenChecksumFileToRead(path, error, errnoValue));
    if (fd.get() < 0) {
        refuse(error);
        return;
    }
    // Everything below comes from this one descriptor: a name swapped meanwhile changes nothing.
    const bool detached = options.checkSignature &&
                          !signatures::FindSignatureFiles(path, signatures::Signed::List).empty();
    std::string text;
    bool whole = detached;
    error = detached ? checksums::ReadOpenChecksumFile(
                           fd.get(), VerifyListFeed::kMaxSignedListBytes, text, errnoValue)
                     : checksums::ReadChecksumFileHead(fd.get(), VerifyListFeed::kHeadBytes, text,
                                                       whole, errnoValue);
    if (options.afterFirstRead) {
        options.afterFirstRead();
    }
    // A clear-signed list, or a signify signature holding the list (OpenBSD's SHA256.sig).
    const bool clearSigned =
        options.checkSignature && !detached &&
        (signatures::IsClearSigned(text) || signatures::IsSignifyEmbedded(text));
    if (error == LoadError::None && clearSigned && !whole) {
        error = checksums::ReadOpenChecksumFile(fd.get(), VerifyListFeed::kMaxSignedListBytes, text,
                                                errnoValue);
        whole = true;
    }
    if (error != LoadError::None) {
        refuse(error);
        return;
    }
    // No checksum file holds a NUL; a streamed list is judged by its head, and a line further
    // on that holds one is an improper line.
    if (text.find('\0') != std::string::npos) {
        refuse(LoadError::Binary);
        return;
    }
    if (detached || clearSigned) {
        const bool textAsGiven = detached;
        signatures::ListCheck check = signatures::CheckListSignature(
            path, textAsGiven ? std::move(text) : text, options.signatureSettings);
        // Of a clear-signed list whose signature is good, only the signed text counts.
        if (textAsGiven || check.report.state == signatures::SignatureState::Good) {
            text = std::move(check.text);
        }
        batch.signature = std::move(check.report);
    }
    dropByteOrderMark(text);
    checksums::ChecksumEntryReader reader(
        whole ? checksums::ChecksumFileReader(std::move(text))
              : checksums::ChecksumFileReader(fd.get(), std::move(text)),
        path);

    // The path `sha256sum -c` would open when run in `folder`: an absolute name as it stands,
    // any other joined to the folder without resolving "..", which the file system does.
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    int batchEntries = VerifyListFeed::kFirstBatchEntries;
    checksums::SpinningDisks disks;
    QElapsedTimer clock;
    clock.start();
    checksums::ChecksumEntry entry;
    checksums::NumberedLine line;
    for (;;) {
        const checksums::ChecksumEntryReader::Got got = reader.Next(entry, line);
        if (got == checksums::ChecksumEntryReader::Got::Entry) {
            ListRun::Entry run;
            const bool absolute = !entry.name.empty() && entry.name.front() == '/';
            // Made to size: a million paths are held while their list is checked.
            run.path.reserve((absolute ? 0 : prefix.size()) +
                             static_cast<qsizetype>(entry.name.size()));
            if (!absolute) {
                run.path.append(prefix);
            }
            run.path.append(entry.name.data(), static_cast<qsizetype>(entry.name.size()));
            run.method = entry.method == nullptr ? 0 : entry.method->engineNumber;
            run.expected = QByteArray::fromStdString(entry.expected);
            run.look = ListRun::lookAt(run.path, disks, run.spinning);
            batch.entries << std::move(run);
            batch.nameStarts << (absolute ? 0 : static_cast<int>(prefix.size()));
        } else if (got == checksums::ChecksumEntryReader::Got::Improper) {
            batch.improperLines << VerifyText::improperLine(line.number,
                                                            QString::fromStdString(line.text));
        }
        const bool end = got == checksums::ChecksumEntryReader::Got::End;
        if (end || batch.entries.size() + batch.improperLines.size() >= batchEntries ||
            clock.elapsed() >= VerifyListFeed::kBatchMs) {
            batch.clearSigned = reader.ClearSigned();
            batch.last = end;
            batch.readError = end ? reader.Error() : 0;
            if (!hand(std::move(batch)) || end) {
                return;
            }
            batch = Batch{};
            batchEntries = std::min(2 * batchEntries, VerifyListFeed::kBatchEntries);
            clock.restart();
        }
    }
}

}  // namespace

struct VerifyListFeed::Channel {
    std::mutex mutex;
    std::deque<Batch> batches;
};

void VerifyListFeed::Batch::append(Batch&& later) {
    entries.append(std::move(later.entries));
    nameStarts.append(std::move(later.nameStarts));
    improperLines.append(std::move(later.improperLines));
    clearSigned = clearSigned || later.clearSigned;
    last = later.last;
    readError = later.readError;
}

VerifyListFeed::VerifyListFeed(QObject* parent) : QObject(parent) {
    qRegisterMetaType<VerifyListFeed::Batch>();
}

VerifyListFeed::~VerifyListFeed() {
    stop();
}

void VerifyListFeed::stop() {
    if (reader_ != nullptr) {
        reader_->disconnect(this);
        reader_->future().cancel();
        // Later: this may be called from its own signal.
        reader_->deleteLater();
        reader_ = nullptr;
        channel_.reset();
    }
}

void VerifyListFeed::takeBatches() {
    const std::shared_ptr<Channel> channel = channel_;
    if (!channel) {
        return;
    }
    // Batches that piled up while the window was busy go out together, since the views' work
    // for an insertion grows with the rows already there; but not too many at once, so that
    // one turn of the event loop stays short.
    std::optional<Batch> batch;
    bool more = false;
    {
        const std::lock_guard lock(channel->mutex);
        while (!channel->batches.empty() &&
               (!batch || batch->entries.size() + batch->improperLines.size() < kRowsPerTurn)) {
            if (batch) {
                batch->append(std::move(channel->batches.front()));
            } else {
                batch = std::move(channel->batches.front());
            }
            channel->batches.pop_front();
        }
        more = !channel->batches.empty();
    }
    if (!batch) {
        return;  // taken in at an earlier notice
    }
    if (batch->last) {
        stop();
    } else if (more) {
        QTimer::singleShot(0, this, &VerifyListFeed::takeBatches);
    }
    emit batchReady(*batch);
}

void VerifyListFeed::start(const QByteArray& checksumFile, const QByteArray& folder,
                           Options options) {
    stop();
    channel_ = std::make_shared<Channel>();
    reader_ = new QFutureWatcher<int>(this);
    connect(reader_, &QFutureWatcherBase::resultsReadyAt, this, &VerifyListFeed::takeBatches);
    reader_->setFuture(QtConcurrent::run(
        [](QPromise<int>& promise, const std::shared_ptr<Channel>& channel,
           const QByteArray& checksumFile, const QByteArray& folder, const Options& options) {
            int handed = 0;
            readList(checksumFile, folder, options, [&](Batch&& batch) {
                {
                    const std::lock_guard lock(channel->mutex);
                    channel->batches.push_back(std::move(batch));
                }
                promise.addResult(++handed);
                return !promise.isCanceled();
            });
        },
        channel_, checksumFile, folder, std::move(options)));
}
