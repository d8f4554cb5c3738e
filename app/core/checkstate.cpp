/*
 * Keeps the comparison value, its origin and any listed value in step, and ties a result to the
 * run that gave it. The value and its origin change only through the edit, put and drop methods,
 * which also discard a waiting verdict once the listed value it was about is gone. Around a run,
 * takeAlsoMethods() picks the extra methods before it and takeRunResult() reads its texts after
 * it, using the names stored in `run`. situation() then gathers all of this for the comparison.
 */
#include "checkstate.h"

#include <utility>

bool CheckState::editValue(const QString& text, ValueOrigin origin) {
    if (text == value_) {
        return false;
    }
    value_ = text;
    if (listed_ && text != listed_->expected) {
        listed_.reset();
        waitingVerdict.reset();
    }
    if (text.isEmpty()) {
        origin_ = ValueOrigin::None;
    } else if (!listed_) {
        // Only putListedValue() makes a value a checksum file's; text has an origin.
        const bool given = origin == ValueOrigin::Typed || origin == ValueOrigin::Pasted;
        // An origin other than Typed or Pasted is stored as Typed, so an edit cannot pass itself
        // off as Listed.
        origin_ = given ? origin : ValueOrigin::Typed;
    }
    return true;
}

void CheckState::putListedValue(const ListedValue& listed) {
    listed_ = listed;
    value_ = listed.expected;
    origin_ = ValueOrigin::Listed;
}

void CheckState::dropListedValue() {
    if (!listed_) {
        return;
    }
    // Compared before the reset, which destroys the expected value needed here.
    const bool untouched = value_ == listed_->expected;
    listed_.reset();
    waitingVerdict.reset();
    if (untouched) {
        value_.clear();
        origin_ = ValueOrigin::None;
    }
}

bool CheckState::holdsUserValue() const {
    // The second test is on the untrimmed text: a listed value with a space added was forgotten by
    // editValue() and counts as the user's.
    return !HashCompare::trimmed(value_).isEmpty() && !(listed_ && value_ == listed_->expected);
}

const ListedValue* CheckState::answerAlongside(const QString& path, bool listsCompared) const {
    if (!listsCompared || !answer || answer->filePath != path || !holdsUserValue()) {
        return nullptr;
    }
    // Points into `answer`, so it must not be kept past a change of that member.
    return &*answer;
}

bool CheckState::holdsValueOfOtherFile(const QString& path) const {
    return usedValue && usedValue->filePath != path && value_ == usedValue->text;
}

bool CheckState::takeFileSignature(const QString& path, const signatures::SignatureReport& report) {
    bool named = false;
    if (answer && answer->filePath == path) {
        answer->takeFileSignature(report);
        named = true;
    }
    // The field's listed value is a separate copy from `answer`, so both need the report.
    if (listed_ && listed_->filePath == path) {
        listed_->takeFileSignature(report);
        named = true;
    }
    return named;
}

HashCompare::Situation CheckState::situation(bool running) const {
    HashCompare::Situation situation;
    situation.result = result;
    situation.source = resultSource;
    situation.compare = value_;
    situation.filePath = fileName;
    situation.selectedMethod = method;
    situation.running = running;
    const QString compare = HashCompare::trimmed(value_);
    // The listed value may outlast a change of the file box, so its method counts only for its own
    // file.
    if (listed_ && compare == listed_->expected && fileName == listed_->filePath) {
        situation.knownMethod = listed_->method;
    }
    if (tried.filePath == fileName && tried.value == compare) {
        situation.triedMethods = tried.methods;
    }
    return situation;
}

QStringList CheckState::takeAlsoMethods(const QString& path, const QString& chosen) {
    QStringList methods;
    if (also.filePath == path) {
        // The exchange empties `also`, so a second run of the file does not repeat the request.
        methods = std::exchange(also, {}).methods;
    } else if (holdsUserValue()) {
        // The user's value may be of another method of the same length: hash those too.
        const HashCompare::PastedValue pasted =
            HashCompare::readValue(HashCompare::trimmed(value_));
        const QStringList valueMethods = HashCompare::methodsOfValue(pasted.value);
        if (pasted.kind == HashCompare::PastedValue::Value && pasted.method.isEmpty() &&
            valueMethods.contains(chosen)) {
            methods = valueMethods;
        }
    }
    methods.removeAll(chosen);
    return methods;
}

void CheckState::takeRunResult(const QString& texts) {
    // Splitting an empty text still yields one empty entry, so takeFirst() has something to take.
    QStringList alsoResults = texts.split(u' ');
    result = alsoResults.takeFirst();
    // Texts pair with methods from the front. With also methods A, B, C and the texts "x y", x is
    // the result, y belongs to A, and B and C go to `tried`.
    resultSource = {run.fileName, run.hashName, false, run.alsoMethods.mid(0, alsoResults.size()),
                    alsoResults};
    // Methods the engine does not build gave no result: they are not tried again for the value.
    if (alsoResults.size() < run.alsoMethods.size()) {
        const QString compare = HashCompare::trimmed(value_);
        // Another file or value starts the list afresh; otherwise the methods add up over runs.
        if (tried.filePath != run.fileName || tried.value != compare) {
            tried = {run.fileName, compare, {}};
        }
        tried.methods << run.alsoMethods.mid(alsoResults.size());
    }
}

void CheckState::pasteResult(const QString& text) {
    result = text;
    resultSource = {};
}

void CheckState::clearResult() {
    waitingVerdict.reset();
    result.clear();
    resultSource = {};
}
