#include "configfile.h"

#include "methodnames.h"
#include "safefile.h"

#include <QDir>
#include <QDomElement>
#include <QDomProcessingInstruction>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace {

// The elements under the root, in the order of a created file. Elements added later stand
// after the earlier ones, so that a file of an earlier version only gains elements at its end.
constexpr std::array<const char*, 9> kElementNames = {
    "DefaultHash",     "InitialShowShell", "ShowBalloonHint", "StayOnTop",
    "AlphaBlend",      "AlphaBlendValue",  "FontColor",       "CompareWithChecksumFiles",
    "CheckSignatures",
};
enum ElementIndex {
    kDefaultHash,
    kInitialShowShell,
    kShowBalloonHint,
    kStayOnTop,
    kAlphaBlend,
    kAlphaBlendValue,
    kFontColor,
    kCompareWithChecksumFiles,
    kCheckSignatures,
};

constexpr int kIndent = 2;
// A settings file is a few hundred bytes; a far larger file is not one, and reading it whole
// would only cost memory at start-up.
constexpr qint64 kMaxFileSize = 1 << 20;

QString rootName() {
    return QStringLiteral("Config");
}

QString booleanText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The element texts for a set of values, in the order of kElementNames.
std::array<QString, kElementNames.size()> ElementTexts(const Settings& settings) {
    return {
        settings.defaultHash,
        booleanText(settings.initialShowShell),
        booleanText(settings.showBalloonHint),
        booleanText(settings.stayOnTop),
        booleanText(settings.alphaBlend),
        QString::number(settings.alphaBlendValue),
        QString::number(settings.fontColor),
        booleanText(settings.compareWithChecksumFiles),
        booleanText(settings.checkSignatures),
    };
}

// "True" or "False" in any case; a number is false for zero and true otherwise.
std::optional<bool> parseBoolean(const QString& text) {
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        return true;
    }
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        return false;
    }
    bool isNumber = false;
    const double number = QLocale::c().toDouble(text, &isNumber);
    if (!isNumber || std::isnan(number)) {
        return std::nullopt;
    }
    return number != 0.0;
}

// Decimal digits with an optional sign. Values beyond 64 bits saturate: every caller limits
// the value to a small range anyway.
std::optional<qint64> parseInteger(const QString& text) {
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(text).hasMatch()) {
        return std::nullopt;
    }
    bool fits = false;
    const qint64 value = text.toLongLong(&fits);
    if (fits) {
        return value;
    }
    return text.startsWith(u'-') ? std::numeric_limits<qint64>::min()
                                 : std::numeric_limits<qint64>::max();
}

// A settings file nests two levels deep and holds a handful of elements; extra elements of the
// user's may add a few more. Far deeper nesting or far more elements is no settings file, and
// building a document of it takes seconds to minutes.
constexpr int kMaxDepth = 32;
constexpr int kMaxElements = 10000;

// Whether the document can be built from the bytes and saved again without losing anything:
// well-formed, nested no deeper than kMaxDepth, no more than kMaxElements, and with no declarations
// of its own in a document type (the document drops them on saving, with the entities they define)
// nor references to entities it cannot resolve. One streaming pass, so that a hostile file is
// turned away in milliseconds, before the document is built.
bool fitsTheDocument(const QByteArray& bytes) {
    QXmlStreamReader reader(bytes);
    int depth = 0;
    int elements = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartElement:
                if (++depth > kMaxDepth || ++elements > kMaxElements) {
                    return false;
                }
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            case QXmlStreamReader::DTD: {
                // An internal subset closes with "]" just before the final ">".
                const QStringView text = reader.text().trimmed();
                if (text.chopped(1).trimmed().endsWith(u']')) {
                    return false;
                }
                break;
            }
            case QXmlStreamReader::EntityReference:
                return false;
            default:
                break;
        }
    }
    return !reader.hasError();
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

QDomProcessingInstruction xmlDeclaration(const QDomDocument& document) {
    const QDomNode first = document.firstChild();
    if (first.isProcessingInstruction() && first.nodeName() == QLatin1String("xml")) {
        return first.toProcessingInstruction();
    }
    return {};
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

void appendTextElement(QDomElement& parent, const QString& name, const QString& text) {
    QDomDocument document = parent.ownerDocument();
    QDomElement element = document.createElement(name);
    element.appendChild(document.createTextNode(text));
    parent.appendChild(element);
}

// XML 1.0 allows tab, line feed, carriage return and the code points from U+0020 on, except
// the surrogates and U+FFFE/U+FFFF; a surrogate is allowed only as half of a pair.
bool isXmlCharacter(char32_t code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The text without the characters that XML 1.0 forbids. They are dropped rather than replaced
// with U+FFFD: they show nothing, no value of ours holds them, and U+FFFD may not exist in the
// file's declared encoding, which would turn the whole file into UTF-8.
QString withoutForbiddenCharacters(const QString& text) {
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            kept.append(unit);
            kept.append(text.at(++i));
        } else if (!unit.isSurrogate() && isXmlCharacter(unit.unicode())) {
            kept.append(unit);
        }
    }
    return kept;
}

bool hasForbiddenCharacters(const QString& text) {
    return withoutForbiddenCharacters(text).size() != text.size();
}

bool isNameStartCharacter(char32_t code) {
    return code == u':' || code == u'_' || (code >= u'A' && code <= u'Z') ||
           (code >= u'a' && code <= u'z') || (code >= 0xC0 && code <= 0xD6) ||
           (code >= 0xD8 && code <= 0xF6) || (code >= 0xF8 && code <= 0x2FF) ||
           (code >= 0x370 && code <= 0x37D) || (code >= 0x37F && code <= 0x1FFF) ||
           (code >= 0x200C && code <= 0x200D) || (code >= 0x2070 && code <= 0x218F) ||
           (code >= 0x2C00 && code <= 0x2FEF) || (code >= 0x3001 && code <= 0xD7FF) ||
           (code >= 0xF900 && code <= 0xFDCF) || (code >= 0xFDF0 && code <= 0xFFFD) ||
           (code >= 0x10000 && code <= 0xEFFFF);
}

bool isNameCharacter(char32_t code) {
    return isNameStartCharacter(code) || code == u'-' || code == u'.' ||
           (code >= u'0' && code <= u'9') || code == 0xB7 || (code >= 0x300 && code <= 0x36F) ||
           (code >= 0x203F && code <= 0x2040);
}

// Whether the program's own reader takes the name as an element's. In places it is stricter
// than the XML 1.0 name rules (it refuses U+FEFF, for one), while it checks the names of
// attributes, and targets without data, only loosely: it loads some names that it refuses
// once they are written back.
bool readerTakesName(const QString& name) {
    QXmlStreamReader reader(QStringLiteral("<%1/>").arg(name));
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        reader.readNext();
    }
    return !reader.hasError();
}

// An XML name, as element and attribute names and processing instruction targets have to be,
// that both the XML 1.0 rules and the program's reader take.
bool isXmlName(const QString& name) {
    const QList<uint> codes = name.toUcs4();
    // toUcs4() turns a lone surrogate into U+FFFD, which names may hold.
    if (codes.isEmpty() || hasForbiddenCharacters(name) || !isNameStartCharacter(codes.front())) {
        return false;
    }
    return std::all_of(codes.begin() + 1, codes.end(),
                       [](uint code) { return isNameCharacter(code); }) &&
           readerTakesName(name);
}

// The characters a public identifier may hold.
bool isPublicIdentifier(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"re(^[- \r\na-zA-Z0-9'()+,./:=?;!*#@$_%]*$)re"));
    return pattern.match(text).hasMatch();
}

bool isSystemIdentifier(const QString& text) {
    return !hasForbiddenCharacters(text) && !(text.contains(u'"') && text.contains(u'\''));
}

// Makes a node and what it holds writable as well-formed XML, and tells whether the node can
// stay. Forbidden characters are dropped from texts, a CDATA section that then holds "]]>"
// becomes plain text, and what still cannot be written (a comment with "--" or ending in "-",
// a processing instruction with "?>" in its data or a target that is no name or is reserved,
// an element or attribute whose name is no name, entity nodes) is dropped, since keeping the
// user's extra content is worth less than a file that can be read again.
bool makeWritable(QDomNode node) {
    switch (node.nodeType()) {
        case QDomNode::ElementNode: {
            QDomElement element = node.toElement();
            if (!isXmlName(element.tagName())) {
                return false;
            }
            const QDomNamedNodeMap attributes = element.attributes();
            QStringList badNames;
            for (int i = 0; i < attributes.count(); ++i) {
                QDomAttr attribute = attributes.item(i).toAttr();
                if (!isXmlName(attribute.name())) {
                    badNames << attribute.name();
                } else if (hasForbiddenCharacters(attribute.value())) {
                    attribute.setValue(withoutForbiddenCharacters(attribute.value()));
                }
            }
            for (const QString& name : badNames) {
                element.removeAttribute(name);
            }
            break;
        }
        case QDomNode::TextNode: {
            QDomText text = node.toText();
            if (hasForbiddenCharacters(text.data())) {
                text.setData(withoutForbiddenCharacters(text.data()));
            }
            return true;
        }
        case QDomNode::CDATASectionNode: {
            QDomCDATASection section = node.toCDATASection();
            const QString data = withoutForbiddenCharacters(section.data());
            if (data.contains(QLatin1String("]]>"))) {
                node.parentNode().replaceChild(node.ownerDocument().createTextNode(data), node);
            } else if (data.size() != section.data().size()) {
                section.setData(data);
            }
            return true;
        }
        case QDomNode::CommentNode: {
            QDomComment comment = node.toComment();
            const QString data = withoutForbiddenCharacters(comment.data());
            if (data.contains(QLatin1String("--")) || data.endsWith(u'-')) {
                return false;
            }
            comment.setData(data);
            return true;
        }
        case QDomNode::ProcessingInstructionNode: {
            QDomProcessingInstruction instruction = node.toProcessingInstruction();
            const QString data = withoutForbiddenCharacters(instruction.data());
            const QString target = instruction.target();
            if (!isXmlName(target) ||
                target.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0 ||
                data.contains(QLatin1String("?>"))) {
                return false;
            }
            instruction.setData(data);
            return true;
        }
        case QDomNode::DocumentTypeNode: {
            const QDomDocumentType type = node.toDocumentType();
            return isXmlName(type.name()) && isPublicIdentifier(type.publicId()) &&
                   isSystemIdentifier(type.systemId());
        }
        case QDomNode::EntityReferenceNode:
        case QDomNode::EntityNode:
        case QDomNode::NotationNode:
            return false;
        default:
            break;
    }
    QDomNode child = node.firstChild();
    while (!child.isNull()) {
        const QDomNode next = child.nextSibling();
        if (!makeWritable(child)) {
            node.removeChild(child);
        }
        child = next;
    }
    return true;
}

// Makes the whole document writable; the XML declaration, which is written from its own
// spelling, is checked apart.
void makeDocumentWritable(QDomDocument& document) {
    QDomProcessingInstruction declaration = xmlDeclaration(document);
    QDomNode child = document.firstChild();
    while (!child.isNull()) {
        const QDomNode next = child.nextSibling();
        if (child != declaration && !makeWritable(child)) {
            document.removeChild(child);
        }
        child = next;
    }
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
        !hasForbiddenCharacters(preamble.declaration)) {
        declaration.setData(preamble.declaration);
    }
    makeDocumentWritable(parsed.document);
    return parsed;
}

// The settings under the root. Missing elements are appended to the root first, in the order
// of a created file. `valuesRead` tells whether every value present could be read.
Settings readValues(QDomElement root, bool* valuesRead) {
    const auto defaultTexts = ElementTexts(Settings{});
    for (size_t i = 0; i < kElementNames.size(); ++i) {
        if (root.firstChildElement(kElementNames[i]).isNull()) {
            appendTextElement(root, kElementNames[i], defaultTexts[i]);
        }
    }
    const auto text = [&root](ElementIndex index) {
        return root.firstChildElement(kElementNames[index]).text().trimmed();
    };

    Settings settings;
    *valuesRead = true;
    settings.defaultHash = canonicalHashName(text(kDefaultHash));
    const auto readBoolean = [&](ElementIndex index, bool& value) {
        if (const std::optional<bool> parsed = parseBoolean(text(index))) {
            value = *parsed;
        } else {
            *valuesRead = false;
        }
    };
    readBoolean(kInitialShowShell, settings.initialShowShell);
    readBoolean(kShowBalloonHint, settings.showBalloonHint);
    readBoolean(kStayOnTop, settings.stayOnTop);
    readBoolean(kAlphaBlend, settings.alphaBlend);
    readBoolean(kCompareWithChecksumFiles, settings.compareWithChecksumFiles);
    readBoolean(kCheckSignatures, settings.checkSignatures);
    // The stored range 4..10 and the slider's range 5..10 together leave 5..10.
    if (const std::optional<qint64> position = parseInteger(text(kAlphaBlendValue))) {
        settings.alphaBlendValue = static_cast<int>(std::clamp<qint64>(*position, 5, 10));
    } else {
        *valuesRead = false;
    }
    // Out of range falls back to the first scheme, not to the nearest one.
    if (const std::optional<qint64> index = parseInteger(text(kFontColor))) {
        settings.fontColor = (*index < 0 || *index > 4) ? 0 : static_cast<int>(*index);
    } else {
        *valuesRead = false;
    }
    return settings;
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
