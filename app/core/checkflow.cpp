#include "checkflow.h"

#include <QFileInfo>
#include <utility>

#include "calcrun.h"
#include "checkverdict.h"
#include "listedvaluelookup.h"
#include "methodnames.h"
#include "progresstext.h"
#include "uitext.h"

using Tone = CheckView::Tone;
using ValueOrigin = CheckState::ValueOrigin;

CheckFlow::CheckFlow(CheckView& view, QObject* parent)
    : QObject(parent),
      view_(view),
      calcRun_(new CalcRun(this)),
      lookUp_(new ListedValueLookUp(this)) {
    connect(calcRun_, &CalcRun::begun, this, [this] { view_.setProgress(0); });
    connect(calcRun_, &CalcRun::progressed, this, &CheckFlow::showProgress);
    connect(calcRun_, &CalcRun::finished, this, &CheckFlow::showResult);
    connect(calcRun_, &CalcRun::failed, this, &CheckFlow::showReadFailure);
    connect(calcRun_, &CalcRun::cancelled, this, &CheckFlow::showCancelled);

    connect(lookUp_, &ListedValueLookUp::found, this, &CheckFlow::takeAnswer);
    connect(lookUp_, &ListedValueLookUp::fileSignatureChecked, this, &CheckFlow::takeFileSignature);
    connect(lookUp_, &ListedValueLookUp::readEnded, this,
            [this](const QString& path) { beginRun(path, true); });
}

bool CheckFlow::isRunning() const {
    return calcRun_->isRunning() || lookUp_->holdsStart();
}

void CheckFlow::setCompareWithChecksumFiles(bool compare) {
    compareWithChecksumFiles_ = compare;
    state_.answer.reset();
}

void CheckFlow::setCheckSignatures(bool check) {
    checkSignatures_ = check;
    updateLookUpOptions();
}

void CheckFlow::setSignatureSettings(const signatures::Settings& settings) {
    signatureSettings_ = settings;
    updateLookUpOptions();
}

void CheckFlow::updateLookUpOptions() {
    lookUp_->setOptions({checkSignatures_, signatureSettings_});
    // Read with other options, the answer kept may say otherwise now.
    state_.answer.reset();
}

// ---------------------------------------------------------------------------------------
// Edits of the window's fields

void CheckFlow::fileEdited(const QString& text) {
    state_.fileName = text;
}

void CheckFlow::methodChosen(const QString& name) {
    state_.method = name;
}

void CheckFlow::valueEdited(const QString& text) {
    const bool listed = state_.listedValue() != nullptr;
    state_.editValue(text, ValueOrigin::Typed);
    if (listed && state_.listedValue() == nullptr) {
        view_.setCompareHint(UiText::compareHint());
    }
}

void CheckFlow::valuePasted(const QString& text) {
    putValue(text, ValueOrigin::Pasted);
}

void CheckFlow::resultEdited(const QString& text) {
    state_.result = text;
}

void CheckFlow::resultPasted(const QString& text) {
    state_.pasteResult(text);
}

void CheckFlow::putValue(const QString& text, ValueOrigin origin) {
    const bool listed = state_.listedValue() != nullptr;
    state_.editValue(text, origin);
    if (listed && state_.listedValue() == nullptr) {
        view_.setCompareHint(UiText::compareHint());
    }
    view_.setCompareText(text);
}

void CheckFlow::chooseMethod(const QString& name) {
    // As the list shows it: a name it does not hold leaves nothing chosen.
    const QString canonical = canonicalHashName(name);
    state_.method = hashMethodNames().contains(canonical) ? canonical : QString();
    view_.selectMethod(state_.method);
}

// ---------------------------------------------------------------------------------------
// Runs

void CheckFlow::startOrCancelRun() {
    if (isRunning()) {
        cancelRun();
    } else {
        startRun();
    }
}

void CheckFlow::checkNamedFile() {
    if (isRunning()) {
        // The file of the start waiting for its checksum files, or of the run going.
        const QString going =
            lookUp_->holdsStart() ? lookUp_->heldStartPath() : state_.run.fileName;
        if (going == state_.fileName) {
            return;
        }
        cancelRun();
    }
    namedAgain();
    if (state_.holdsUserValue() &&
        HashCompare::readValue(HashCompare::trimmed(state_.value())).kind ==
            HashCompare::PastedValue::Value) {
        // A value given before the file was named is compared with it: hashed with the value's
        // method, never with an earlier file's result.
        clearResult();
        compare();
        return;
    }
    startRun();
}

const ListedValue* CheckFlow::answerAlongside(const QString& path) const {
    return state_.answerAlongside(path, compareWithChecksumFiles_);
}

void CheckFlow::dropValueOfOtherFile(const QString& path) {
    if (!state_.usedValue || state_.usedValue->filePath == path) {
        return;
    }
    if (state_.holdsValueOfOtherFile(path)) {
        putValue(QString(), ValueOrigin::None);
    }
    state_.usedValue.reset();
}

void CheckFlow::showCalculating() {
    view_.setRunning(true);
    view_.setTrayTip(UiText::calculating());
    view_.setStatus(UiText::calculating(), Tone::Normal);
}

void CheckFlow::startRun() {
    // Whether or not the run starts, the result on display no longer answers for the file
    // and method now chosen.
    clearResult();
    const QString path = state_.fileName;
    if (path.isEmpty()) {
        view_.setStatus(UiText::noFileName(), Tone::Warning);
        return;
    }
    lookUpFor(path);
    if (lookUp_->holdStart(path)) {
        // The checksum files beside the file may name the method to run: the run begins when
        // they have been read. The window looks busy meanwhile, and the button cancels.
        showCalculating();
        return;
    }
    beginRun(path, false);
}

void CheckFlow::beginRun(const QString& path, bool waited) {
    // A start refused here leaves the tray as it was, unless a waiting start has set it.
    auto refuse = [this, waited](const QString& text) {
        view_.setRunning(false);
        view_.setStatus(text, Tone::Warning);
        if (waited) {
            view_.setTrayTip(text);
        }
    };
    const QString method = state_.method;
    if (method.isEmpty()) {
        refuse(UiText::noMethod());
        return;
    }
    // A checksum file that lists the file is compared too, with the user's value, in this run:
    // with its own method at the same time when that is another.
    state_.listInRun.reset();
    const ListedValue* alongside = answerAlongside(path);
    const bool listRuns = alongside != nullptr && alongside->found();
    const bool secondSlot = listRuns && alongside->method != method;
    const QStringList alsoMethods = state_.takeAlsoMethods(path, method);
    QList<int> methods{hashMethodNumber(method)};
    for (const QString& name : alsoMethods) {
        methods << hashMethodNumber(name);
    }
    calcRun_->start(path, methods, secondSlot ? hashMethodNumber(alongside->method) : 0);
    // A file that cannot be opened is told later, through showReadFailure; it was named for a
    // run all the same.
    view_.addToHistory(path);
    state_.run = {path, method, alsoMethods};
    if (listRuns) {
        state_.listInRun = CheckState::ListInRun{path, secondSlot};
    }
    // A checksum file's value for this file is compared as soon as the run is done.
    const ListedValue* listed = state_.listedValue();
    if (listed != nullptr && listed->filePath == path && listed->method == method) {
        state_.compareWhenDone = true;
    }
    showCalculating();
}

void CheckFlow::cancelRun() {
    state_.compareWhenDone = false;
    state_.listInRun.reset();
    state_.listOutcome.reset();
    view_.setRunning(false);
    if (lookUp_->holdsStart()) {
        // Nothing has reached the engine yet: there is nothing to wait for.
        lookUp_->releaseStart();
        showCancelled();
        return;
    }
    calcRun_->cancel();
}

void CheckFlow::showCancelled() {
    view_.setStatus(UiText::cancelled(), Tone::Normal);
    view_.setTrayTip(UiText::cancelled());
}

void CheckFlow::showProgress(qint64 bytesDone, qint64 totalBytes, qint64 elapsedMs) {
    const std::optional<ProgressText::Line> line =
        ProgressText::statusLine(bytesDone, totalBytes, elapsedMs);
    if (!line) {
        return;
    }
    view_.setProgress(line->percent);
    view_.setStatus(line->text, Tone::Normal);
    view_.setTrayTip(UiText::typeLabel() + state_.run.hashName + UiText::lineBreak() + line->text);
}

void CheckFlow::showResult(const QString& texts, const QString& secondResult) {
    view_.setRunning(false);
    // A run of several methods gives their texts in turn: the chosen method's first.
    state_.takeRunResult(texts);
    const CheckState::Run& run = state_.run;
    view_.showResult(state_.result, UiText::fileLabel() + QFileInfo(run.fileName).fileName() +
                                        UiText::lineBreak() + UiText::typeLabel() + run.hashName);
    view_.setTrayTip(UiText::done());
    // The checksum file's value is told with the user's, which is compared now in any case.
    const std::optional<CheckState::ListInRun> listRun = std::exchange(state_.listInRun, {});
    const ListedValue* alongside = answerAlongside(run.fileName);
    if (listRun && alongside != nullptr && alongside->found() &&
        listRun->filePath == run.fileName) {
        const QString& listResult = listRun->secondSlot ? secondResult : state_.result;
        state_.listOutcome = CheckState::ListOutcome{
            run.fileName, HashCompare::matches(listResult, alongside->expected), false};
        state_.compareWhenDone = true;
    } else if (alongside != nullptr && alongside->outcome == ListedValue::Outcome::Disagree) {
        state_.listOutcome = CheckState::ListOutcome{run.fileName, false, true};
        state_.compareWhenDone = true;
    }
    if (std::exchange(state_.compareWhenDone, false)) {
        compare();
    } else {
        showNoValue(true);
    }
}

void CheckFlow::showReadFailure(ReadFailure reason) {
    // The file could not be read to its end: no result, and the window is ready again.
    view_.setRunning(false);
    state_.compareWhenDone = false;
    state_.listInRun.reset();
    state_.listOutcome.reset();
    clearResult();
    view_.setStatus(UiText::readFailed(reason), Tone::Warning);
    view_.setTrayTip(UiText::readFailed(reason));
}

void CheckFlow::clearResult() {
    state_.clearResult();
    view_.clearResult();
}

// ---------------------------------------------------------------------------------------
// Compare

void CheckFlow::compare() {
    const HashCompare::Situation situation = state_.situation(isRunning());
    const HashCompare::Decision decision = HashCompare::decide(situation);
    putValue(decision.compare, state_.valueOrigin());
    switch (decision.kind) {
        case HashCompare::Decision::AfterRun:
            state_.compareWhenDone = true;
            break;
        case HashCompare::Decision::RunFirst:
            // The published value says which method it is: hash the named file with it.
            state_.tried = {situation.filePath, decision.compare, decision.triedMethods};
            state_.also = {situation.filePath, decision.alsoMethods};
            chooseMethod(decision.runMethod);
            startRun();
            state_.compareWhenDone = isRunning();
            break;
        case HashCompare::Decision::Verdict:
            state_.tried = {};
            showVerdict(decision);
            break;
        case HashCompare::Decision::Refused:
            state_.tried = {};
            tell(CheckVerdict::ofRefused(state_, decision, compareWithChecksumFiles_), decision);
            break;
    }
}

void CheckFlow::showVerdict(const HashCompare::Decision& decision) {
    tell(CheckVerdict::of(state_, decision, compareWithChecksumFiles_), decision);
}

void CheckFlow::tell(const CheckVerdict& verdict, const HashCompare::Decision& decision) {
    if (verdict.onUserValue) {
        state_.usedValue = CheckState::UsedValue{state_.fileName, state_.value()};
    }
    switch (verdict.kind) {
        case CheckVerdict::Kind::Tell:
            view_.showVerdict(verdict.verdict.text, verdict.verdict.tone, verdict.verdict.tip,
                              state_.fileName);
            break;
        case CheckVerdict::Kind::WaitForSignature:
            state_.waitingVerdict = decision;
            view_.setStatus(UiText::checkingSignature(), Tone::Normal);
            break;
        case CheckVerdict::Kind::WarnOnly:
            view_.setStatus(verdict.verdict.text, Tone::Warning);
            break;
    }
}

// ---------------------------------------------------------------------------------------
// Values from checksum files

void CheckFlow::fileNamed(const QString& path) {
    state_.fileName = path;
    namedAgain();
    lookUpFor(path);
}

void CheckFlow::namedAgain() {
    dropValueOfOtherFile(state_.fileName);
    state_.listOutcome.reset();
    // Named anew, a file's checksum files are read again: they may have changed meanwhile.
    if (state_.listedValue() != nullptr) {
        forgetListedValue();
    }
    forgetAnswer();
}

void CheckFlow::lookUpFor(const QString& path) {
    dropValueOfOtherFile(path);
    if (state_.listOutcome && state_.listOutcome->filePath != path) {
        state_.listOutcome.reset();
    }
    if (const ListedValue* listed = state_.listedValue()) {
        if (listed->filePath == path) {
            return;
        }
        // Found for another file, the value would only be compared with this one by mistake.
        forgetListedValue();
    }
    if (state_.answer && state_.answer->filePath != path) {
        forgetAnswer();
    }
    if (!compareWithChecksumFiles_ || path.isEmpty()) {
        lookUp_->drop();  // nothing it finds could be shown
        return;
    }
    if (state_.answer) {
        // Read already for this file: naming it and then pressing 実行 reads its lists once. A
        // value the user gave stays in the field; the list's is compared along with it.
        if (state_.answer->found() && HashCompare::trimmed(state_.value()).isEmpty()) {
            showListedValue(*state_.answer);
        }
        return;
    }
    lookUp_->start(path);
}

void CheckFlow::takeAnswer(const ListedValue& value) {
    // Only for the file still named: a file named since wins over what was found.
    if (state_.fileName != value.filePath || !compareWithChecksumFiles_) {
        return;
    }
    state_.answer = value;
    // A value the user gave meanwhile wins over a checksum file's.
    if (!HashCompare::trimmed(state_.value()).isEmpty()) {
        return;
    }
    if (value.found()) {
        showListedValue(value);
    } else {
        showNoValue(false);
    }
}

void CheckFlow::showNoValue(bool afterRun) {
    const std::optional<ListedValue>& answer = state_.answer;
    if (!answer || answer->found() || answer->filePath != state_.fileName ||
        !compareWithChecksumFiles_ || !HashCompare::trimmed(state_.value()).isEmpty()) {
        return;
    }
    if (answer->outcome == ListedValue::Outcome::Disagree) {
        // No value to compare with: neither a match nor a mismatch can be told.
        if (afterRun || !isRunning()) {
            view_.setStatus(UiText::listsDisagree(answer->disagreeing), Tone::Warning);
        }
        return;
    }
    view_.setCompareHint(UiText::noListHint());
    if (afterRun) {
        view_.setStatus(UiText::doneWithoutList(), Tone::Normal);
    }
}

void CheckFlow::showListedValue(const ListedValue& value) {
    state_.putListedValue(value);
    view_.setCompareText(value.expected);
    chooseMethod(value.method);
    QString hint = UiText::listedValueHint(value.checksumFile);
    if (value.unverifiedSignature()) {
        hint += UiText::lineBreak() + UiText::unverifiedSignature(value.checksumFile);
    }
    view_.setCompareHint(hint);
}

void CheckFlow::takeFileSignature(const QString& path, const signatures::SignatureReport& report) {
    if (!state_.takeFileSignature(path, report)) {
        return;
    }
    if (const std::optional<HashCompare::Decision> waiting =
            std::exchange(state_.waitingVerdict, {})) {
        showVerdict(*waiting);
    }
}

void CheckFlow::forgetListedValue() {
    const QString before = state_.value();
    // A value still untouched goes with it.
    state_.dropListedValue();
    view_.setCompareHint(UiText::compareHint());
    if (state_.value() != before) {
        view_.setCompareText(state_.value());
    }
}

void CheckFlow::forgetAnswer() {
    if (state_.answer && !state_.answer->found()) {
        view_.setCompareHint(UiText::compareHint());
    }
    state_.answer.reset();
}
