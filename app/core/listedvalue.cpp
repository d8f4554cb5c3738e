#include "listedvalue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <map>

#include "checksum_file.h"
#include "file_reading.h"
#include "methodnames.h"

namespace {

QString decoded(const std::string& name) {
    return QFile::decodeName(name.c_str());
}

// The value of the strongest listing into `value`; Disagree when that method's values differ.
void takeListings(const std::vector<checksums::Listing>& listings, ListedValue& value) {
    if (listings.empty()) {
        value.outcome = ListedValue::Outcome::NotFound;
        return;
    }
    const std::vector<std::string> disagreeing = checksums::DisagreeingLists(listings);
    if (!disagreeing.empty()) {
        value.outcome = ListedValue::Outcome::Disagree;
        value.disagreeing.clear();
        for (const std::string& name : disagreeing) {
            value.disagreeing << decoded(name);
        }
        return;
    }
    const checksums::Listing& best = listings.front();
    value.outcome = ListedValue::Outcome::Found;
    value.checksumFile = decoded(best.checksumFileName);
    value.method = hashMethodName(best.method->engineNumber);
    value.expected = QString::fromStdString(best.expected);
    value.clearSigned = best.clearSigned;
}

// Drops the listings of unsigned lists when a list that lists the file carries a signature (a
// detached one beside it, or its own clear signature): anyone who can put a file beside the
// download can add an unsigned list of a stronger method, and it must not outweigh the signed one.
void keepSignedLists(const std::string& filePath, std::vector<checksums::Listing>& listings) {
    const std::string folder = checksums::FolderOf(filePath) + '/';
    // Each list's signature files are looked for once, though it may list the file several times.
    std::map<std::string, bool> signedLists;
    for (const checksums::Listing& listing : listings) {
        if (!signedLists.contains(listing.checksumFileName)) {
            signedLists[listing.checksumFileName] =
                listing.clearSigned ||
                !signatures::FindSignatureFiles(folder + listing.checksumFileName,
                                                signatures::Signed::List)
                     .empty();
        }
    }
    const auto isUnsigned = [&signedLists](const checksums::Listing& listing) {
        return !signedLists.at(listing.checksumFileName);
    };
    if (!std::all_of(listings.begin(), listings.end(), isUnsigned)) {
        std::erase_if(listings, isUnsigned);
    }
}

// Checks the signature of the list `value` came from, and reads the value again from the text
// the signature covers; when the list has no signature, the file's own is checked.
void checkSignatures(const std::string& filePath, const ListedValue::Options& options,
                     ListedValue& value) {
    const std::string listName = QFile::encodeName(value.checksumFile).toStdString();
    value.signatureChecked = true;
    std::optional<std::string> text = checksums::ReadChecksumFileBeside(filePath, listName);
    if (!text) {
        // Gone or changed into something else since it was read: nothing vouches for it.
        value.signature.state = signatures::SignatureState::Unreadable;
        value.signature.problem = signatures::Problem::ReadError;
        value.signature.error = ENOENT;
        return;
    }
    const std::string listPath =
        QFile::encodeName(QFileInfo(value.filePath).dir().filePath(value.checksumFile))
            .toStdString();
    signatures::ListCheck check =
        signatures::CheckListSignature(listPath, std::move(*text), options.signatureSettings);
    value.signature = std::move(check.report);
    if (value.signature.state == signatures::SignatureState::None) {
        value.fileSignaturePending =
            !signatures::FindSignatureFiles(filePath, signatures::Signed::Download).empty();
        return;
    }
    if (value.signature.clearSigned && !check.text.empty()) {
        // Only the signed text gives values: lines around it may have been added by anyone.
        takeListings(checksums::ListingsInText(listName, std::move(check.text), filePath), value);
        value.clearSigned = true;
    }
}

}  // namespace

ListedValue ListedValue::find(const QString& filePath, const Options& options) {
    ListedValue value;
    value.filePath = filePath;
    if (filePath.isEmpty()) {
        return value;
    }
    const std::string path = QFile::encodeName(filePath).toStdString();
    std::vector<checksums::Listing> listings = checksums::FindListings(path);
    if (options.checkSignatures) {
        keepSignedLists(path, listings);
    }
    takeListings(listings, value);
    if (value.found() && options.checkSignatures) {
        checkSignatures(path, options, value);
    }
    return value;
}

signatures::SignatureReport ListedValue::checkFileSignature(const QString& filePath,
                                                            const Options& options) {
    return signatures::CheckDownloadSignature(QFile::encodeName(filePath).toStdString(),
                                              options.signatureSettings);
}

void ListedValue::takeFileSignature(const signatures::SignatureReport& report) {
    fileSignaturePending = false;
    signature = report;
    signatureOfFile = report.state != signatures::SignatureState::None;
}
