// Feeds a ListRun the files to hash for a checksum list: the files given, and every regular
// file below the folders given, walked on a pool thread in the order and with the names of
// `find ARG -type f | LC_ALL=C sort`. Entries are handed over in batches while the walk goes,
// so hashing starts long before a large tree is walked. Links and special files below a folder
// come as skipped entries, folders that cannot be read as Unreadable ones with their reason.
//
// Each entry's path is the common folder of everything given joined with its name below it,
// so that a checksum file saved in that folder names exactly the files that were hashed.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

#include "listrun.h"

template <typename T>
class QFutureWatcher;

class HashListFeed : public QObject {
    Q_OBJECT
public:
    // A batch goes out after this many entries, or after this long when the disk is slow.
    static constexpr int kBatchEntries = 2048;
    static constexpr int kBatchMs = 100;

    struct Batch {
        QByteArray commonFolder;  // absolute, in the file system's encoding; "/" for the root
        QList<ListRun::Entry> entries;
        QList<int> nameStarts;  // where each entry's name below the common folder begins
    };

    explicit HashListFeed(QObject* parent = nullptr);
    // A walk still going is told to stop; nothing is emitted afterwards.
    ~HashListFeed() override;

    // Walks `paths` (files and folders) for `method`, dropping a walk still going. Returns at once.
    void start(const QStringList& paths, int method);
    // Drops the walk going, without a signal.
    void stop();
    bool isWalking() const { return walker_ != nullptr; }

signals:
    // The first batch comes even for an empty walk, with the common folder.
    void batchReady(const HashListFeed::Batch& batch);
    void finished();

private:
    QFutureWatcher<Batch>* walker_ = nullptr;
};

Q_DECLARE_METATYPE(HashListFeed::Batch)
