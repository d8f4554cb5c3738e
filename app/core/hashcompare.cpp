#include "hashcompare.h"

#include <QFileInfo>

#include "methodnames.h"
#include "methods.h"
#include "uitext.h"

namespace {

QString asciiLower(QString text) {
    for (QChar& c : text) {
        if (c >= u'A' && c <= u'Z') {
            c = QChar(c.unicode() + (u'a' - u'A'));
        }
    }
    return text;
}

bool isHex(const QString& text) {
    for (const QChar c : text) {
        const bool digit = c >= u'0' && c <= u'9';
        const bool letter = (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (!digit && !letter) {
            return false;
        }
    }
    return !text.isEmpty();
}

}  // namespace

QString HashCompare::trimmed(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 32) {
        ++first;
    }
    while (last > first && text.at(last - 1).unicode() <= 32) {
        --last;
    }
    return text.mid(first, last - first);
}

bool HashCompare::matches(const QString& result, const QString& trimmedCompare) {
    return !result.isEmpty() && asciiLower(result) == asciiLower(trimmedCompare);
}

QStringList HashCompare::methodsOfValue(const QString& value) {
    QStringList methods;
    if (!isHex(value)) {
        return methods;
    }
    for (const checksums::MethodInfo& method : checksums::Methods()) {
        if (method.hexLength == static_cast<std::size_t>(value.size())) {
            methods << hashMethodName(method.engineNumber);
        }
    }
    return methods;
}

HashCompare::Decision HashCompare::decide(const Situation& situation) {
    Decision decision;
    decision.compare = trimmed(situation.compare);
    if (situation.running) {
        decision.kind = Decision::AfterRun;
        return decision;
    }
    const Source& source = situation.source;
    const bool noResult = situation.result.isEmpty();
    const bool fileNamed = !situation.filePath.isEmpty();
    if (decision.compare.isEmpty()) {
        decision.kind = Decision::Refused;
        decision.warning = UiText::noCompareValue();
        return decision;
    }
    // The published value's length names its method: when the result on display is not of
    // that method, or is another file's, or there is none, and a file is named, hash it with
    // that method first. A green is only given for the file now named.
    const QStringList valueMethods = situation.knownMethod.isEmpty()
                                         ? methodsOfValue(decision.compare)
                                         : QStringList{situation.knownMethod};
    const bool canRun = !valueMethods.isEmpty() && fileNamed;
    const bool otherFile = !source.pasted && source.filePath != situation.filePath;
    if (canRun && (noResult || otherFile ||
                   (!source.pasted && !valueMethods.contains(source.method)))) {
        decision.kind = Decision::RunFirst;
        decision.runMethod =
            valueMethods.contains(source.method) ? source.method : valueMethods.first();
        return decision;
    }
    if (noResult) {
        // Nothing to compare yet: a value no method's results are as long as is compared with
        // the named file's hash in the chosen method, which tells it does not match.
        decision.kind = Decision::Refused;
        if (!fileNamed) {
            decision.warning = UiText::noFileName();
        } else if (situation.selectedMethod.isEmpty()) {
            decision.warning = UiText::noMethod();
        } else {
            decision.kind = Decision::RunFirst;
            decision.runMethod = situation.selectedMethod;
        }
        return decision;
    }
    decision.match = matches(situation.result, decision.compare);
    // A value that other methods' results are as long as is a mismatch only once the named
    // file has been hashed with each of them.
    const bool ambiguous = valueMethods.size() > 1 && !source.pasted &&
                           valueMethods.contains(source.method) &&
                           source.filePath == situation.filePath;
    if (ambiguous && !decision.match && canRun) {
        QStringList tried = situation.triedMethods;
        if (!tried.contains(source.method)) {
            tried << source.method;
        }
        for (const QString& method : valueMethods) {
            if (!tried.contains(method)) {
                decision.kind = Decision::RunFirst;
                decision.runMethod = method;
                decision.triedMethods = tried;
                return decision;
            }
        }
        decision.comparedOn = UiText::comparedMethods(valueMethods);
        return decision;
    }
    if (!noResult) {
        if (source.pasted) {
            decision.comparedOn = UiText::comparedPasted();
        } else if (source.filePath != situation.filePath ||
                   source.method != situation.selectedMethod) {
            decision.comparedOn =
                UiText::comparedFile(QFileInfo(source.filePath).fileName(), source.method);
        } else if (ambiguous) {
            decision.comparedOn = source.method;  // which of the methods it matched as
        }
    }
    return decision;
}
