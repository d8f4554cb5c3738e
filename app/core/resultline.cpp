/*
 * Builds the line from the last component of the path, which goes to the line builders as bytes in
 * the file system's encoding and is decoded the same way afterwards.
 */
#include "resultline.h"

#include <QFile>
#include <QFileInfo>
#include <string>

#include "checksum_writer.h"
#include "methodnames.h"
#include "methods.h"

QString ResultLine::of(const QString& result, const QString& filePath, const QString& method,
                       Form form) {
    const checksums::MethodInfo* info = checksums::MethodByEngineNumber(hashMethodNumber(method));
    const QString name = QFileInfo(filePath).fileName();
    // A path that ends in a slash has an empty file name, so it gives no line either.
    if (result.isEmpty() || info == nullptr || name.isEmpty()) {
        return {};
    }
    const std::string hash = result.toStdString();
    const std::string encodedName = QFile::encodeName(name).toStdString();
    const std::string line = form == Form::Gnu ? checksums::GnuLine(hash, encodedName)
                                               : checksums::BsdLine(*info, hash, encodedName);
    return QFile::decodeName(QByteArray::fromStdString(line));
}
