// One file's check in a file manager's properties tab: the file is hashed with a chosen method
// on the engine's threads, the checksum files beside it are read on a worker thread of the
// check's own, and the verdict is worded as the main window words it. Nothing of it runs on
// the file manager's main loop but the calls below and the listener's, which reach it through
// the poster the module supplies. Destroying the check cancels its run; no listener function
// is called after that.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "checkview.h"
#include "listedvalue.h"

class FileCheck {
public:
    using Task = std::function<void()>;
    // Runs `task` later on the thread that owns the check (the file manager's main loop); it is
    // called from other threads and must be safe there.
    using Poster = std::function<void(Task)>;

    struct Verdict {
        QString text;  // empty: nothing to compare the value with
        CheckView::Tone tone = CheckView::Tone::Normal;
        QString tip;
    };

    // Called on the owner's thread, through the poster; any may be left empty.
    struct Listener {
        std::function<void()> begun;                       // a run of the file started
        std::function<void(double)> progressed;            // 0 to 1
        std::function<void(const QString&)> methodChosen;  // the run uses this method
        std::function<void(const QString& method, const QString& value)> hashed;
        std::function<void(const QString& text)> failed;  // the run gave no value: why
        std::function<void()> cancelled;
        std::function<void(const Verdict&)> verdict;
    };

    FileCheck(Poster poster, Listener listener, ListedValue::Options options = {});
    ~FileCheck();
    FileCheck(const FileCheck&) = delete;
    FileCheck& operator=(const FileCheck&) = delete;

    // Hashes `path` with `method` (one of hashMethodNames()), cancelling a run still going.
    // With `followList`, a checksum file beside it that lists the file with another method
    // has it hashed with that one (methodChosen tells). When the published value is as long as
    // the results of other methods too, the same read hashes the file with those as well.
    void start(const QString& path, const QString& method, bool followList = true);
    void cancel();
    bool isRunning() const { return running_; }

    // A value published for the file (a hash, a checksum line, "sha256-BASE64"), compared with
    // the result as the main window compares its field: a value of another method has the
    // file hashed again with that method. Empty: the checksum files' verdict alone.
    void setPublishedValue(const QString& text);

    const QString& path() const { return path_; }
    const QString& method() const { return method_; }
    const QString& value() const { return value_; }
    // What the checksum files beside the file said in the last run; null before.
    const ListedValue* listed() const { return listed_ ? &*listed_ : nullptr; }

    // Told on the worker thread once it has stopped after the check was destroyed, with the
    // file of its last request and the closing notice's kind of a run that was going then (0
    // when none was). For tests.
    static void setWorkerEndHook(std::function<void(const QString& path, int closingKind)> hook);

private:
    struct Shared;
    struct Outcome;
    static void work(std::shared_ptr<Shared> shared);
    void takeOutcome(const Outcome& outcome);
    void startWith(const QString& path, const QString& method, bool followList,
                   const QStringList& alsoMethods);
    void showVerdict();

    std::shared_ptr<Shared> shared_;
    Listener listener_;
    quint64 request_ = 0;
    bool running_ = false;
    QString path_;
    QString method_;
    QString value_;
    QString published_;
    std::optional<ListedValue> listed_;
    std::optional<Verdict> listVerdict_;
    QStringList triedMethods_;
    // The other methods the last run hashed from its read, and their results in that order.
    QStringList alsoMethods_;
    QStringList alsoResults_;
    bool compareWhenDone_ = false;
};
