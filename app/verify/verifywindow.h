// A window that checks every file a checksum file lists: one row per entry with its name as
// written, method, size, progress and result in the verdict colours, a summary line, the
// improper lines on request, and a switch that hides missing files. Names are taken relative
// to the checksum file's folder. The checksum file is read on a pool thread and the files are
// hashed on the run's engine lane, so the window never waits for a disk. Closing the window
// cancels what is still going.
#pragma once

#include <QString>
#include <QWidget>

#include "verifymodel.h"
#include "verifyrun.h"

class QCheckBox;
class QCloseEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeView;
class VerifyFilter;
template <typename T>
class QFutureWatcher;

class VerifyWindow : public QWidget {
    Q_OBJECT
public:
    enum Column {
        NameColumn = VerifyModel::NameColumn,
        MethodColumn = VerifyModel::MethodColumn,
        SizeColumn = VerifyModel::SizeColumn,
        ProgressColumn = VerifyModel::ProgressColumn,
        ResultColumn = VerifyModel::ResultColumn
    };

    // How often the summary line changes at most while a list goes.
    static constexpr int kSummaryMs = 250;

    explicit VerifyWindow(QWidget* parent = nullptr);
    ~VerifyWindow() override;

    // Loads `checksumFile` and checks its entries, dropping a list that is still loading or
    // going. Returns at once. A file that cannot be taken as a checksum file is named in a
    // warning and nothing runs.
    void open(const QString& checksumFile);
    // The checksum file last opened, as given.
    QString checksumFile() const { return checksumFile_; }
    VerifyRun* run() const { return run_; }
    // True while the checksum file is read or its list checked.
    bool isBusy() const { return loader_ != nullptr || run_->isRunning(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Loaded;

    // Reads the checksum file and makes the run's list of it; called on a pool thread.
    static Loaded load(const QByteArray& checksumFile, const QByteArray& folder);
    void buildUi();
    void clear();
    void dropLoad();
    void showLoaded(const Loaded& loaded);
    void showMessage(const QString& text);
    void showSummary();
    void applyHideMissing();

    VerifyRun* run_ = nullptr;
    VerifyModel* model_ = nullptr;
    VerifyFilter* filter_ = nullptr;
    QFutureWatcher<Loaded>* loader_ = nullptr;  // reads the checksum file opened last
    QTimer* summaryTimer_ = nullptr;
    QString checksumFile_;
    QLabel* fileLabel_ = nullptr;
    QLabel* message_ = nullptr;
    QTreeView* list_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* improperButton_ = nullptr;
    QPlainTextEdit* improperLines_ = nullptr;
    QCheckBox* hideMissing_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};
