/*
 * Decides how a value the user wants to compare is to be handled, without keeping state or
 * starting a run itself. decide() trims the value, then picks between waiting for a run, asking
 * for a run with another method, and comparing with the result on display.
 */
#include "hashcompare.h"

#include <QFileInfo>

#include "settings.h"
#include "uitext.h"

namespace {

// Changes A to Z only, independent of locale; other characters must match exactly.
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
    // Empty text is not hex, so methodOfValue() names no method for it.
    return !text.isEmpty();
}

}  // namespace

QString HashCompare::trimmed(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    // Drops spaces, tabs, line breaks and other control characters; blank text becomes empty.
    while (first < last && text.at(first).unicode() <= 32) {
        ++first;
    }
    while (last > first && text.at(last - 1).unicode() <= 32) {
        --last;
    }
    return text.mid(first, last - first);
}

bool HashCompare::matches(const QString& result, const QString& trimmedCompare) {
    // An empty result matches nothing, not even an empty value.
    return !result.isEmpty() && asciiLower(result) == asciiLower(trimmedCompare);
}

QString HashCompare::methodOfValue(const QString& value) {
    // Result lengths in the order of the method list: CRC16 ... SHA-512.
    static constexpr qsizetype kDigits[] = {4, 8, 32, 40, 64, 128};
    if (!isHex(value)) {
        return {};
    }
    // The names must keep the order of kDigits and not outnumber it: 40 digits match index 3, the
    // fourth name.
    const QStringList& names = HashMethodNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (kDigits[i] == value.size()) {
            return names.at(i);
        }
    }
    return {};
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
    // The published value's length names its method: when the result on display is not of
    // that method (or there is none) and a file is named, hash it with that method first.
    const QString valueMethod = methodOfValue(decision.compare);
    // With a 64-digit result shown and a 40-digit value, the named file is hashed again. A pasted
    // result is compared as it stands.
    if (!valueMethod.isEmpty() && !situation.filePath.isEmpty() &&
        (noResult || (!source.pasted && source.method != valueMethod))) {
        decision.kind = Decision::RunFirst;
        decision.runMethod = valueMethod;
        return decision;
    }
    decision.match = matches(situation.result, decision.compare);
    // comparedOn is filled only when the result does not belong to the file and method now chosen.
    if (!noResult) {
        if (source.pasted) {
            decision.comparedOn = UiText::comparedPasted();
        } else if (source.filePath != situation.filePath ||
                   source.method != situation.selectedMethod) {
            decision.comparedOn =
                UiText::comparedFile(QFileInfo(source.filePath).fileName(), source.method);
        }
    }
    return decision;
}
