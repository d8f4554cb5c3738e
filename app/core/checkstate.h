// One check in the main window as a plain value: the file named, the method chosen, the value
// it is compared with and where that came from, the result and the run that gave it, and what
// the checksum files beside the file said. CheckFlow holds one, changes it on each event and
// draws from it; nothing in it is read back from a window.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "hashcompare.h"
#include "listedvalue.h"

class CheckState {
public:
    // Where the text in the comparison field came from.
    enum class ValueOrigin {
        None,    // the field is empty
        Typed,   // typed by the user, or a value put there edited since
        Pasted,  // put there whole: from the clipboard or from the result field
        Listed,  // a checksum file's value for the named file, untouched since
    };
    // The file and method of a run, as they stood when it started.
    struct Run {
        QString fileName;  // the file box text, not normalised
        QString hashName;  // "CRC16" ... "BLAKE3"
        // Methods hashed from the same read besides `hashName`, for a value of their length.
        QStringList alsoMethods;
    };
    // Of a value as long as the results of several methods: the methods the file was hashed
    // with for it without a match, kept while the file and the value stay the same.
    struct TriedMethods {
        QString filePath;
        QString value;
        QStringList methods;
    };
    // The methods the next run of `filePath` hashes along with the chosen one, from one read.
    struct AlsoMethods {
        QString filePath;
        QStringList methods;
    };
    // The run going hashes the file for the checksum file's value too (`secondSlot`: with
    // another method than the one chosen, at the same time).
    struct ListInRun {
        QString filePath;
        bool secondSlot = false;
    };
    // What the checksum file's value came to in the last run of the file, for the verdict on
    // the user's value to name both; `disagree`: the checksum files gave no value.
    struct ListOutcome {
        QString filePath;
        bool match = false;
        bool disagree = false;
    };
    // The comparison text of the last verdict on a value the user gave, and its file.
    struct UsedValue {
        QString filePath;
        QString text;
    };

    QString fileName;  // the file box text, not normalised
    QString method;    // one of hashMethodNames(); empty when none is chosen
    Run run;           // the run going, or the last one started
    QString result;    // the result field
    // Where `result` came from; a verdict names it when it is not the file and method chosen.
    HashCompare::Source resultSource;
    // What the checksum files beside the named file said, kept until another file is named or
    // the same one is named again.
    std::optional<ListedValue> answer;
    // A verdict on the listed value that waits for the check of the file's own signature.
    std::optional<HashCompare::Decision> waitingVerdict;
    // 比較 was pressed for the run that is going: compare again when it is done.
    bool compareWhenDone = false;
    TriedMethods tried;
    AlsoMethods also;
    std::optional<ListInRun> listInRun;
    std::optional<ListOutcome> listOutcome;
    std::optional<UsedValue> usedValue;

    // The comparison field, not trimmed.
    const QString& value() const { return value_; }
    ValueOrigin valueOrigin() const { return origin_; }
    // The checksum file's value the field holds, untouched since it was put there; null when
    // the field holds anything else.
    const ListedValue* listedValue() const { return listed_ ? &*listed_ : nullptr; }

    // An edit of the comparison field. The text it holds already is no edit (the field told
    // back what was drawn in it): nothing changes. Another text forgets a listed value, and an
    // empty one has no origin. Returns whether the text changed.
    bool editValue(const QString& text, ValueOrigin origin);
    // Puts a checksum file's value in the field.
    void putListedValue(const ListedValue& listed);
    // Forgets the listed value; when the field still holds it, the field is emptied.
    void dropListedValue();
    // A value the user gave, in the comparison field: neither empty nor a checksum file's.
    bool holdsUserValue() const;
    // The checksum file's answer for `path`, when it is compared along with the user's value
    // in each run of the file (`listsCompared`: the setting to look for checksum files).
    const ListedValue* answerAlongside(const QString& path, bool listsCompared) const;
    // Whether the field holds the value of a verdict on another file than `path`.
    bool holdsValueOfOtherFile(const QString& path) const;
    // The check of `path`'s own signature, for what was read for it; whether anything was.
    bool takeFileSignature(const QString& path, const signatures::SignatureReport& report);

    // What 比較 decides on: the fields, where the result came from, what is known of the value.
    HashCompare::Situation situation(bool running) const;
    // The methods a run of `path` with `chosen` hashes besides it: those 比較 asked for (taken
    // once), or those of the user's value's length when it names no method.
    QStringList takeAlsoMethods(const QString& path, const QString& chosen);
    // Takes the texts of the run (the chosen method's first, then `run.alsoMethods`' in turn)
    // as the result of `run`; methods that gave none are not tried again for the value.
    void takeRunResult(const QString& texts);
    // The result field holds text from elsewhere than a run.
    void pasteResult(const QString& text);
    // The result field is empty, and nothing waits to be told of it.
    void clearResult();

private:
    QString value_;
    ValueOrigin origin_ = ValueOrigin::None;
    std::optional<ListedValue> listed_;
};
