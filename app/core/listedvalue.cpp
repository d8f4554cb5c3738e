#include "listedvalue.h"

#include <QFile>

#include "checksum_file.h"
#include "methodnames.h"

std::optional<ListedValue> ListedValue::find(const QString& filePath) {
    if (filePath.isEmpty()) {
        return std::nullopt;
    }
    const std::vector<checksums::Listing> listings =
        checksums::FindListings(QFile::encodeName(filePath).toStdString());
    if (listings.empty()) {
        return std::nullopt;
    }
    const checksums::Listing& best = listings.front();  // the strongest method
    ListedValue value;
    value.filePath = filePath;
    value.checksumFile = QFile::decodeName(best.checksumFileName.c_str());
    value.method = hashMethodName(best.method->engineNumber);
    value.expected = QString::fromStdString(best.expected);
    value.unverifiedSignature = best.clearSigned;
    return value;
}
