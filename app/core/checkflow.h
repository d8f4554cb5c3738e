// The sequence from a named file to a verdict: the checksum files beside the file are read for
// its published value, the file is hashed, and the result is compared with that value or the
// one the user gave. The fields it reads and changes are the window's, through CheckView.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "checkview.h"
#include "hashcompare.h"
#include "listedvalue.h"
#include "readfailure.h"

class CalcRun;
class ListedValueLookUp;

class CheckFlow : public QObject {
    Q_OBJECT
public:
    struct HashTask {
        QString fileName;  // the file box text as it stood at the start, not normalised
        QString hashName;  // "CRC16" ... "BLAKE3"
        // Methods hashed from the same read besides `hashName`, for a value of their length.
        QStringList alsoMethods;
    };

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

    // A file was named: its checksum files are read when the comparison field is empty. Their
    // answer is kept for the file until another file is named or this one is named again.
    void fileNamed(const QString& path);
    // The comparison field changed: a value the user gives always wins over a checksum file's.
    void compareTextChanged();
    // The result field was filled from elsewhere than a run.
    void resultPasted() { resultSource_ = {}; }

    void setCompareWithChecksumFiles(bool compare);
    // Whether the signatures of checksum files (and of the named file itself) are checked, and
    // with which keys; checked with the library's default key sources unless told otherwise.
    void setCheckSignatures(bool check);
    void setSignatureSettings(const signatures::Settings& settings);

    CalcRun* calcRun() const { return calcRun_; }
    bool isRunning() const;
    const HashTask& hashTask() const { return hashTask_; }
    // Where the result field's text came from: the file and method of the run that gave it.
    const HashCompare::Source& resultSource() const { return resultSource_; }
    // The value of a checksum file that the comparison field holds, untouched since it was put
    // there for the named file; null when it holds anything else.
    const ListedValue* listedValue() const { return listed_ ? &*listed_ : nullptr; }
    // What the checksum files beside the named file said, kept until another file is named or
    // the same one is named again; null before they have been read.
    const ListedValue* answer() const { return answer_ ? &*answer_ : nullptr; }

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
    // A value the user gave, in the comparison field: neither empty nor a checksum file's.
    bool holdsUserValue() const;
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

    CheckView& view_;
    CalcRun* calcRun_ = nullptr;
    // A start waits in it for the method a checksum file names, so that it is the one run.
    ListedValueLookUp* lookUp_ = nullptr;
    // The confirmed setting: look for checksum files that list a named file.
    bool compareWithChecksumFiles_ = true;

    HashTask hashTask_;
    // Where the text in the result field came from; a verdict names it when it is not the
    // file and method now chosen.
    HashCompare::Source resultSource_;
    // 比較 was pressed for the run that is going: compare again when it is done.
    bool compareWhenDone_ = false;
    // Of a value as long as the results of several methods: the methods the file was hashed
    // with for it without a match, kept while the file and the value stay the same.
    struct TriedMethods {
        QString filePath;
        QString value;
        QStringList methods;
    };
    TriedMethods tried_;
    // The methods the next run of `filePath` hashes along with the chosen one, from one read.
    struct AlsoMethods {
        QString filePath;
        QStringList methods;
    };
    AlsoMethods also_;
    std::optional<ListedValue> listed_;
    std::optional<ListedValue> answer_;
    // A verdict on the listed value that waits for the check of the file's own signature.
    std::optional<HashCompare::Decision> waitingVerdict_;
    // The run going hashes the file for the checksum file's value too (`secondSlot`: with
    // another method than the one chosen, at the same time).
    struct ListInRun {
        QString filePath;
        bool secondSlot = false;
    };
    std::optional<ListInRun> listInRun_;
    // What the checksum file's value came to in the last run of the file, for the verdict on
    // the user's value to name both; `disagree`: the checksum files gave no value.
    struct ListOutcome {
        QString filePath;
        bool match = false;
        bool disagree = false;
    };
    std::optional<ListOutcome> listOutcome_;
    // The comparison text of the last verdict on a value the user gave, and its file.
    struct UsedValue {
        QString filePath;
        QString text;
    };
    std::optional<UsedValue> usedValue_;
    bool checkSignatures_ = true;
    signatures::Settings signatureSettings_;
};
