#include "writablexml.h"

#include <QDomElement>
#include <QList>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>
#include <QXmlStreamReader>

#include <algorithm>

namespace writablexml {

namespace {

// A settings file nests two levels deep and holds a handful of elements; extra elements of the
// user's may add a few more. Far deeper nesting or far more elements is no settings file, and
// building a document of it takes seconds to minutes.
constexpr int kMaxDepth = 32;
constexpr int kMaxElements = 10000;

}  // namespace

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

QDomProcessingInstruction xmlDeclaration(const QDomDocument& document) {
    const QDomNode first = document.firstChild();
    if (first.isProcessingInstruction() && first.nodeName() == QLatin1String("xml")) {
        return first.toProcessingInstruction();
    }
    return {};
}

namespace {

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

}  // namespace

bool hasForbiddenCharacters(const QString& text) {
    return withoutForbiddenCharacters(text).size() != text.size();
}

namespace {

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

bool documentTypeIsWritable(const QDomDocumentType& type) {
    return isXmlName(type.name()) && isPublicIdentifier(type.publicId()) &&
           isSystemIdentifier(type.systemId());
}

// Whether a save writes the document type. The document holds one even when the file has none,
// apart from its children, and writes it whenever the file had one, even one whose name did not
// survive the reading ("<!DOCTYPE s:\x17>" is written "<!DOCTYPE >").
bool writesDocumentType(const QDomDocumentType& type) {
    QString text;
    QTextStream stream(&text);
    type.save(stream, 0);
    stream.flush();
    return !text.isEmpty();
}

// The document's children in a document of their own, without the document type, which a
// document cannot drop.
QDomDocument withoutDocumentType(const QDomDocument& document) {
    QDomDocument copy;
    for (QDomNode child = document.firstChild(); !child.isNull(); child = child.nextSibling()) {
        copy.appendChild(copy.importNode(child, true));
    }
    return copy;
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
        case QDomNode::DocumentTypeNode:
            return documentTypeIsWritable(node.toDocumentType());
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

}  // namespace

void makeDocumentWritable(QDomDocument& document) {
    const QDomDocumentType type = document.doctype();
    if (writesDocumentType(type) && !documentTypeIsWritable(type)) {
        document = withoutDocumentType(document);
    }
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

}  // namespace writablexml
