// Reads a checksum file for the verify window on a pool thread and hands its entries over in
// batches while it reads, so that checking starts long before a list of a million lines is read
// and memory grows with the entries, not with the file's text.
//
// A list that has a signature (a detached one beside it, or a clear signature in its first
// kHeadBytes) is read once, whole, into memory: its signature is checked over those bytes and
// its entries are taken from the same bytes (of a clear-signed list whose signature is good,
// from the signed text alone), so a file that reads differently a second time cannot slip in
// entries the signature does not cover. Any other list streams from the one descriptor opened.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "checksum_file.h"
#include "listrun.h"
#include "signature_check.h"

template <typename T>
class QFutureWatcher;

class VerifyListFeed : public QObject {
    Q_OBJECT
public:
    // A batch goes out after this many entries (the first ones sooner), or after this long when
    // the disk is slow.
    static constexpr int kFirstBatchEntries = 1024;
    static constexpr int kBatchEntries = 16384;
    static constexpr int kBatchMs = 100;
    // Batches that piled up are handed over together up to this many rows (entries and
    // improper lines) per turn of the event loop.
    static constexpr int kRowsPerTurn = 2 * kBatchEntries;
    // Where a clear signature is looked for before a list is streamed.
    static constexpr std::size_t kHeadBytes = 64 * 1024;
    // A signed list is held whole to check its signature; a larger one is refused.
    static constexpr std::size_t kMaxSignedListBytes = std::size_t{1} << 30;

    struct Options {
        bool checkSignature = true;
        signatures::Settings signatureSettings;
        // For tests: called on the pool thread once the first bytes of the list are read.
        std::function<void()> afterFirstRead;
    };

    struct Batch {
        // The first batch says whether the list is taken, and what its signature is.
        bool first = false;
        checksums::LoadError error = checksums::LoadError::None;  // refused: no entries follow
        std::optional<signatures::SignatureReport> signature;     // when one was checked
        QList<ListRun::Entry> entries;
        QList<int> nameStarts;      // where the name as written begins in each entry's path
        QStringList improperLines;  // as the window shows them
        bool clearSigned = false;   // a clear signature was met that nobody verified
        // The last batch: the list has been read to its end, or reading failed (errno).
        bool last = false;
        int readError = 0;

        // Takes in the batch that followed this one.
        void append(Batch&& later);
    };

    explicit VerifyListFeed(QObject* parent = nullptr);
    // A read still going is told to stop; nothing is emitted afterwards.
    ~VerifyListFeed() override;

    // Reads `checksumFile`, whose relative names are taken from `folder` (absolute, in the file
    // system's encoding), dropping a read still going. Returns at once.
    void start(const QByteArray& checksumFile, const QByteArray& folder, Options options);
    // Drops the read going, without a signal.
    void stop();
    bool isReading() const { return reader_ != nullptr; }

signals:
    // The batches of one read in their order; the first and the last may be one.
    void batchReady(const VerifyListFeed::Batch& batch);

private:
    void takeBatches();

    // Where the pool thread leaves its batches until this object's thread takes them: the
    // future carries only a count, so that nothing of a list is held twice.
    struct Channel;

    QFutureWatcher<int>* reader_ = nullptr;
    std::shared_ptr<Channel> channel_;
};

Q_DECLARE_METATYPE(VerifyListFeed::Batch)
