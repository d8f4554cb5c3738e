#include "checkflow.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <utility>

#include "calcrun.h"
#include "listedvaluelookup.h"
#include "listverdict.h"
#include "methodnames.h"
#include "progresstext.h"
#include "uitext.h"

using Tone = CheckView::Tone;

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
    answer_.reset();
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
    answer_.reset();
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
        const QString going = lookUp_->holdsStart() ? lookUp_->heldStartPath() : hashTask_.fileName;
        if (going == view_.fileName()) {
            return;
        }
        cancelRun();
    }
    namedAgain();
    if (holdsUserValue() &&
        HashCompare::readValue(HashCompare::trimmed(view_.compareText())).kind ==
            HashCompare::PastedValue::Value) {
        // A value given before the file was named is compared with it: hashed with the value's
        // method, never with an earlier file's result.
        clearResult();
        compare();
        return;
    }
    startRun();
}

bool CheckFlow::holdsUserValue() const {
    return !HashCompare::trimmed(view_.compareText()).isEmpty() &&
           !(listed_ && view_.compareText() == listed_->expected);
}

const ListedValue* CheckFlow::answerAlongside(const QString& path) const {
    if (!compareWithChecksumFiles_ || !answer_ || answer_->filePath != path || !holdsUserValue()) {
        return nullptr;
    }
    return &*answer_;
}

void CheckFlow::dropValueOfOtherFile(const QString& path) {
    if (!usedValue_ || usedValue_->filePath == path) {
        return;
    }
    if (view_.compareText() == usedValue_->text) {
        view_.setCompareText(QString());
    }
    usedValue_.reset();
}

void CheckFlow::startRun() {
    // Whether or not the run starts, the result on display no longer answers for the file
    // and method now chosen.
    clearResult();
    const QString path = view_.fileName();
    if (path.isEmpty()) {
        view_.setStatus(UiText::noFileName(), Tone::Warning);
        return;
    }
    lookUpFor(path);
    if (lookUp_->holdStart(path)) {
        // The checksum files beside the file may name the method to run: the run begins when
        // they have been read. The window looks busy meanwhile, and the button cancels.
        view_.setRunning(true);
        view_.setTrayTip(UiText::calculating());
        view_.setStatus(UiText::calculating(), Tone::Normal);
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
    const QString method = view_.selectedMethod();
    if (method.isEmpty()) {
        refuse(UiText::noMethod());
        return;
    }
    // A checksum file that lists the file is compared too, with the user's value, in this run:
    // with its own method at the same time when that is another.
    listInRun_.reset();
    const ListedValue* alongside = answerAlongside(path);
    const bool listRuns = alongside != nullptr && alongside->found();
    const bool secondSlot = listRuns && alongside->method != method;
    QList<int> methods{hashMethodNumber(method)};
    QStringList alsoMethods;
    if (also_.filePath == path) {
        alsoMethods = std::exchange(also_, {}).methods;
    } else if (holdsUserValue()) {
        // The user's value may be of another method of the same length: hash those too.
        const HashCompare::PastedValue pasted =
            HashCompare::readValue(HashCompare::trimmed(view_.compareText()));
        const QStringList valueMethods = HashCompare::methodsOfValue(pasted.value);
        if (pasted.kind == HashCompare::PastedValue::Value && pasted.method.isEmpty() &&
            valueMethods.contains(method)) {
            alsoMethods = valueMethods;
        }
    }
    alsoMethods.removeAll(method);
    for (const QString& name : std::as_const(alsoMethods)) {
        methods << hashMethodNumber(name);
    }
    const CalcRun::Start started =
        calcRun_->start(path, methods, secondSlot ? hashMethodNumber(alongside->method) : 0);
    if (started == CalcRun::Start::PathTooLong) {
        refuse(UiText::pathTooLong());
        return;
    }
    // A file that cannot be opened is told later, through showReadFailure; it was named for a
    // run all the same.
    view_.addToHistory(path);
    hashTask_ = {path, method, alsoMethods};
    if (listRuns) {
        listInRun_ = ListInRun{path, secondSlot};
    }
    // A checksum file's value for this file is compared as soon as the run is done.
    if (listed_ && listed_->filePath == path && listed_->method == method) {
        compareWhenDone_ = true;
    }
    view_.setRunning(true);
    view_.setTrayTip(UiText::calculating());
    view_.setStatus(UiText::calculating(), Tone::Normal);
}

void CheckFlow::cancelRun() {
    compareWhenDone_ = false;
    listInRun_.reset();
    listOutcome_.reset();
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
    view_.setTrayTip(UiText::typeLabel() + hashTask_.hashName + UiText::lineBreak() + line->text);
}

void CheckFlow::showResult(const QString& texts, const QString& secondResult) {
    view_.setRunning(false);
    // A run of several methods gives their texts in turn: the chosen method's first.
    QStringList alsoResults = texts.split(u' ');
    const QString result = alsoResults.takeFirst();
    const QString fileName = QFileInfo(hashTask_.fileName).fileName();
    view_.showResult(result, UiText::fileLabel() + fileName + UiText::lineBreak() +
                                 UiText::typeLabel() + hashTask_.hashName);
    resultSource_ = {hashTask_.fileName, hashTask_.hashName, false,
                     hashTask_.alsoMethods.mid(0, alsoResults.size()), alsoResults};
    // Methods the engine does not build gave no result: they are not tried again for the value.
    if (alsoResults.size() < hashTask_.alsoMethods.size()) {
        const QString compare = HashCompare::trimmed(view_.compareText());
        if (tried_.filePath != hashTask_.fileName || tried_.value != compare) {
            tried_ = {hashTask_.fileName, compare, {}};
        }
        tried_.methods << hashTask_.alsoMethods.mid(alsoResults.size());
    }
    view_.setTrayTip(UiText::done());
    // The checksum file's value is told with the user's, which is compared now in any case.
    const std::optional<ListInRun> listRun = std::exchange(listInRun_, {});
    const ListedValue* alongside = answerAlongside(hashTask_.fileName);
    if (listRun && alongside != nullptr && alongside->found() &&
        listRun->filePath == hashTask_.fileName) {
        const QString& listResult = listRun->secondSlot ? secondResult : result;
        listOutcome_ = ListOutcome{hashTask_.fileName,
                                   HashCompare::matches(listResult, alongside->expected), false};
        compareWhenDone_ = true;
    } else if (alongside != nullptr && alongside->outcome == ListedValue::Outcome::Disagree) {
        listOutcome_ = ListOutcome{hashTask_.fileName, false, true};
        compareWhenDone_ = true;
    }
    if (compareWhenDone_) {
        compareWhenDone_ = false;
        compare();
    } else {
        showNoValue(true);
    }
}

void CheckFlow::showReadFailure(ReadFailure reason) {
    // The file could not be read to its end: no result, and the window is ready again.
    view_.setRunning(false);
    compareWhenDone_ = false;
    listInRun_.reset();
    listOutcome_.reset();
    clearResult();
    view_.setStatus(UiText::readFailed(reason), Tone::Warning);
    view_.setTrayTip(UiText::readFailed(reason));
}

void CheckFlow::clearResult() {
    waitingVerdict_.reset();
    view_.clearResult();
    resultSource_ = {};
}

// ---------------------------------------------------------------------------------------
// Compare

void CheckFlow::compare() {
    HashCompare::Situation situation;
    situation.result = view_.resultText();
    situation.source = resultSource_;
    situation.compare = view_.compareText();
    situation.filePath = view_.fileName();
    situation.selectedMethod = view_.selectedMethod();
    situation.running = isRunning();
    const QString compare = HashCompare::trimmed(situation.compare);
    if (listed_ && compare == listed_->expected && situation.filePath == listed_->filePath) {
        situation.knownMethod = listed_->method;
    }
    if (tried_.filePath == situation.filePath && tried_.value == compare) {
        situation.triedMethods = tried_.methods;
    }
    const HashCompare::Decision decision = HashCompare::decide(situation);
    view_.setCompareText(decision.compare);
    switch (decision.kind) {
        case HashCompare::Decision::AfterRun:
            compareWhenDone_ = true;
            break;
        case HashCompare::Decision::RunFirst:
            // The published value says which method it is: hash the named file with it.
            tried_ = {situation.filePath, decision.compare, decision.triedMethods};
            also_ = {situation.filePath, decision.alsoMethods};
            view_.selectMethod(decision.runMethod);
            startRun();
            compareWhenDone_ = isRunning();
            break;
        case HashCompare::Decision::Verdict:
            tried_ = {};
            showVerdict(decision);
            break;
        case HashCompare::Decision::Refused:
            tried_ = {};
            if (const ListedValue* list = answerAlongside(situation.filePath);
                list != nullptr && listOutcome_ && listOutcome_->filePath == situation.filePath &&
                !listOutcome_->disagree) {
                // The checksum file's verdict stands; the user's text is why it is no green.
                const ListVerdict onList =
                    listVerdict(listOutcome_->match, *list, list->checksumFile);
                view_.showVerdict(UiText::verdictWith(onList.text, decision.warning),
                                  onList.tone == Tone::Mismatch ? Tone::Mismatch : Tone::Warning,
                                  onList.tip);
                break;
            }
            // Said in the window only: there is no verdict to tell elsewhere.
            view_.setStatus(decision.warning, Tone::Warning);
            break;
    }
}

void CheckFlow::showVerdict(const HashCompare::Decision& decision) {
    // A verdict on the named file against a checksum file's value names that checksum file and
    // says what its signature is worth.
    if (decision.comparedOn.isEmpty() && listed_ && decision.compare == listed_->expected &&
        view_.fileName() == listed_->filePath) {
        if (listed_->fileSignaturePending) {
            // Told once gpg has read the file: a verdict without its signature could be green.
            waitingVerdict_ = decision;
            view_.setStatus(UiText::checkingSignature(), Tone::Normal);
            return;
        }
        const ListVerdict verdict = listVerdict(decision.match, *listed_, listed_->checksumFile);
        view_.showVerdict(verdict.text, verdict.tone, verdict.tip);
        return;
    }
    // Naming another file drops this value: it was compared with this one.
    const QString filePath = view_.fileName();
    usedValue_ = UsedValue{filePath, view_.compareText()};
    const ListedValue* list = answerAlongside(filePath);
    if (list != nullptr && listOutcome_ && listOutcome_->filePath == filePath) {
        if (list->fileSignaturePending) {
            waitingVerdict_ = decision;
            view_.setStatus(UiText::checkingSignature(), Tone::Normal);
            return;
        }
        const ListVerdict verdict =
            pairVerdict(decision, listOutcome_->match, listOutcome_->disagree, *list);
        view_.showVerdict(verdict.text, verdict.tone, verdict.tip);
        return;
    }
    const ListVerdict verdict = userVerdict(decision, decision.comparedOn);
    view_.showVerdict(verdict.text, verdict.tone, verdict.tip);
}

// ---------------------------------------------------------------------------------------
// Values from checksum files

void CheckFlow::fileNamed(const QString& path) {
    namedAgain();
    lookUpFor(path);
}

void CheckFlow::namedAgain() {
    dropValueOfOtherFile(view_.fileName());
    listOutcome_.reset();
    // Named anew, a file's checksum files are read again: they may have changed meanwhile.
    if (listed_ && view_.compareText() == listed_->expected) {
        forgetListedValue();
        view_.setCompareText(QString());
    }
    forgetAnswer();
}

void CheckFlow::lookUpFor(const QString& path) {
    dropValueOfOtherFile(path);
    if (listOutcome_ && listOutcome_->filePath != path) {
        listOutcome_.reset();
    }
    if (listed_) {
        if (listed_->filePath == path) {
            return;
        }
        // Found for another file, the value would only be compared with this one by mistake.
        const bool untouched = view_.compareText() == listed_->expected;
        forgetListedValue();
        if (untouched) {
            view_.setCompareText(QString());
        }
    }
    if (answer_ && answer_->filePath != path) {
        forgetAnswer();
    }
    if (!compareWithChecksumFiles_ || path.isEmpty()) {
        lookUp_->drop();  // nothing it finds could be shown
        return;
    }
    if (answer_) {
        // Read already for this file: naming it and then pressing 実行 reads its lists once. A
        // value the user gave stays in the field; the list's is compared along with it.
        if (answer_->found() && HashCompare::trimmed(view_.compareText()).isEmpty()) {
            showListedValue(*answer_);
        }
        return;
    }
    lookUp_->start(path);
}

void CheckFlow::takeAnswer(const ListedValue& value) {
    // Only for the file still named: a file named since wins over what was found.
    if (view_.fileName() != value.filePath || !compareWithChecksumFiles_) {
        return;
    }
    answer_ = value;
    // A value the user gave meanwhile wins over a checksum file's.
    if (!HashCompare::trimmed(view_.compareText()).isEmpty()) {
        return;
    }
    if (answer_->found()) {
        showListedValue(*answer_);
    } else {
        showNoValue(false);
    }
}

void CheckFlow::showNoValue(bool afterRun) {
    if (!answer_ || answer_->found() || answer_->filePath != view_.fileName() ||
        !compareWithChecksumFiles_ || !HashCompare::trimmed(view_.compareText()).isEmpty()) {
        return;
    }
    if (answer_->outcome == ListedValue::Outcome::Disagree) {
        // No value to compare with: neither a match nor a mismatch can be told.
        if (afterRun || !isRunning()) {
            view_.setStatus(UiText::listsDisagree(answer_->disagreeing), Tone::Warning);
        }
        return;
    }
    view_.setCompareHint(UiText::noListHint());
    if (afterRun) {
        view_.setStatus(UiText::doneWithoutList(), Tone::Normal);
    }
}

void CheckFlow::compareTextChanged() {
    if (listed_ && view_.compareText() != listed_->expected) {
        forgetListedValue();
    }
}

void CheckFlow::showListedValue(const ListedValue& value) {
    listed_ = value;
    view_.setCompareText(listed_->expected);
    view_.selectMethod(listed_->method);
    QString hint = UiText::listedValueHint(listed_->checksumFile);
    if (listed_->unverifiedSignature()) {
        hint += UiText::lineBreak() + UiText::unverifiedSignature(listed_->checksumFile);
    }
    view_.setCompareHint(hint);
}

void CheckFlow::takeFileSignature(const QString& path, const signatures::SignatureReport& report) {
    bool named = false;
    if (answer_ && answer_->filePath == path) {
        answer_->takeFileSignature(report);
        named = true;
    }
    if (listed_ && listed_->filePath == path) {
        listed_->takeFileSignature(report);
        named = true;
    }
    if (named) {
        if (const std::optional<HashCompare::Decision> waiting =
                std::exchange(waitingVerdict_, {})) {
            showVerdict(*waiting);
        }
    }
}

void CheckFlow::forgetListedValue() {
    waitingVerdict_.reset();
    listed_.reset();
    view_.setCompareHint(UiText::compareHint());
}

void CheckFlow::forgetAnswer() {
    if (answer_ && !answer_->found()) {
        view_.setCompareHint(UiText::compareHint());
    }
    answer_.reset();
}
