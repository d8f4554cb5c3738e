// A window that hashes the files given and every file below the folders given, and saves the
// results as a checksum file in the folder that holds them all. The list is the verify window's
// (ListRun, VerifyModel, a tree view): the same columns, unreadable-file reasons and batches,
// with each file's hash in the result column. The walk (HashListFeed) and the hashing go at the
// same time; the method can be changed at any time, which starts the list again.
#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "hashlistfeed.h"
#include "hashlistsave.h"
#include "listrun.h"
#include "verifymodel.h"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeView;
template <typename T>
class QFutureWatcher;

class HashListWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSummaryMs = 250;

    // Asked before an existing file is replaced; true replaces it.
    using OverwriteQuestion = std::function<bool(const QString& path)>;

    explicit HashListWindow(QWidget* parent = nullptr);
    ~HashListWindow() override;

    // Hashes `paths` (files and folders) with `method` (an engine method number), dropping a
    // list still going. Returns at once.
    void open(const QStringList& paths, int method);
    int method() const;
    // Absolute; empty until the walk has found it.
    QString commonFolder() const { return commonFolder_; }
    ListRun* run() const { return run_; }
    // True while the files are walked or hashed.
    bool isBusy() const { return feed_->isWalking() || run_->isRunning(); }

    // The name a list in `form` of the current method is saved under by default.
    QString defaultListName(checksums::ListForm form) const;
    // The form of the current method unless BSD lines are chosen.
    checksums::ListForm formFor(bool bsd) const;
    // The list's lines in `form`, leaving out the file `fileName` of the common folder.
    HashListText listText(checksums::ListForm form, const QString& fileName) const;
    // Saves the list as `fileName` in the common folder, on a pool thread; an existing file is
    // replaced only when the overwrite question says so. saveFinished follows.
    void saveAs(const QString& fileName, checksums::ListForm form);
    // The default asks the user in a dialog.
    void setOverwriteQuestion(OverwriteQuestion question) { askOverwrite_ = std::move(question); }
    // The message line under the list (outcomes of saving and copying).
    QString message() const;

public slots:
    // The save step: the file name and the line form, then saveAs().
    void chooseSave();
    // Puts the lines a save would write on the clipboard.
    void copyLines();

signals:
    void saveFinished(bool saved);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Saving;

    void buildUi();
    void restart();
    void stop();
    void takeBatch(const HashListFeed::Batch& batch);
    void showSummary();
    void showMessage(const QString& text, bool warning);
    void updateButtons();
    void writeList(const QByteArray& path, const HashListText& text, bool replace);

    ListRun* run_ = nullptr;
    VerifyModel* model_ = nullptr;
    HashListFeed* feed_ = nullptr;
    QFutureWatcher<Saving>* saver_ = nullptr;
    QTimer* summaryTimer_ = nullptr;
    QElapsedTimer clock_;  // since the list started
    qint64 tookMs_ = -1;   // how long the whole list took, once it is done
    QStringList paths_;
    QString commonFolder_;
    OverwriteQuestion askOverwrite_;

    QLabel* folderLabel_ = nullptr;
    QComboBox* methods_ = nullptr;
    QTreeView* list_ = nullptr;
    QLabel* summary_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};
