#include "hashcompare.h"

#include <QFileInfo>
#include <string_view>

#include "checksum_lines.h"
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

// "sha256-BASE64", as web pages and package managers publish values: the prefix, the bytes of
// the value, and the method's name (one the method table does not know cannot be computed).
struct Base64Prefix {
    QLatin1StringView prefix;
    qsizetype bytes;
    QLatin1StringView name;
};

constexpr Base64Prefix kBase64Prefixes[] = {
    {QLatin1StringView("sha1-"), 20, QLatin1StringView("SHA-1")},
    {QLatin1StringView("sha256-"), 32, QLatin1StringView("SHA-256")},
    {QLatin1StringView("sha384-"), 48, QLatin1StringView("SHA-384")},
    {QLatin1StringView("sha512-"), 64, QLatin1StringView("SHA-512")},
};

HashCompare::PastedValue hexValue(const QString& digits, const QString& name = QString()) {
    HashCompare::PastedValue pasted;
    pasted.value = digits;
    pasted.name = name;
    pasted.kind = HashCompare::methodsOfValue(digits).isEmpty()
                      ? HashCompare::PastedValue::NoMethodOfLength
                      : HashCompare::PastedValue::Value;
    return pasted;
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
    const auto digits = static_cast<std::size_t>(value.size());
    const checksums::MethodInfo* classic = checksums::MethodByHexLength(digits);
    if (classic == nullptr) {
        return methods;
    }
    methods << hashMethodName(classic->engineNumber);
    for (const checksums::MethodInfo& method : checksums::Methods()) {
        if (method.hexLength == digits && &method != classic) {
            methods << hashMethodName(method.engineNumber);
        }
    }
    return methods;
}

HashCompare::PastedValue HashCompare::readValue(const QString& trimmedCompare) {
    const QString& text = trimmedCompare;
    if (isHex(text)) {
        return hexValue(text);
    }
    PastedValue pasted;
    for (const Base64Prefix& form : kBase64Prefixes) {
        if (!text.startsWith(form.prefix, Qt::CaseInsensitive)) {
            continue;
        }
        const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
            text.mid(form.prefix.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.size() != form.bytes) {
            return pasted;
        }
        pasted.value = QString::fromLatin1(decoded.decoded.toHex());
        pasted.method = form.name;
        pasted.kind = PastedValue::Value;
        return pasted;
    }
    if (text.contains(u'\n') || text.contains(u'\r')) {
        return pasted;  // several lines: which of them is meant is not for the program to guess
    }
    if (const std::optional<checksums::ChecksumLine> line =
            checksums::ParseChecksumLine(text.toStdString(), checksums::LineRules{})) {
        const QString value = QString::fromStdString(line->expected);
        pasted = hexValue(value, QString::fromStdString(line->name));
        // A GNU line, which starts with its value (after a backslash when its name is escaped),
        // tells its method by the value's length only; a BSD line names it, which tells a
        // BLAKE2b-512 value from a SHA-512 one (an SFV line's CRC32 has a length of its own).
        if (!text.startsWith(value) && !text.startsWith(u'\\' + value)) {
            pasted.method = QString::fromUtf8(line->method->displayName);
        }
        return pasted;
    }
    // "NAME: HASH", as some download pages write it.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon > 0) {
        const QString digits = trimmed(text.mid(colon + 1));
        const QString name = trimmed(text.left(colon));
        if (isHex(digits) && !name.isEmpty()) {
            return hexValue(digits, name);
        }
    }
    return pasted;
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
    // Text that holds no value of a method the program computes is never called a mismatch.
    const PastedValue pasted = readValue(decision.compare);
    decision.value = pasted.value;
    if (pasted.kind != PastedValue::Value) {
        decision.kind = Decision::Refused;
        decision.warning = pasted.kind == PastedValue::NoMethodOfLength
                               ? UiText::noMethodOfLength(int(pasted.value.size()))
                               : UiText::notAHashValue();
        return decision;
    }
    if (!pasted.name.isEmpty() && fileNamed &&
        QFileInfo(pasted.name).fileName() != QFileInfo(situation.filePath).fileName()) {
        decision.otherName = pasted.name;
    }
    // The published value's length (or the method its line names) tells its method: when the
    // result on display is not of that method, or is another file's, or there is none, and a
    // file is named, hash it with that method first. A green is only given for the file now
    // named.
    const QStringList valueMethods = !situation.knownMethod.isEmpty()
                                         ? QStringList{situation.knownMethod}
                                     : !pasted.method.isEmpty() ? QStringList{pasted.method}
                                                                : methodsOfValue(pasted.value);
    const bool canRun = fileNamed;
    const bool otherFile = !source.pasted && source.filePath != situation.filePath;
    if (canRun &&
        (noResult || otherFile || (!source.pasted && !valueMethods.contains(source.method)))) {
        decision.kind = Decision::RunFirst;
        decision.runMethod =
            valueMethods.contains(source.method) ? source.method : valueMethods.first();
        // One read gives the result of every method the value may be of.
        for (const QString& method : valueMethods) {
            if (method != decision.runMethod) {
                decision.alsoMethods << method;
            }
        }
        return decision;
    }
    if (noResult) {
        // Nothing to compare yet, and no file to hash.
        decision.kind = Decision::Refused;
        decision.warning = UiText::noFileName();
        return decision;
    }
    decision.match = matches(situation.result, pasted.value);
    // A value that other methods' results are as long as is a mismatch only once the named
    // file has been hashed with each of them.
    const bool ambiguous = valueMethods.size() > 1 && !source.pasted &&
                           valueMethods.contains(source.method) &&
                           source.filePath == situation.filePath;
    if (ambiguous && !decision.match) {
        // The same read gave the other methods' results too: the one that matches is named.
        for (qsizetype index = 0; index < source.alsoMethods.size(); ++index) {
            const QString& method = source.alsoMethods.at(index);
            if (valueMethods.contains(method) && index < source.alsoResults.size() &&
                matches(source.alsoResults.at(index), pasted.value)) {
                decision.match = true;
                decision.comparedOn = method;
                return decision;
            }
        }
    }
    if (ambiguous && !decision.match && canRun) {
        QStringList tried = situation.triedMethods;
        for (const QString& method : QStringList{source.method} + source.alsoMethods) {
            if (!tried.contains(method)) {
                tried << method;
            }
        }
        // The methods not tried yet, all from the next read.
        for (const QString& method : valueMethods) {
            if (tried.contains(method)) {
                continue;
            }
            if (decision.runMethod.isEmpty()) {
                decision.kind = Decision::RunFirst;
                decision.runMethod = method;
                decision.triedMethods = tried;
            } else {
                decision.alsoMethods << method;
            }
        }
        if (decision.kind == Decision::RunFirst) {
            return decision;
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
