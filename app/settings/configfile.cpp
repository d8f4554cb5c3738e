#include "configfile.h"

#include "configkeys.h"
#include "methodnames.h"
#include "safefile.h"
#include "writablexml.h"

#include <QDir>
#include <QDomElement>
#include <QDomProcessingInstruction>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>
#include <utility>

namespace {

using configkeys::ElementTexts;
using configkeys::kDefaultHash;
using configkeys::kElementNames;
using configkeys::readValues;
using writablexml::fitsTheDocument;
using writablexml::hasForbiddenCharacters;
using writablexml::makeDocumentWritable;
using writablexml::xmlDeclaration;

constexpr int kIndent = 2;
// A settings file is a few hundred bytes; a far larger file is not one, and reading it whole
// would only cost memory at start-up.
constexpr qint64 kMaxFileSize = 1 << 20;

QString rootName() {
    return QStringLiteral("Config");
}

struct Preamble {
    QString declaration;  // inner text of the XML declaration as spelt, empty when there is none
    bool byteOrderMark = false;
};

// The parser rebuilds the XML declaration from its parts and drops `standalone`, so the
// declaration is taken from the file's own bytes to be written back as it was.
Preamble readPreamble(const QByteArray& bytes) {
    Preamble preamble;
    // Encodings without a byte order mark spell the declaration in ASCII.
    QStringConverter::Encoding encoding = QStringConverter::Latin1;
    qsizetype skip = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        encoding = QStringConverter::Utf8;
        skip = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        encoding = QStringConverter::Utf16LE;
        skip = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        encoding = QStringConverter::Utf16BE;
        skip = 2;
    }
    preamble.byteOrderMark = skip > 0;
    QStringDecoder decoder(encoding);
    const QString head = decoder(bytes.mid(skip, 512));
    const QLatin1String opening("<?xml");
    if (!head.startsWith(opening) || head.size() <= opening.size() ||
        !head.at(opening.size()).isSpace()) {
        return preamble;
    }
    const qsizetype end = head.indexOf(QLatin1String("?>"));
    if (end > 0) {
        preamble.declaration = head.mid(opening.size(), end - opening.size()).trimmed();
    }
    return preamble;
}

// Whether the inner text of an XML declaration is one as XML spells it: the version, then at
// most one encoding and one standalone, in that order. The parser takes some that are not (two
// encodings, the last one winning) and rebuilds them well-formed.
bool isWellFormedDeclaration(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"re(^version[ \t\r\n]*=[ \t\r\n]*(?:"1\.[0-9]+"|'1\.[0-9]+'))re"
        R"re((?:[ \t\r\n]+encoding[ \t\r\n]*=[ \t\r\n]*)re"
        R"re((?:"[A-Za-z][A-Za-z0-9._-]*"|'[A-Za-z][A-Za-z0-9._-]*'))?)re"
        R"re((?:[ \t\r\n]+standalone[ \t\r\n]*=[ \t\r\n]*(?:"(?:yes|no)"|'(?:yes|no)'))?$)re"));
    return pattern.match(text).hasMatch();
}

const QRegularExpression& encodingPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"re(encoding\s*=\s*(?:"([^"]*)"|'([^']*)'))re"));
    return pattern;
}

// Replaces the element's value; comments inside it stay.
void setElementText(QDomElement& element, const QString& text) {
    QDomNode child = element.firstChild();
    while (!child.isNull()) {
        const QDomNode next = child.nextSibling();
        if (!child.isComment()) {
            element.removeChild(child);
        }
        child = next;
    }
    element.appendChild(element.ownerDocument().createTextNode(text));
}

struct ParsedFile {
    QDomDocument document;
    bool byteOrderMark = false;
};

// The document of a settings file, made writable, or nothing when the bytes are not one.
std::optional<ParsedFile> parseFile(const QByteArray& bytes) {
    ParsedFile parsed;
    if (!fitsTheDocument(bytes) || !parsed.document.setContent(bytes) ||
        parsed.document.documentElement().tagName() != rootName()) {
        return std::nullopt;
    }
    const Preamble preamble = readPreamble(bytes);
    parsed.byteOrderMark = preamble.byteOrderMark;
    QDomProcessingInstruction declaration = xmlDeclaration(parsed.document);
    // The spelling is kept only where it can be written back as it stands.
    if (!declaration.isNull() && !preamble.declaration.isEmpty() &&
        !hasForbiddenCharacters(preamble.declaration) &&
        isWellFormedDeclaration(preamble.declaration)) {
        declaration.setData(preamble.declaration);
    }
    makeDocumentWritable(parsed.document);
    return parsed;
}

// Whether the bytes, parsed as a settings file, give back every value as `expected`.
bool readsBackAs(const QByteArray& bytes, const Settings& expected) {
    std::optional<ParsedFile> parsed = parseFile(bytes);
    if (!parsed) {
        return false;
    }
    bool valuesRead = false;
    const Settings settings = readValues(parsed->document.documentElement(), &valuesRead);
    return valuesRead && settings == expected;
}

void setError(QString* error, QString message) {
    if (error != nullptr) {
        *error = std::move(message);
    }
}

}  // namespace

QString settingsFilePath() {
    const QString name = QStringLiteral("Sumwise.config");
    const QString here = QDir::current().absoluteFilePath(name);
    if (entryExists(here)) {
        return here;
    }
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.config");
    }
    return QDir::cleanPath(base + QStringLiteral("/sumwise/") + name);
}

void ConfigFile::useDefaultDocument() {
    document_ = QDomDocument();
    document_.appendChild(document_.createProcessingInstruction(
        QStringLiteral("xml"),
        QStringLiteral(R"(version="1.0" encoding="UTF-8" standalone="yes")")));
    QDomElement root = document_.createElement(rootName());
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    document_.appendChild(root);
    hasDocument_ = true;
    byteOrderMark_ = false;
}

Settings ConfigFile::load() {
    const QString path = settingsFilePath();
    unreadableFilePath_.clear();
    backupPath_.clear();
    Settings settings;
    bool readable = true;
    if (!entryExists(path)) {
        useDefaultDocument();
        settings = readValues(document_.documentElement(), &readable);
    } else {
        // Not a regular file, or too large: read as an empty, unreadable file.
        const std::optional<QByteArray> bytes = readRegularFile(path, kMaxFileSize);
        settings = read(bytes.value_or(QByteArray()), &readable);
    }
    if (!readable) {
        unreadableFilePath_ = QFileInfo(path).absoluteFilePath();
    }
    return settings;
}

Settings ConfigFile::read(const QByteArray& bytes, bool* readable) {
    std::optional<ParsedFile> parsed = parseFile(bytes);
    if (parsed) {
        document_ = parsed->document;
        hasDocument_ = true;
        byteOrderMark_ = parsed->byteOrderMark;
    } else {
        useDefaultDocument();
    }
    bool valuesRead = false;
    const Settings settings = readValues(document_.documentElement(), &valuesRead);
    if (readable != nullptr) {
        *readable = parsed && valuesRead;
    }
    return settings;
}

QByteArray ConfigFile::serialize() {
    QDomProcessingInstruction declaration = xmlDeclaration(document_);
    QString encodingName = QStringLiteral("UTF-8");
    if (!declaration.isNull()) {
        const QRegularExpressionMatch match = encodingPattern().match(declaration.data());
        if (match.hasMatch()) {
            encodingName = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
        }
    }
    const QStringConverter::Flags flags =
        byteOrderMark_ ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default;
    QStringEncoder encoder(encodingName.toLatin1().constData(), flags);
    if (encoder.isValid()) {
        QByteArray bytes = encoder(documentText());
        if (!encoder.hasError()) {
            return bytes;
        }
    }
    // An encoding that cannot be written, or text that it cannot carry: write UTF-8 and say so
    // in the declaration, rather than bytes that do not match the declared encoding.
    if (!declaration.isNull()) {
        declaration.setData(QString(declaration.data())
                                .replace(encodingPattern(), QStringLiteral(R"(encoding="UTF-8")")));
    }
    QStringEncoder utf8(QStringConverter::Utf8, flags);
    return utf8(documentText());
}

QString ConfigFile::documentText() {
    QDomProcessingInstruction declaration = xmlDeclaration(document_);
    if (declaration.isNull()) {
        return document_.toString(kIndent);
    }
    // Qt looks the declared encoding up while it serializes and warns about the many that it
    // cannot write itself. The text is encoded by the caller, so it is serialized under a
    // UTF-8 declaration that is then given back its own spelling.
    const QString data = declaration.data();
    const QString stand =
        QString(data).replace(encodingPattern(), QStringLiteral("encoding=\"UTF-8\""));
    declaration.setData(stand);
    QString text = document_.toString(kIndent);
    declaration.setData(data);
    const QString standLine = QStringLiteral("<?xml %1?>").arg(stand);
    if (text.startsWith(standLine)) {
        text.replace(0, standLine.size(), QStringLiteral("<?xml %1?>").arg(data));
    }
    return text;
}

Settings ConfigFile::storedSettings() {
    bool valuesRead = false;
    return readValues(document_.documentElement(), &valuesRead);
}

std::optional<QByteArray> ConfigFile::contents(const Settings& settings, QString* reason) {
    if (!hasDocument_) {
        load();
    }
    QDomElement root = document_.documentElement();
    const auto texts = ElementTexts(settings);
    for (size_t i = 0; i < kElementNames.size(); ++i) {
        QDomElement element = root.firstChildElement(kElementNames[i]);
        if (element.isNull()) {
            element = document_.createElement(kElementNames[i]);
            root.appendChild(element);
        }
        if (i == static_cast<size_t>(kDefaultHash)) {
            // With no method chosen, the file keeps whatever it named.
            const QString method = canonicalHashName(settings.defaultHash);
            if (!method.isEmpty()) {
                setElementText(element, method);
            }
            continue;
        }
        setElementText(element, texts[i]);
    }
    makeDocumentWritable(document_);
    QByteArray bytes = serialize();
    if (!readsBackAs(bytes, storedSettings())) {
        *reason = QStringLiteral("保存する内容を設定として読み戻せませんでした");
        return std::nullopt;
    }
    return bytes;
}

QString ConfigFile::loadNotice() const {
    if (unreadableFilePath_.isEmpty()) {
        return {};
    }
    const QString backup =
        backupPath_.isEmpty() ? nextBackupPath(unreadableFilePath_) : backupPath_;
    return QStringLiteral(
               "設定ファイルを読み込めなかったため、読めない項目には既定の設定を使い"
               "ます。ファイルはそのまま残してあり、次にコンフィグの OK で設定を保存"
               "するとき、元の内容を別のファイルに退避してから新しい設定を保存します。"
               "\n\n設定ファイル: %1\n退避先: %2")
        .arg(QDir::toNativeSeparators(unreadableFilePath_), QDir::toNativeSeparators(backup));
}

bool ConfigFile::write(const Settings& settings, QString* error, QString* notice) {
    if (notice != nullptr) {
        notice->clear();
    }
    QString reason;
    const std::optional<QByteArray> bytes = contents(settings, &reason);
    const QString path = settingsFilePath();
    const QString shownPath = QDir::toNativeSeparators(path);
    if (!bytes) {
        setError(
            error,
            QStringLiteral("設定ファイル %1 を保存できませんでした。\n%2").arg(shownPath, reason));
        return false;
    }
    // What the file holds after writing is parsed again before it takes the place of the old one.
    const auto readsBack = [stored = storedSettings()](const QByteArray& written) {
        return readsBackAs(written, stored);
    };

    const bool replacesUnreadable = path == unreadableFilePath_;
    // Only a regular file is copied aside; anything else is refused below, before any change.
    // A copy made at an earlier Write that then failed still holds the file.
    if (replacesUnreadable && backupPath_.isEmpty() && QFileInfo(path).isFile()) {
        const std::optional<QString> backup = backUpFile(path, &reason);
        if (!backup) {
            setError(error,
                     QStringLiteral("読み込めなかった設定ファイル %1 を退避できなかったため、"
                                    "保存しませんでした。\n%2")
                         .arg(shownPath, reason));
            return false;
        }
        backupPath_ = *backup;
    }
    if (!replaceFileContents(path, *bytes, &reason, readsBack)) {
        setError(
            error,
            QStringLiteral("設定ファイル %1 を保存できませんでした。\n%2").arg(shownPath, reason));
        return false;
    }
    if (replacesUnreadable) {
        unreadableFilePath_.clear();
        if (notice != nullptr && !backupPath_.isEmpty()) {
            *notice = QStringLiteral(
                          "設定ファイルを読み込めなかったため、元の内容を別のファイルに退避"
                          "してから新しい設定を保存しました。\n\n設定ファイル: %1\n退避先: %2")
                          .arg(shownPath, QDir::toNativeSeparators(backupPath_));
        }
        backupPath_.clear();
    }
    return true;
}
