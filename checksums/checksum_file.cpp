#include "checksum_file.h"

#include "file_reading.h"
#include "read_failure.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <iterator>
#include <utility>

namespace checksums {

namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// "sha3-256" and the other SHA-3 names as the tools spell them, in lower case: the one dash
// after "sha" that names lists and files may hold.
bool IsSha3Name(std::string_view lower) {
    constexpr std::string_view kPrefix = "sha3-";
    return lower.starts_with(kPrefix) && lower.size() > kPrefix.size() &&
           std::all_of(lower.begin() + kPrefix.size(), lower.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// The method of a suffix ".md5", ".sha256sum" and the like, with the name before it; null
// when the name has no such suffix or nothing before it.
std::pair<const MethodInfo*, std::string_view> MethodSuffix(std::string_view name,
                                                            const std::string& lower) {
    const std::size_t dot = lower.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        return {nullptr, {}};
    }
    std::string_view suffix = std::string_view(lower).substr(dot + 1);
    if (suffix.ends_with("sum")) {
        suffix.remove_suffix(3);
    }
    // Only the plain spellings: "sha-256" is a tag, not a file name suffix; of the SHA-3
    // names only the dashed ones say which length they are ("x.sha3-256").
    const MethodInfo* method =
        !suffix.empty() && (suffix.find('-') == std::string_view::npos || IsSha3Name(suffix))
            ? MethodByName(suffix)
            : nullptr;
    return {method, method == nullptr ? std::string_view{} : name.substr(0, dot)};
}

// Separators that may stand between a prefix and a list name: "release.SHA256SUMS",
// "release-SHA256SUMS", "release_sha256sums".
constexpr std::string_view kListNameSeparators = "._-";

// The method the stem of a "*SUMS" name implies ("sha256", "b2", "blake2b-512"); with `prefixed`,
// also after a prefix that ends in a separator ("release.sha256", "x-b2"). Null for any other.
const MethodInfo* MethodOfSumsStem(std::string_view stem, bool prefixed) {
    for (std::size_t from = 0;;) {
        const std::string_view tail = stem.substr(from);
        // "SHA-256SUMS" is no name lists are published under; "BLAKE2B-512SUMS" and
        // "SHA3-256SUMS" are.
        if (!(tail.starts_with("sha") && tail.find('-') != std::string_view::npos) ||
            IsSha3Name(tail)) {
            if (const MethodInfo* method = MethodByName(tail)) {
                return method;
            }
        }
        // A prefix holds something: ".sha256sums" is no list name after one.
        const std::size_t separator =
            stem.find_first_of(kListNameSeparators, std::max<std::size_t>(from, 1));
        if (!prefixed || separator == std::string_view::npos) {
            return nullptr;
        }
        from = separator + 1;
    }
}

// The method a "*SUMS" name implies, with its ".txt" forms ("b2sums.txt", "sha256sum.txt"), the
// plural ones also after a prefix ("release.SHA256SUMS", "x-b2sums.txt") and, when `armoured`,
// "*SUMS.asc"; null for any other name. `lower` is the name in lower case.
const MethodInfo* MethodOfSumsName(std::string_view lower, bool armoured) {
    std::string_view sums = lower;
    if (armoured) {
        if (!sums.ends_with(".asc")) {
            return nullptr;
        }
        sums.remove_suffix(4);
    }
    const bool txt = !armoured && sums.ends_with(".txt");
    if (txt) {
        sums.remove_suffix(4);
    }
    if (sums.size() > 4 && sums.ends_with("sums")) {
        return MethodOfSumsStem(sums.substr(0, sums.size() - 4), true);
    }
    if (txt && sums.size() > 3 && sums.ends_with("sum")) {
        // "sha256sum.txt" alone: "x.sha256sum.txt" is a text about one file's value.
        return MethodOfSumsStem(sums.substr(0, sums.size() - 3), false);
    }
    return nullptr;
}

// Generic list names, alone or after a prefix and a separator ("release-CHECKSUMS").
bool IsGenericListName(std::string_view lower) {
    constexpr std::string_view kNames[] = {"checksum", "checksums", "checksums.txt"};
    for (const std::string_view known : kNames) {
        if (lower == known || (lower.size() > known.size() + 1 && lower.ends_with(known) &&
                               kListNameSeparators.find(lower[lower.size() - known.size() - 1]) !=
                                   std::string_view::npos)) {
            return true;
        }
    }
    return false;
}

// The bare upper-case names the BSDs publish lists under beside their releases ("SHA256", with
// its signature in "SHA256.sig"); null for any other name, "sha256" and "x.SHA256" among them.
const MethodInfo* MethodOfBareName(std::string_view name) {
    constexpr std::string_view kNames[] = {"MD5", "SHA1", "SHA256", "SHA512"};
    for (const std::string_view known : kNames) {
        if (name == known) {
            return MethodByName(known);
        }
    }
    return nullptr;
}

// The method a checksum file's base name `name` (`lower` in lower case) implies: "sha256sums",
// "b2sums.txt", "x.iso.sha256", "SHA256SUMS.asc", "SHA256" and the like; null for any other name.
const MethodInfo* MethodOfName(std::string_view name, const std::string& lower) {
    if (const MethodInfo* method = MethodOfBareName(name)) {
        return method;
    }
    if (const MethodInfo* method = MethodOfSumsName(lower, false)) {
        return method;
    }
    if (const MethodInfo* method = MethodOfSumsName(lower, true)) {
        return method;
    }
    return MethodSuffix(name, lower).first;
}

bool IsHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
        const unsigned char lead = byte(i);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (text.size() - i < length || byte(i + 1) < low || byte(i + 1) > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

LoadError ErrorOfErrno(int error) {
    switch (ReadFailureOfErrno(error)) {
        case ReadFailure::NotFound:
            return LoadError::NotFound;
        case ReadFailure::NoPermission:
            return LoadError::NoPermission;
        case ReadFailure::Folder:
        case ReadFailure::NotAFile:
            return LoadError::NotRegular;
        case ReadFailure::ReadError:
        case ReadFailure::ChangedWhileRead:
        case ReadFailure::RemovedWhileRead:
            break;
    }
    return LoadError::ReadError;
}

LoadResult Failure(LoadError error, int errnoValue = 0) {
    LoadResult result;
    result.error = error;
    result.errnoValue = errnoValue;
    return result;
}

// A line of nothing but the digits of `method` (blanks around it allowed): the form of a
// "NAME.sha256" file that holds only the hash of NAME.
bool IsHashOnly(std::string_view line, const MethodInfo& method) {
    const std::size_t first = line.find_first_not_of(" \t");
    const std::size_t last = line.find_last_not_of(" \t");
    if (first == std::string_view::npos) {
        return false;
    }
    const std::string_view hash = line.substr(first, last - first + 1);
    return hash.size() == method.hexLength && std::all_of(hash.begin(), hash.end(), IsHexDigit);
}

LoadError LoadErrorOf(ReadEnd end) {
    switch (end) {
        case ReadEnd::Whole:
            return LoadError::None;
        case ReadEnd::TooLarge:
            return LoadError::TooLarge;
        case ReadEnd::Failed:
            break;
    }
    return LoadError::ReadError;
}

// Reads the checksum file open on `fd` into `text`. The type and size are checked on the open
// file, so that a name swapped after it was looked at changes nothing, and reading stops once the
// file has grown past `maxBytes`.
LoadError ReadOpen(int fd, std::size_t maxBytes, std::string& text, int& errnoValue) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        errnoValue = errno;
        return LoadError::ReadError;
    }
    if (!S_ISREG(info.st_mode)) {
        return LoadError::NotRegular;
    }
    if (info.st_size < 0 || static_cast<std::size_t>(info.st_size) > maxBytes) {
        return LoadError::TooLarge;
    }
    text.reserve(static_cast<std::size_t>(info.st_size));
    return LoadErrorOf(ReadToEnd(fd, maxBytes, text, errnoValue));
}

LoadResult Parse(std::string text, std::string_view name, TextRule rule) {
    if (text.find('\0') != std::string::npos) {
        return Failure(LoadError::Binary);
    }
    if (rule == TextRule::Utf8 && !IsUtf8(text)) {
        return Failure(LoadError::NotUtf8);
    }
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (text.starts_with(kByteOrderMark)) {
        text.erase(0, kByteOrderMark.size());
    }
    LoadResult result;
    ChecksumEntryReader reader(ChecksumFileReader(std::move(text)), name);
    ChecksumEntry entry;
    NumberedLine improper;
    for (;;) {
        const ChecksumEntryReader::Got got = reader.Next(entry, improper);
        if (got == ChecksumEntryReader::Got::End) {
            break;
        }
        if (got == ChecksumEntryReader::Got::Entry) {
            result.file.entries.push_back(std::move(entry));
        } else {
            result.file.improper.push_back(std::move(improper));
        }
    }
    result.file.clearSigned = reader.ClearSigned();
    return result;
}

LoadResult LoadOpen(int fd, std::string_view name, std::size_t maxBytes,
                    TextRule rule = TextRule::Utf8) {
    std::string text;
    int errnoValue = 0;
    const LoadError error = ReadOpen(fd, maxBytes, text, errnoValue);
    if (error != LoadError::None) {
        return Failure(error, errnoValue);
    }
    return Parse(std::move(text), name, rule);
}

// Checksum files read beside one file at most.
constexpr std::size_t kMaxCandidates = 64;

// Whether the checksum file `name` may list the file `base`: "NAME.<method>" files are one
// file's own ("x.iso.sha256" or "x.sha256" for "x.iso"); the others list any number of files.
bool MayList(std::string_view name, std::string_view base) {
    const std::string lower = Lower(name);
    const std::string_view stem = MethodSuffix(name, lower).second;
    if (stem.empty()) {
        return true;
    }
    const std::size_t dot = base.rfind('.');
    return stem == base ||
           (dot != std::string_view::npos && dot > 0 && stem == base.substr(0, dot));
}

// The name as the line reader gave it: a binary-mode "*" is gone already, and a "*" still
// there belongs to the name, as "HASH  *NAME" is read by the tools.
bool ListsFile(const std::string& listed, std::string_view base) {
    std::string_view name = listed;
    if (name.starts_with("./")) {
        name.remove_prefix(2);
    }
    return name == base;
}

// Where a checksum file's name puts it in the order of reading: the names lists are published
// under first ("*SUMS", then a file's own "NAME.<method>" and "NAME.<method>sum", then the other
// names that imply a method), then the generic ones ("*.sfv", "checksums.txt", "*.DIGESTS",
// "CHECKSUM*"), whose many look-alikes must not crowd out a SHA256SUMS.
int LookUpRank(std::string_view name) {
    const std::string lower = Lower(name);
    if ((lower.ends_with("sums") && MethodOfSumsName(lower, false) != nullptr) ||
        MethodOfBareName(name) != nullptr) {
        return 0;
    }
    if (MethodOfSumsName(lower, false) != nullptr || MethodOfSumsName(lower, true) != nullptr) {
        return 3;
    }
    if (MethodSuffix(name, lower).first != nullptr) {
        return lower.ends_with("sum") ? 2 : 1;
    }
    return 4;
}

// The listings of the file `base` in the checksum file text `loaded`, whose name is `name`.
void CollectListings(ChecksumFile& loaded, const std::string& name, std::string_view base,
                     std::vector<Listing>& listings) {
    for (ChecksumEntry& entry : loaded.entries) {
        if (ListsFile(entry.name, base)) {
            listings.push_back(
                Listing{name, entry.method, std::move(entry.expected), loaded.clearSigned});
        }
    }
}

}  // namespace

bool IsChecksumFileName(std::string_view name) {
    name = BaseNameOf(name);
    const std::string lower = Lower(name);
    if (IsGenericListName(lower)) {
        return true;
    }
    constexpr std::string_view kSuffixes[] = {".sfv", ".digest", ".digests"};
    for (const std::string_view suffix : kSuffixes) {
        if (lower.size() > suffix.size() && lower.ends_with(suffix)) {
            return true;
        }
    }
    return MethodOfSumsName(lower, false) != nullptr || MethodOfBareName(name) != nullptr ||
           MethodSuffix(name, lower).first != nullptr;
}

bool IsClearSignedListName(std::string_view name) {
    return MethodOfSumsName(Lower(BaseNameOf(name)), true) != nullptr;
}

const MethodInfo* MethodOfChecksumFileName(std::string_view name) {
    name = BaseNameOf(name);
    return MethodOfName(name, Lower(name));
}

namespace {

// Opens `path` for ReadOpen into `fd` (-1 on failure), or says why not.
LoadError OpenChecksumFile(const std::string& path, int& fd, int& errnoValue) {
    // Looked at before opening, so that a device is never opened (opening some has effects)
    // and a socket gives NotRegular rather than an error of open.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        errnoValue = errno;
        return ErrorOfErrno(errnoValue);
    }
    if (!S_ISREG(info.st_mode)) {
        return LoadError::NotRegular;
    }
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        errnoValue = errno;
        return ErrorOfErrno(errnoValue);
    }
    return LoadError::None;
}

}  // namespace

ChecksumEntryReader::ChecksumEntryReader(ChecksumFileReader lines, std::string_view name)
    : lines_(std::move(lines)) {
    name = BaseNameOf(name);
    const std::string lower = Lower(name);
    rules_ = RulesForFile(name, MethodOfName(name, lower));
    const auto [suffixMethod, listedName] = MethodSuffix(name, lower);
    suffixMethod_ = suffixMethod;
    listedName_ = std::string(listedName);
}

ChecksumEntryReader::Got ChecksumEntryReader::Next(ChecksumEntry& entry, NumberedLine& improper) {
    NumberedLine& line = improper;
    if (!lines_.Next(line)) {
        return Got::End;
    }
    if (line.text.find('\0') != std::string::npos) {
        return Got::Improper;
    }
    const std::optional<LineRules> lineRules = lines_.RulesForLine(rules_);
    auto parsed = lineRules ? ParseChecksumLine(line.text, *lineRules) : std::nullopt;
    if (parsed) {
        entry = ChecksumEntry{line.number, parsed->method, std::move(parsed->expected),
                              std::move(parsed->name)};
        return Got::Entry;
    }
    if (suffixMethod_ != nullptr && IsHashOnly(line.text, *suffixMethod_)) {
        const std::size_t first = line.text.find_first_not_of(" \t");
        entry = ChecksumEntry{line.number, suffixMethod_,
                              line.text.substr(first, suffixMethod_->hexLength), listedName_};
        return Got::Entry;
    }
    return Got::Improper;
}

int OpenChecksumFileToRead(const std::string& path, LoadError& error, int& errnoValue) {
    int raw = -1;
    error = OpenChecksumFile(path, raw, errnoValue);
    if (error != LoadError::None) {
        return -1;
    }
    // The name may have been swapped for something else since it was looked at.
    struct stat info {};
    if (fstat(raw, &info) != 0) {
        errnoValue = errno;
        error = LoadError::ReadError;
    } else if (!S_ISREG(info.st_mode)) {
        error = LoadError::NotRegular;
    } else {
        return raw;
    }
    close(raw);
    return -1;
}

LoadError ReadOpenChecksumFile(int fd, std::size_t maxBytes, std::string& text, int& errnoValue) {
    // Room for it all at once: a long list is not copied as it grows.
    struct stat info {};
    if (fstat(fd, &info) == 0 && info.st_size > 0) {
        text.reserve(std::min(static_cast<std::size_t>(info.st_size), maxBytes));
    }
    return LoadErrorOf(ReadToEnd(fd, maxBytes, text, errnoValue));
}

LoadError ReadChecksumFileHead(int fd, std::size_t bytes, std::string& head, bool& whole,
                               int& errnoValue) {
    head.resize(bytes);
    std::size_t got = 0;
    whole = false;
    while (got < bytes) {
        const ssize_t count = read(fd, head.data() + got, bytes - got);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            errnoValue = errno;
            head.clear();
            return LoadError::ReadError;
        }
        if (count == 0) {
            whole = true;
            break;
        }
        got += static_cast<std::size_t>(count);
    }
    head.resize(got);
    return LoadError::None;
}

LoadResult LoadChecksumFile(const std::string& path, std::size_t maxBytes, TextRule rule) {
    int raw = -1;
    int errnoValue = 0;
    const LoadError error = OpenChecksumFile(path, raw, errnoValue);
    const UniqueFd fd(raw);
    if (error != LoadError::None) {
        return Failure(error, errnoValue);
    }
    return LoadOpen(fd.get(), BaseNameOf(path), maxBytes, rule);
}

LoadResult ParseChecksumFile(std::string text, std::string_view name, TextRule rule) {
    return Parse(std::move(text), BaseNameOf(name), rule);
}

std::vector<ListedIn> FindListingFiles(const std::string& filePath) {
    const std::string folder = FolderOf(filePath);
    const std::string_view base = BaseNameOf(filePath);
    std::vector<ListedIn> lists;
    if (base.empty() || base == "." || base == "..") {
        return lists;
    }
    const UniqueFd folderFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0) {
        return lists;
    }
    // The listing gets a descriptor of its own: closedir closes it, while folderFd stays open
    // for openat.
    const int listFd = dup(folderFd.get());
    if (listFd < 0) {
        return lists;
    }
    DIR* dir = fdopendir(listFd);
    if (dir == nullptr) {
        close(listFd);
        return lists;
    }
    std::vector<std::pair<int, std::string>> candidates;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != base && (IsChecksumFileName(name) || IsClearSignedListName(name)) &&
            MayList(name, base)) {
            candidates.emplace_back(LookUpRank(name), name);
        }
    }
    closedir(dir);
    // This runs whenever a file is named: a folder full of checksum files costs a bounded time.
    std::sort(candidates.begin(), candidates.end());
    if (candidates.size() > kMaxCandidates) {
        candidates.resize(kMaxCandidates);
    }

    std::size_t budget = kListingBudgetBytes;
    for (const auto& [rank, name] : candidates) {
        const UniqueFd fd(OpenRegularInFolder(folderFd.get(), name));
        if (fd.get() < 0) {
            continue;
        }
        std::string text;
        int errnoValue = 0;
        if (ReadOpen(fd.get(), std::min(budget, kMaxChecksumFileBytes), text, errnoValue) !=
            LoadError::None) {
            continue;  // a file over what is left of the budget is not read at all
        }
        budget -= text.size();
        LoadResult loaded = Parse(text, name, TextRule::Utf8);
        // "SHA256SUMS.asc" is a list only when it is clear-signed; else it is the detached
        // signature of SHA256SUMS.
        if (loaded.error != LoadError::None ||
            (IsClearSignedListName(name) && !loaded.file.clearSigned)) {
            continue;
        }
        ListedIn list{name, std::move(text), {}};
        CollectListings(loaded.file, name, base, list.listings);
        if (!list.listings.empty()) {
            SortByMethod(list.listings);
            lists.push_back(std::move(list));
        }
    }
    return lists;
}

void SortByMethod(std::vector<Listing>& listings) {
    std::stable_sort(listings.begin(), listings.end(), [](const Listing& a, const Listing& b) {
        return a.method->id > b.method->id;
    });
}

std::vector<Listing> FindListings(const std::string& filePath) {
    std::vector<Listing> listings;
    for (ListedIn& list : FindListingFiles(filePath)) {
        std::move(list.listings.begin(), list.listings.end(), std::back_inserter(listings));
    }
    SortByMethod(listings);
    return listings;
}

std::vector<Listing> ListingsInText(const std::string& listName, std::string text,
                                    std::string_view fileName) {
    std::vector<Listing> listings;
    LoadResult loaded = Parse(std::move(text), listName, TextRule::Utf8);
    if (loaded.error == LoadError::None) {
        CollectListings(loaded.file, listName, BaseNameOf(fileName), listings);
    }
    SortByMethod(listings);
    return listings;
}

std::vector<std::string> DisagreeingLists(const std::vector<Listing>& listings) {
    std::vector<std::string> names;
    if (listings.empty()) {
        return names;
    }
    const Listing& first = listings.front();
    bool disagree = false;
    for (const Listing& listing : listings) {
        if (listing.method != first.method) {
            break;  // only the strongest method's values are compared with the file
        }
        disagree = disagree || Lower(listing.expected) != Lower(first.expected);
        if (std::find(names.begin(), names.end(), listing.checksumFileName) == names.end()) {
            names.push_back(listing.checksumFileName);
        }
    }
    if (!disagree) {
        names.clear();
    }
    return names;
}

}  // namespace checksums
