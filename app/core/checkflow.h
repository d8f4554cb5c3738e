// The sequence from a named file to a verdict: the checksum files beside the file are read for
// its published value, the file is hashed, and the result is compared with that value or the
// one the user gave. The window tells it each edit of its fields as an event; the flow keeps
// the check in a CheckState and tells the window, through CheckView, what to draw.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include "checkstate.h"
#include "checkview.h"
#include "hashcompare.h"
#include "listedvalue.h"
#include "readfailure.h"

class CalcRun;
class ListedValueLookUp;
struct CheckVerdict;

class CheckFlow : public QObject {
    Q_OBJECT
public:
    using HashTask = CheckState::Run;

    // `view` must outlive the flow.
    explicit CheckFlow(CheckView& view, QObject* parent = nullptr);

    // Hashes the named file: after its checksum files have been read, when they are being read.
    void startRun();
    void startOrCancelRun();
    // The window is ready at once; the status says so when the engine has stopped the run.
    void cancelRun();
    // 比較: a verdict, or first a run of the named file with the method the value calls for.
    void compare();
    // The one way from a file just named to its verdict: its checksum files are read, it is
    // hashed, and the result compared when there is a value. A run of another file is
    // cancelled for it; a run or start of the same file goes on.
    void checkNamedFile();

    // The file box text changed, whoever changed it: the file the next start names.
    void fileEdited(const QString& text);
    // A file was named: its checksum files are read when the comparison field is empty. Their
    // answer is kept for the file until another file is named or this one is named again.
    void fileNamed(const QString& path);
    // The method list's choice changed; empty when nothing is chosen.
    void methodChosen(const QString& name);
    // The comparison field changed: a value the user gives always wins over a checksum file's.
    // The text the field holds already is no edit: the field tells back what the flow drew.
    void valueEdited(const QString& text);
    // A value put in the comparison field whole, from the clipboard or the result field.
    void valuePasted(const QString& text);
    // The result field's text changed: drawn by the flow, or put there some other way.
    void resultEdited(const QString& text);
    // The result field was filled from elsewhere than a run: it names no file or method.
    void resultPasted(const QString& text);

    void setCompareWithChecksumFiles(bool compare);
    // Whether the signatures of checksum files (and of the named file itself) are checked, and
    // with which keys; checked with the library's default key sources unless told otherwise.
    void setCheckSignatures(bool check);
    void setSignatureSettings(const signatures::Settings& settings);

    CalcRun* calcRun() const { return calcRun_; }
    bool isRunning() const;
    const CheckState& state() const { return state_; }
    const HashTask& hashTask() const { return state_.run; }
    // Where the result field's text came from: the file and method of the run that gave it.
    const HashCompare::Source& resultSource() const { return state_.resultSource; }
    // The value of a checksum file that the comparison field holds, untouched since it was put
    // there for the named file; null when it holds anything else.
    const ListedValue* listedValue() const { return state_.listedValue(); }
    // What the checksum files beside the named file said, kept until another file is named or
    // the same one is named again; null before they have been read.
    const ListedValue* answer() const { return state_.answer ? &*state_.answer : nullptr; }

private:
    // Starts the run of `path` with the method chosen now; startRun's second half, once the
    // checksum files beside the file have been read (`waited`: read on a pool thread meanwhile).
    void beginRun(const QString& path, bool waited);
    void showCancelled();
    void showProgress(qint64 bytesDone, qint64 totalBytes, qint64 elapsedMs);
    void showResult(const QString& result, const QString& secondResult);
    void showReadFailure(ReadFailure reason);
    void clearResult();
    void showVerdict(const HashCompare::Decision& decision);
    void tell(const CheckVerdict& verdict, const HashCompare::Decision& decision);
    // Records `text` in the comparison field, then draws it there.
    void putValue(const QString& text, CheckState::ValueOrigin origin);
    // Records the method chosen, then selects it in the list.
    void chooseMethod(const QString& name);
    // The checksum file's answer for the named file, when it is compared along with the
    // user's value in each run of the file.
    const ListedValue* answerAlongside(const QString& path) const;
    // Empties the comparison field when it still holds the value of a verdict on another file.
    void dropValueOfOtherFile(const QString& path);
    // Reads the checksum files beside `path` unless the answer for it is kept.
    void lookUpFor(const QString& path);
    void takeAnswer(const ListedValue& value);
    void takeFileSignature(const QString& path, const signatures::SignatureReport& report);
    // What the answer means for the named file when it gives no value: status and hint.
    void showNoValue(bool afterRun);
    void showListedValue(const ListedValue& value);
    void forgetListedValue();
    void forgetAnswer();
    // Drops what was read for the file named before, and the value it put in the field.
    void namedAgain();
    void updateLookUpOptions();
    void showCalculating();

    CheckView& view_;
    CalcRun* calcRun_ = nullptr;
    // A start waits in it for the method a checksum file names, so that it is the one run.
    ListedValueLookUp* lookUp_ = nullptr;
    // The confirmed setting: look for checksum files that list a named file.
    bool compareWithChecksumFiles_ = true;
    bool checkSignatures_ = true;
    signatures::Settings signatureSettings_;
    CheckState state_;
};
