// Loads a checksum file into a ListRun for the verify window: starts the read (VerifyListFeed),
// hands the run each batch of entries as it comes, and tells the window, in typed signals, what
// it has to show beside the rows: the list's signature, improper lines, and why nothing (or not
// everything) could be read. The window only connects to it.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "signature_check.h"
#include "verifylistfeed.h"

class ListRun;

class VerifyListLoad : public QObject {
    Q_OBJECT
public:
    // Feeds `run`, which must outlive this object.
    explicit VerifyListLoad(ListRun* run, QObject* parent = nullptr);

    // Reads `checksumFile` (as given), whose names are taken relative to its own folder, in
    // place of a read still going; the run starts with the first entries. Returns at once.
    void start(const QString& checksumFile, VerifyListFeed::Options options);
    // Drops the read going, without a signal.
    void stop();
    bool isReading() const { return feed_->isReading(); }
    // The improper lines of the list read last, so far.
    int improperCount() const { return improperCount_; }

signals:
    // The list's signature, when one was checked; with the first batch.
    void signatureRead(const std::optional<signatures::SignatureReport>& signature);
    // A warning for the window's message line.
    void warned(const QString& text);
    // Improper lines met since the last time; `total` counts all of the list's so far.
    void improperLinesRead(const QStringList& lines, int total);
    // Rows for entries about to go to the run, which reports on them as soon as it takes them:
    // where each one's name as written begins in its path.
    void rowsComing(const QList<int>& nameStarts);
    // The run has taken entries `first` to `last`.
    void rowsTaken(int first, int last);
    // A batch has been taken in.
    void batchTaken();
    // Nothing is to be checked: the file was refused or listed no entry.
    void nothingToCheck();

private:
    void take(const VerifyListFeed::Batch& batch);

    ListRun* run_ = nullptr;
    VerifyListFeed* feed_ = nullptr;
    QString listName_;  // the checksum file's name, as the texts name it
    int improperCount_ = 0;
    bool signed_ = false;          // the list's signature was checked
    bool toldUnverified_ = false;  // its clear signature was said to be unchecked
};
