// What the settings file's XML document may hold so that a save writes it back well-formed and
// it reads again as it was: a streaming look at the bytes before the document is built, and the
// cleaning of what a loaded document holds.
#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QDomProcessingInstruction>
#include <QString>

namespace writablexml {

// Whether the document can be built from the bytes and saved again without losing anything:
// well-formed, nested no deeper than 32 levels, no more than 10000 elements, and with no
// declarations of its own in a document type (the document drops them on saving, with the
// entities they define) nor references to entities it cannot resolve. One streaming pass, so that a
// hostile file is turned away in milliseconds, before the document is built.
bool fitsTheDocument(const QByteArray& bytes);

// The document's XML declaration, or a null node when it has none.
QDomProcessingInstruction xmlDeclaration(const QDomDocument& document);

// Whether the text holds characters that XML 1.0 forbids.
bool hasForbiddenCharacters(const QString& text);

// Makes the whole document writable; the XML declaration, which is written from its own
// spelling, is checked apart. A document type that cannot be written back is dropped.
void makeDocumentWritable(QDomDocument& document);

}  // namespace writablexml
