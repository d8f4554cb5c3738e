#include "config_file.h"

#include <QDir>
#include <QDomElement>
#include <QDomProcessingInstruction>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace {

// The elements under the root, in the order of a created file.
constexpr std::array<const char*, 7> kElementNames = {
    "DefaultHash", "InitialShowShell", "ShowBalloonHint", "StayOnTop",
    "AlphaBlend",  "AlphaBlendValue",  "FontColor",
};
enum ElementIndex {
    kDefaultHash,
    kInitialShowShell,
    kShowBalloonHint,
    kStayOnTop,
    kAlphaBlend,
    kAlphaBlendValue,
    kFontColor,
};

constexpr int kIndent = 2;
// A settings file is a few hundred bytes; a far larger file is not one, and reading it whole
// would only cost memory at start-up.
constexpr qint64 kMaxFileSize = 1 << 20;
constexpr qint64 kCopyChunkSize = 1 << 16;

QString RootName() {
    return QStringLiteral("Config");
}

QString BooleanText(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// The element texts for a set of values, in the order of kElementNames.
std::array<QString, kElementNames.size()> ElementTexts(const Settings& settings) {
    return {
        settings.defaultHash,
        BooleanText(settings.initialShowShell),
        BooleanText(settings.showBalloonHint),
        BooleanText(settings.stayOnTop),
        BooleanText(settings.alphaBlend),
        QString::number(settings.alphaBlendValue),
        QString::number(settings.fontColor),
    };
}

// "True" or "False" in any case; a number is false for zero and true otherwise.
std::optional<bool> ParseBoolean(const QString& text) {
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
std::optional<qint64> ParseInteger(const QString& text) {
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

// The whole file, or nothing when it is not a regular file of settings size or cannot be read.
std::optional<QByteArray> ReadSmallFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxFileSize) {
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxFileSize) {
        return std::nullopt;
    }
    return bytes;
}

struct Preamble {
    QString declaration;  // inner text of the XML declaration as spelt, empty when there is none
    bool byteOrderMark = false;
};

// The parser rebuilds the XML declaration from its parts and drops `standalone`, so the
// declaration is taken from the file's own bytes to be written back as it was.
Preamble ReadPreamble(const QByteArray& bytes) {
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

QDomProcessingInstruction Declaration(const QDomDocument& document) {
    const QDomNode first = document.firstChild();
    if (first.isProcessingInstruction() && first.nodeName() == QLatin1String("xml")) {
        return first.toProcessingInstruction();
    }
    return {};
}

const QRegularExpression& EncodingPattern() {
    static const QRegularExpression pattern(
        QStringLiteral(R"re(encoding\s*=\s*(?:"([^"]*)"|'([^']*)'))re"));
    return pattern;
}

// Replaces the element's value; comments inside it stay.
void SetElementText(QDomElement& element, const QString& text) {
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

void AppendTextElement(QDomElement& parent, const QString& name, const QString& text) {
    QDomDocument document = parent.ownerDocument();
    QDomElement element = document.createElement(name);
    element.appendChild(document.createTextNode(text));
    parent.appendChild(element);
}

void SetError(QString* error, QString message) {
    if (error != nullptr) {
        *error = std::move(message);
    }
}

// Copies a file byte for byte, replacing an older copy only once the new one is complete.
bool CopyFileContents(const QString& from, const QString& to, QString* reason) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *reason = source.errorString();
        return false;
    }
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *reason = target.errorString();
        return false;
    }
    for (;;) {
        const QByteArray chunk = source.read(kCopyChunkSize);
        if (source.error() != QFileDevice::NoError) {
            *reason = source.errorString();
            return false;
        }
        if (chunk.isEmpty()) {
            break;
        }
        if (target.write(chunk) != chunk.size()) {
            *reason = target.errorString();
            return false;
        }
    }
    if (!target.commit()) {
        *reason = target.errorString();
        return false;
    }
    return true;
}

}  // namespace

ConfigFile::ConfigFile(QString fileName) : fileName_(std::move(fileName)) {}

QString ConfigFile::CurrentPath() const {
    return QDir::current().absoluteFilePath(fileName_);
}

void ConfigFile::UseDefaultDocument() {
    document_ = QDomDocument();
    document_.appendChild(document_.createProcessingInstruction(
        QStringLiteral("xml"),
        QStringLiteral(R"(version="1.0" encoding="UTF-8" standalone="yes")")));
    QDomElement root = document_.createElement(RootName());
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    document_.appendChild(root);
    hasDocument_ = true;
    byteOrderMark_ = false;
}

Settings ConfigFile::Load() {
    const QFileInfo info(CurrentPath());
    unreadableFilePath_.clear();
    bool fileRead = true;
    if (!info.exists()) {
        UseDefaultDocument();
    } else {
        const std::optional<QByteArray> bytes = ReadSmallFile(info.filePath());
        QDomDocument loaded;
        if (bytes && loaded.setContent(*bytes) &&
            loaded.documentElement().tagName() == RootName()) {
            document_ = loaded;
            hasDocument_ = true;
            const Preamble preamble = ReadPreamble(*bytes);
            byteOrderMark_ = preamble.byteOrderMark;
            QDomProcessingInstruction declaration = Declaration(document_);
            if (!declaration.isNull() && !preamble.declaration.isEmpty()) {
                declaration.setData(preamble.declaration);
            }
        } else {
            fileRead = false;
            UseDefaultDocument();
        }
    }

    QDomElement root = document_.documentElement();
    // Missing elements go to the end of the root, in the order of a created file.
    const auto defaultTexts = ElementTexts(Settings{});
    for (size_t i = 0; i < kElementNames.size(); ++i) {
        if (root.firstChildElement(kElementNames[i]).isNull()) {
            AppendTextElement(root, kElementNames[i], defaultTexts[i]);
        }
    }
    const auto text = [&root](ElementIndex index) {
        return root.firstChildElement(kElementNames[index]).text().trimmed();
    };

    Settings settings;
    bool valuesRead = true;
    settings.defaultHash = CanonicalHashName(text(kDefaultHash));
    const auto readBoolean = [&](ElementIndex index, bool& value) {
        if (const std::optional<bool> parsed = ParseBoolean(text(index))) {
            value = *parsed;
        } else {
            valuesRead = false;
        }
    };
    readBoolean(kInitialShowShell, settings.initialShowShell);
    readBoolean(kShowBalloonHint, settings.showBalloonHint);
    readBoolean(kStayOnTop, settings.stayOnTop);
    readBoolean(kAlphaBlend, settings.alphaBlend);
    // The stored range 4..10 and the slider's range 5..10 together leave 5..10.
    if (const std::optional<qint64> position = ParseInteger(text(kAlphaBlendValue))) {
        settings.alphaBlendValue = static_cast<int>(std::clamp<qint64>(*position, 5, 10));
    } else {
        valuesRead = false;
    }
    // Out of range falls back to the first scheme, not to the nearest one.
    if (const std::optional<qint64> index = ParseInteger(text(kFontColor))) {
        settings.fontColor = (*index < 0 || *index > 4) ? 0 : static_cast<int>(*index);
    } else {
        valuesRead = false;
    }

    if (!fileRead || !valuesRead) {
        unreadableFilePath_ = info.canonicalFilePath();
    }
    return settings;
}

QByteArray ConfigFile::Serialize() {
    QDomProcessingInstruction declaration = Declaration(document_);
    QString encodingName = QStringLiteral("UTF-8");
    if (!declaration.isNull()) {
        const QRegularExpressionMatch match = EncodingPattern().match(declaration.data());
        if (match.hasMatch()) {
            encodingName = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
        }
    }
    const QStringConverter::Flags flags =
        byteOrderMark_ ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default;
    QStringEncoder encoder(encodingName.toLatin1().constData(), flags);
    if (encoder.isValid()) {
        QByteArray bytes = encoder(DocumentText());
        if (!encoder.hasError()) {
            return bytes;
        }
    }
    // An encoding that cannot be written, or text that it cannot carry: write UTF-8 and say so
    // in the declaration, rather than bytes that do not match the declared encoding.
    if (!declaration.isNull()) {
        declaration.setData(QString(declaration.data())
                                .replace(EncodingPattern(), QStringLiteral(R"(encoding="UTF-8")")));
    }
    QStringEncoder utf8(QStringConverter::Utf8, flags);
    return utf8(DocumentText());
}

QString ConfigFile::DocumentText() {
    QDomProcessingInstruction declaration = Declaration(document_);
    if (declaration.isNull()) {
        return document_.toString(kIndent);
    }
    // Qt looks the declared encoding up while it serializes and warns about the many that it
    // cannot write itself. The text is encoded by the caller, so it is serialized under a
    // UTF-8 declaration that is then given back its own spelling.
    const QString data = declaration.data();
    const QString stand =
        QString(data).replace(EncodingPattern(), QStringLiteral("encoding=\"UTF-8\""));
    declaration.setData(stand);
    QString text = document_.toString(kIndent);
    declaration.setData(data);
    const QString standLine = QStringLiteral("<?xml %1?>").arg(stand);
    if (text.startsWith(standLine)) {
        text.replace(0, standLine.size(), QStringLiteral("<?xml %1?>").arg(data));
    }
    return text;
}

bool ConfigFile::Write(const Settings& settings, QString* error) {
    if (!hasDocument_) {
        Load();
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
            const QString method = CanonicalHashName(settings.defaultHash);
            if (!method.isEmpty()) {
                SetElementText(element, method);
            }
            continue;
        }
        SetElementText(element, texts[i]);
    }
    const QByteArray bytes = Serialize();

    const QString path = CurrentPath();
    const bool replacesUnreadable = !unreadableFilePath_.isEmpty() &&
                                    QFileInfo(path).canonicalFilePath() == unreadableFilePath_;
    if (replacesUnreadable && QFileInfo(path).isFile()) {
        const QString backupPath = path + QStringLiteral(".bak");
        QString reason;
        if (!CopyFileContents(path, backupPath, &reason)) {
            SetError(
                error,
                QStringLiteral("読み込めなかった設定ファイル %1 を %2 に退避できませんでした。\n%3")
                    .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(backupPath),
                         reason));
            return false;
        }
    }

    // The new text goes to a temporary file beside the old one and replaces it only when
    // complete, so a failed save leaves the old file as it was. Unbuffered, because a short
    // write while the buffer is flushed inside commit() goes unnoticed and the cut-off file
    // would replace the old one.
    QSaveFile file(path);
    const bool saved = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                       file.write(bytes) == bytes.size() && file.commit();
    if (!saved) {
        SetError(error, QStringLiteral("設定ファイル %1 を保存できませんでした。\n%2")
                            .arg(QDir::toNativeSeparators(path), file.errorString()));
        return false;
    }
    if (replacesUnreadable) {
        unreadableFilePath_.clear();
    }
    return true;
}
