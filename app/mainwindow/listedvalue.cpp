/*
 * Looks up the value that a checksum file lists for a file and packs the first listing into a
 * ListedValue, or returns nullopt.
 */
#include "listedvalue.h"

#include <QFile>

#include "checksum_file.h"
#include "settings.h"

std::optional<ListedValue> ListedValue::find(const QString& filePath) {
    if (filePath.isEmpty()) {
        return std::nullopt;
    }
    const std::vector<checksums::Listing> listings =
        checksums::FindListings(QFile::encodeName(filePath).toStdString());
    if (listings.empty()) {
        return std::nullopt;
    }
    // Strongest first; the method list's rows follow the engine's numbers.
    const checksums::Listing& best = listings.front();
    // Engine numbers count from 1 and rows from 0, so number 1 is row 0; a number without a row
    // gives no value.
    const qsizetype row = best.method->engineNumber - 1;
    if (row < 0 || row >= HashMethodNames().size()) {
        return std::nullopt;
    }
    ListedValue value;
    value.filePath = filePath;
    value.checksumFile = QFile::decodeName(best.checksumFileName.c_str());
    value.method = HashMethodNames().at(row);
    value.expected = QString::fromStdString(best.expected);
    value.unverifiedSignature = best.clearSigned;
    return value;
}
