// Reads the checksum files beside a named file, and checks their signatures, on a pool thread,
// one file at a time, so that naming a file in a crowded or slow folder, or gpg reading a large
// download, never holds the window.
#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <optional>

#include "listedvalue.h"

class ListedValueLookUp : public QObject {
    Q_OBJECT
public:
    explicit ListedValueLookUp(QObject* parent = nullptr);

    // How the reads started from now on go: whether signatures are checked, with which keys.
    void setOptions(const ListedValue::Options& options) { options_ = options; }

    // Starts reading for `path`, unless that is being read already; the answer of an earlier
    // read is dropped.
    void start(const QString& path);
    // Drops the current read: its answer is never reported. A start that waits for it still
    // hears when it has ended.
    void drop();
    bool isReading() const { return current_ != nullptr; }

    // Holds a run of `startPath` until the current read has ended, which readEnded() tells;
    // false, with nothing held, when nothing is being read.
    bool holdStart(const QString& startPath);
    // Lets go of the held start without telling it.
    void releaseStart() { held_.reset(); }
    bool holdsStart() const { return held_.has_value(); }
    // The file of the held start; empty when none is held.
    QString heldStartPath() const { return held_ ? held_->path : QString(); }

signals:
    // The answer of the current read, for the file it was started for (also when nothing lists
    // the file).
    void found(const ListedValue& value);
    // The read a held start waited for has ended (after found(), when it found a value).
    void readEnded(const QString& startPath);
    // The signature of the file itself that found() left pending, checked after the read on a
    // pool thread of its own: a held start does not wait for it.
    void fileSignatureChecked(const QString& path, const signatures::SignatureReport& report);

private:
    using Watcher = QFutureWatcher<ListedValue>;
    struct HeldStart {
        QString path;
        Watcher* read = nullptr;
    };

    void take(Watcher* read);
    void dropFileCheck();

    using FileCheck = QFutureWatcher<signatures::SignatureReport>;
    FileCheck* fileCheck_ = nullptr;

    Watcher* current_ = nullptr;
    QString currentPath_;
    ListedValue::Options options_;
    std::optional<HeldStart> held_;
};
