// A window that checks every file a checksum file lists: one row per entry with its name as
// written, method, size, progress and result in the verdict colours, sortable by any column, a
// summary line, the improper lines on request, switches that show only the problems or hide
// missing files, a line about the list's OpenPGP signature, copying of the selected rows and
// saving of the report in the words of `sha256sum -c`. Names are taken relative to the checksum
// file's folder. The checksum file is read (and its signature checked) on a pool thread, its
// rows added in batches while it is read, and the files are hashed on the run's engine lane, so
// the window never waits for a disk or for gpg and a list of any length is checked.
// A check that took long is announced when it ends. Closing the window cancels what is still
// going.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "signature_check.h"

#include "listrun.h"
#include "verifylistload.h"
#include "verifymodel.h"

class QAction;
class QCheckBox;
class QCloseEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QTreeView;
class VerifyFilter;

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
    ListRun* run() const { return run_; }
    // True while the checksum file is read or its list checked.
    bool isBusy() const { return load_->isReading() || run_->isRunning(); }

    // Whether lists opened from now on have their signature checked (on by default).
    void setCheckSignatures(bool check) { checkSignatures_ = check; }
    // Where keys are looked for; the defaults but in tests.
    void setSignatureSettings(const signatures::Settings& settings) {
        signatureSettings_ = settings;
    }
    // For tests: called on the pool thread once the first bytes of a list opened later are read.
    void setAfterFirstRead(std::function<void()> hook) { afterFirstRead_ = std::move(hook); }
    // The signature of the list shown, when one was checked.
    const std::optional<signatures::SignatureReport>& signature() const { return signature_; }

    // Checks that take at least this long are announced through checkEnded when they end.
    static constexpr qint64 kLongCheckMs = 5000;
    void setLongCheckMs(qint64 ms) { longCheckMs_ = ms; }

    // The report of the list as `sumwise-cli -c` writes it to a terminal, run in the checksum
    // file's folder: a line per decided entry in the list's order (names in their own bytes),
    // each unreadable one after the line that says why, then the closing warnings. Entries not
    // checked (cancelled) are left out.
    QByteArray report() const;
    // Writes report() to `file` through a temporary file renamed over it; false with the reason
    // in `error` when it cannot.
    bool saveReport(const QString& file, QString* error) const;
    // The selected rows as report lines, in the order shown, names as shown.
    QString selectedRowsText() const;
    void copySelectedRows() const;

signals:
    // A check that took kLongCheckMs or more has ended: what to tell the user, and whether
    // something failed (critical).
    void checkEnded(const QString& title, const QString& text, bool failed);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUi();
    void clear();
    void showMessage(const QString& text);
    void showSummary();
    void showImproperLines();
    void applyFilters();
    void showSignature();
    void announceEnd();
    void askToSave();

    ListRun* run_ = nullptr;
    VerifyModel* model_ = nullptr;
    VerifyFilter* filter_ = nullptr;
    VerifyListLoad* load_ = nullptr;  // reads the checksum file opened last
    QTimer* summaryTimer_ = nullptr;
    QString checksumFile_;
    QLabel* fileLabel_ = nullptr;
    QLabel* message_ = nullptr;
    QTreeView* list_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* improperButton_ = nullptr;
    QPlainTextEdit* improperLines_ = nullptr;
    QCheckBox* hideMissing_ = nullptr;
    QCheckBox* problemsOnly_ = nullptr;
    QLabel* signatureLine_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QAction* copyAction_ = nullptr;
    QStringList improperWaiting_;  // improper lines not yet in improperLines_
    bool checkSignatures_ = true;
    signatures::Settings signatureSettings_;
    std::function<void()> afterFirstRead_;
    std::optional<signatures::SignatureReport> signature_;
    qint64 longCheckMs_ = kLongCheckMs;
    QElapsedTimer checkClock_;
    // The sort the user chose before showing only the problems, which sorts by result.
    int sortBeforeProblems_ = -1;
    Qt::SortOrder orderBeforeProblems_ = Qt::AscendingOrder;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};
