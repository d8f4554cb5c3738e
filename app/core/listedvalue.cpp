#include "listedvalue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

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

// A list beside the file with its signature checked over the bytes it was read as.
struct CheckedList {
    std::vector<checksums::Listing> listings;  // from the signed text only when clear-signed
    signatures::SignatureReport signature;     // state None: no signature of its own
};

bool isGood(const CheckedList& list) {
    return list.signature.state == signatures::SignatureState::Good;
}
bool isBad(const CheckedList& list) {
    return list.signature.state == signatures::SignatureState::Bad;
}

// Checks the signature of each list that carries one (a detached one beside it, or its own
// clear signature), over exactly the bytes its values were read from: a list read a second time
// could say something else (a network mount serves what it likes; a rename between the reads
// does the same). A clear-signed list's values come from its signed text only, since lines
// around it may have been added by anyone; so do those of a list whose signify signature holds
// it.
std::vector<CheckedList> checkLists(const std::string& filePath,
                                    std::vector<checksums::ListedIn> lists,
                                    const signatures::Settings& settings) {
    const std::string folder = checksums::FolderOf(filePath) + '/';
    std::vector<CheckedList> checked;
    for (checksums::ListedIn& list : lists) {
        CheckedList one{std::move(list.listings), {}};
        const std::string listPath = folder + list.checksumFileName;
        const bool clearSigned = one.listings.front().clearSigned;
        if (clearSigned ||
            !signatures::FindSignatureFiles(listPath, signatures::Signed::List).empty()) {
            signatures::ListCheck check =
                signatures::CheckListSignature(listPath, std::move(list.text), settings);
            one.signature = std::move(check.report);
            // A clear-signed list, or a signify LIST.sig that holds the list: the values come
            // from the signed text alone.
            if (check.textFromSignature && !check.text.empty()) {
                one.listings = checksums::ListingsInText(list.checksumFileName,
                                                         std::move(check.text), filePath);
                for (checksums::Listing& listing : one.listings) {
                    listing.clearSigned = one.signature.clearSigned;
                }
            }
        }
        if (!one.listings.empty()) {
            checked.push_back(std::move(one));
        }
    }
    return checked;
}

// Which lists decide: only a list whose signature was checked good outranks the others, and
// when one lists the file, the good lists alone give the verdict, whatever the rest say. With
// none, a list whose signature is bad comes first, so that its alarm is never hidden behind an
// unsigned list; else every list counts, strongest method first, as without signatures.
std::vector<CheckedList> decidingLists(std::vector<CheckedList> lists) {
    const auto keep = [&lists](bool (*which)(const CheckedList&)) {
        if (std::any_of(lists.begin(), lists.end(), which)) {
            std::erase_if(lists, [which](const CheckedList& list) { return !which(list); });
            return true;
        }
        return false;
    };
    if (!keep(isGood)) {
        keep(isBad);
    }
    return lists;
}

// The report of the list that `value` came from; None when that list has no signature of its own.
const signatures::SignatureReport* reportOf(const std::vector<CheckedList>& lists,
                                            const ListedValue& value) {
    for (const CheckedList& list : lists) {
        if (!list.listings.empty() &&
            decoded(list.listings.front().checksumFileName) == value.checksumFile) {
            return &list.signature;
        }
    }
    return nullptr;
}

}  // namespace

ListedValue ListedValue::find(const QString& filePath, const Options& options) {
    ListedValue value;
    value.filePath = filePath;
    if (filePath.isEmpty()) {
        return value;
    }
    const std::string path = QFile::encodeName(filePath).toStdString();
    if (!options.checkSignatures) {
        takeListings(checksums::FindListings(path), value);
        return value;
    }
    const std::vector<CheckedList> lists = decidingLists(
        checkLists(path, checksums::FindListingFiles(path), options.signatureSettings));
    std::vector<checksums::Listing> listings;
    for (const CheckedList& list : lists) {
        listings.insert(listings.end(), list.listings.begin(), list.listings.end());
    }
    checksums::SortByMethod(listings);
    takeListings(listings, value);
    if (!value.found()) {
        return value;
    }
    if (const signatures::SignatureReport* report = reportOf(lists, value)) {
        value.signature = *report;
    }
    if (value.signature.state == signatures::SignatureState::None) {
        value.fileSignaturePending =
            !signatures::FindSignatureFiles(path, signatures::Signed::Download).empty();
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
