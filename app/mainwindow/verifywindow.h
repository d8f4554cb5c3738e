// A window that checks every file a checksum file lists: one row per entry with its name as
// written, method, size, progress and result in the verdict colours, a summary line, the
// improper lines on request, and a switch that hides missing files. Names are taken relative
// to the checksum file's folder. Closing the window cancels what is still going.
#pragma once

#include <QString>
#include <QWidget>

#include "verifyrun.h"

class QCheckBox;
class QCloseEvent;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

class VerifyWindow : public QWidget {
    Q_OBJECT
public:
    enum Column { NameColumn, MethodColumn, SizeColumn, ProgressColumn, ResultColumn };

    explicit VerifyWindow(QWidget* parent = nullptr);

    // Loads `checksumFile` and checks its entries, dropping a list that is still going. A file
    // that cannot be taken as a checksum file is named in a warning and nothing runs.
    void open(const QString& checksumFile);
    // The checksum file last opened, as given.
    QString checksumFile() const { return checksumFile_; }
    VerifyRun* run() const { return run_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildUi();
    void clear();
    void showMessage(const QString& text);
    void showEntry(int index, VerifyRun::State state);
    void showProgress(int index, qint64 bytesDone, qint64 totalBytes);
    void showSummary();
    void applyHideMissing();

    VerifyRun* run_ = nullptr;
    QString checksumFile_;
    QLabel* fileLabel_ = nullptr;
    QLabel* message_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* improperButton_ = nullptr;
    QPlainTextEdit* improperLines_ = nullptr;
    QCheckBox* hideMissing_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};
