#include "signature_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>

#include "checksum_file.h"
#include "file_reading.h"
#include "gpg_home.h"
#include "gpg_verify.h"
#include "key_sources.h"
#include "signature_packets.h"

namespace signatures {

namespace {

using checksums::UniqueFd;

constexpr std::string_view kListSuffixes[] = {".sign", ".gpg", ".asc", ".sig"};
constexpr std::string_view kDownloadSuffixes[] = {".sig", ".asc"};

// How bad a state is, for the state of several signatures: the worst one's.
int Rank(SignatureState state) {
    switch (state) {
        case SignatureState::None:
            return -1;
        case SignatureState::Good:
            return 0;
        case SignatureState::UnknownKey:
            return 1;
        case SignatureState::ExpiredKey:
            return 2;
        case SignatureState::RevokedKey:
            return 3;
        case SignatureState::Unreadable:
            return 4;
        case SignatureState::Bad:
            return 5;
    }
    return 4;
}

std::pair<SignatureState, Problem> StateOf(Verdict verdict) {
    switch (verdict) {
        case Verdict::Good:
            return {SignatureState::Good, Problem::None};
        case Verdict::Bad:
            return {SignatureState::Bad, Problem::None};
        case Verdict::NoKey:
            return {SignatureState::UnknownKey, Problem::None};
        case Verdict::KeyExpired:
        case Verdict::SignatureExpired:
            return {SignatureState::ExpiredKey, Problem::None};
        case Verdict::KeyRevoked:
            return {SignatureState::RevokedKey, Problem::None};
        case Verdict::UnsupportedAlgorithm:
            return {SignatureState::Unreadable, Problem::UnsupportedAlgorithm};
        case Verdict::UnusableKey:
            return {SignatureState::Unreadable, Problem::UnusableKey};
        case Verdict::Other:
            break;
    }
    return {SignatureState::Unreadable, Problem::Malformed};
}

SignatureReport Unreadable(const std::string& signatureFile, Problem problem, int error = 0,
                           std::string detail = {}) {
    SignatureReport report;
    report.state = SignatureState::Unreadable;
    report.problem = problem;
    report.error = error;
    report.detail = std::move(detail);
    report.signatureFile = signatureFile;
    return report;
}

// Reads the signature file `path` by the rules it was found by, up to kMaxSignatureBytes.
// Filled `problem` when it cannot be read.
std::string ReadSignatureFile(const std::string& path, SignatureReport& problem) {
    std::string bytes;
    const UniqueFd folder(
        open(checksums::FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const UniqueFd fd(folder.get() < 0
                          ? -1
                          : checksums::OpenRegularInFolder(
                                folder.get(), std::string(checksums::BaseNameOf(path))));
    if (fd.get() < 0) {
        problem = Unreadable(path, Problem::ReadError, errno != 0 ? errno : ENOENT);
        return bytes;
    }
    int error = 0;
    switch (checksums::ReadToEnd(fd.get(), kMaxSignatureBytes, bytes, error)) {
        case checksums::ReadEnd::Whole:
            break;
        case checksums::ReadEnd::TooLarge:
            problem = Unreadable(path, Problem::TooLarge);
            break;
        case checksums::ReadEnd::Failed:
            problem = Unreadable(path, Problem::ReadError, error);
            break;
    }
    return bytes;
}

// A refusal of the signature file (or clear-signed list) `file` holding `bytes` that gpg need
// not see: too many signatures, or a compressed packet (no detached signature or signature block
// holds one, and it could hide any number of signatures).
std::optional<SignatureReport> RefusedUnread(const std::string& file, std::string_view bytes) {
    const PacketCount count = CountSignaturePackets(bytes);
    if (count.signatures > kMaxSignatures) {
        SignatureReport report = Unreadable(file, Problem::TooManySignatures);
        report.signatureCount = count.signatures;
        return report;
    }
    if (count.compressed) {
        return Unreadable(file, Problem::NoSignature);
    }
    return std::nullopt;
}

// One check's gpg: a private home that reads the trusted keyrings (the user's through copies),
// and the watch that stops gpg when it stalls.
class Session {
public:
    explicit Session(const Settings& settings)
        : settings_(settings), watch_(home_, settings.stallLimit, settings.cancelled) {
        problem_ = StartProblem();
        if (!problem_.empty()) {
            return;
        }
        if (!home_.Made()) {
            problem_ = "no private GnuPG home could be made in the temporary folder";
            return;
        }
        for (const TrustedKeyring& keyring : TrustedKeyrings(settings)) {
            std::string readPath = keyring.path;
            if (keyring.user) {
                const std::string name = "user-" + std::to_string(keyrings_.size()) +
                                         (keyring.path.ends_with(".kbx") ? ".kbx" : ".gpg");
                readPath = home_.CopyIn(keyring.path, name, kMaxUserKeyringBytes);
                if (readPath.empty()) {
                    continue;
                }
            }
            keyrings_.push_back(keyring);
            readPaths_.push_back(std::move(readPath));
        }
        if (!ReadKeyrings(0, readPaths_.size())) {
            problem_ = "the private GnuPG home could not be set up";
        }
    }

    // False, with `report` saying why, when no signature can be checked here.
    bool Ready(const std::string& signatureFile, SignatureReport& report) const {
        if (problem_.empty()) {
            return true;
        }
        report = Unreadable(signatureFile, Problem::NotAvailable, 0, problem_);
        return false;
    }

    GpgRun Run() { return GpgRun{home_, watch_, settings_.gpgProgram}; }

    // The worst report of the detached signatures `files` over `bytes` (`fd` >= 0: over the
    // file open on it, read from its start for each).
    SignatureReport CheckDetached(const std::vector<std::string>& files, std::string_view bytes,
                                  int fd) {
        SignatureReport worst;
        for (const std::string& file : files) {
            SignatureReport report = CheckOneDetached(file, bytes, fd);
            if (Rank(report.state) > Rank(worst.state)) {
                worst = std::move(report);
            }
        }
        return worst;
    }

    // The report of the one signature file `file`, as CheckDetached.
    SignatureReport CheckOneDetached(const std::string& file, std::string_view bytes, int fd) {
        SignatureReport report;
        if (!Ready(file, report)) {
            return report;
        }
        const std::string signature = ReadSignatureFile(file, report);
        if (report.state != SignatureState::None) {
            return report;
        }
        if (std::optional<SignatureReport> refused = RefusedUnread(file, signature)) {
            return std::move(*refused);
        }
        if (fd >= 0 && lseek(fd, 0, SEEK_SET) != 0) {
            return Unreadable(file, Problem::ReadError, errno);
        }
        return Judge(VerifyDetached(Run(), signature, bytes, fd), file, false);
    }

    // The report on what gpg found in `signatureFile`.
    SignatureReport Judge(const Verification& verification, const std::string& signatureFile,
                          bool clearSigned) {
        SignatureReport report;
        report.signatureFile = signatureFile;
        report.clearSigned = clearSigned;
        report.signatureCount = verification.signatures.size();
        const SeenSignature* decisive = nullptr;
        for (const SeenSignature& signature : verification.signatures) {
            const auto [state, problem] = StateOf(signature.verdict);
            if (decisive == nullptr || Rank(state) > Rank(report.state)) {
                decisive = &signature;
                report.state = state;
                report.problem = problem;
                report.detail = signature.detail;
            }
        }
        // A bad signature is reported as such whatever else went wrong.
        if (report.state != SignatureState::Bad) {
            if (verification.problem != Problem::None) {
                report.state = SignatureState::Unreadable;
                report.problem = verification.problem;
                report.detail = verification.detail;
            } else if (verification.signatures.empty()) {
                report.state = SignatureState::Unreadable;
                report.problem = Problem::NoSignature;
            } else if (verification.signatures.size() > kMaxSignatures) {
                report.state = SignatureState::Unreadable;
                report.problem = Problem::TooManySignatures;
            }
        }
        if (decisive != nullptr) {
            const std::string& fingerprint = decisive->fingerprint;
            report.keyId =
                fingerprint.size() > 16 ? fingerprint.substr(fingerprint.size() - 16) : fingerprint;
            report.signedAt = decisive->timestamp;
            if (decisive->verdict != Verdict::NoKey && !fingerprint.empty() && !watch_.Fired() &&
                !watch_.Cancelled()) {
                NameSigner(fingerprint, report);
            }
        }
        return report;
    }

private:
    bool ReadKeyrings(std::size_t first, std::size_t end) const {
        return home_.Configure(
            std::vector<std::string>(readPaths_.begin() + static_cast<std::ptrdiff_t>(first),
                                     readPaths_.begin() + static_cast<std::ptrdiff_t>(end)));
    }

    bool HeldIn(std::size_t first, std::size_t end, const std::string& key) {
        return ReadKeyrings(first, end) && FindKey(Run(), key, false).has_value();
    }

    // Fills in the signer and the keyring that holds the key: the first in order that does, found
    // by halving the keyrings searched (gpg says which key, never which keyring).
    void NameSigner(const std::string& key, SignatureReport& report) {
        std::size_t first = 0;
        std::size_t end = readPaths_.size();
        const bool held = HeldIn(first, end, key);
        while (held && end - first > 1) {
            const std::size_t middle = first + (end - first) / 2;
            if (HeldIn(first, middle, key)) {
                end = middle;
            } else {
                first = middle;
            }
        }
        const std::optional<FoundKey> found =
            held && ReadKeyrings(first, first + 1) ? FindKey(Run(), key, true) : std::nullopt;
        ReadKeyrings(0, readPaths_.size());
        if (!found) {
            return;
        }
        const TrustedKeyring& holder = keyrings_[first];
        report.fingerprint = found->fingerprint;
        report.userId = found->userId;
        report.source.kind =
            holder.user ? KeySource::Kind::UserKeyring : KeySource::Kind::KeyringFile;
        report.source.keyring = holder.path;
        if (!holder.user) {
            report.source.package = PackageOfFile(holder.path, settings_.packageQueryProgram,
                                                  settings_.packageQueryLimit);
        }
    }

    const Settings& settings_;
    PrivateHome home_;
    StallWatch watch_;
    std::string problem_;
    std::vector<TrustedKeyring> keyrings_;
    std::vector<std::string> readPaths_;  // what gpg reads for keyrings_: the user's are copies
};

}  // namespace

bool SupportedByThisBuild() {
    return BuiltWithGpgme();
}

std::string UnavailableReason() {
    return StartProblem();
}

std::vector<std::string> FindSignatureFiles(const std::string& path, Signed what) {
    std::vector<std::string> found;
    const std::string_view base = checksums::BaseNameOf(path);
    if (base.empty() || base == "." || base == "..") {
        return found;
    }
    const UniqueFd folder(
        open(checksums::FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        return found;
    }
    const auto suffixes = what == Signed::List
                              ? std::span<const std::string_view>(kListSuffixes)
                              : std::span<const std::string_view>(kDownloadSuffixes);
    for (const std::string_view suffix : suffixes) {
        const UniqueFd fd(
            checksums::OpenRegularInFolder(folder.get(), std::string(base) + std::string(suffix)));
        if (fd.get() >= 0) {
            found.push_back(path + std::string(suffix));
        }
    }
    return found;
}

bool IsClearSigned(std::string_view text) {
    constexpr std::string_view kSignedStart = "-----BEGIN PGP SIGNED MESSAGE-----";
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line == kSignedStart) {
            return true;
        }
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return false;
}

ListCheck CheckListSignature(const std::string& listPath, std::string listText,
                             const Settings& settings) {
    ListCheck check;
    const std::vector<std::string> files =
        listPath.empty() ? std::vector<std::string>() : FindSignatureFiles(listPath, Signed::List);
    if (files.empty() && !IsClearSigned(listText)) {
        check.text = std::move(listText);
        return check;
    }
    if (files.empty()) {
        if (std::optional<SignatureReport> refused = RefusedUnread(listPath, listText)) {
            check.report = std::move(*refused);
            check.report.clearSigned = true;
            return check;
        }
    }
    Session session(settings);
    if (!files.empty()) {
        check.report = session.CheckDetached(files, listText, -1);
        check.text = std::move(listText);
        return check;
    }
    if (session.Ready(listPath, check.report)) {
        const Verification verification =
            // The signed text is never longer than the message that holds it.
            VerifyMessage(session.Run(), listText,
                          std::max(listText.size(), checksums::kMaxChecksumFileBytes));
        check.report = session.Judge(verification, listPath, true);
        check.text = verification.plain;
    }
    check.report.clearSigned = true;
    return check;
}

SignatureReport CheckDownloadSignature(const std::string& filePath, const Settings& settings) {
    const std::vector<std::string> files = FindSignatureFiles(filePath, Signed::Download);
    if (files.empty()) {
        return {};
    }
    // Looked at before opening, so that a device is never opened.
    struct stat info {};
    if (stat(filePath.c_str(), &info) != 0) {
        return Unreadable(files.front(), Problem::ReadError, errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return Unreadable(files.front(), Problem::ReadError,
                          S_ISDIR(info.st_mode) ? EISDIR : ENODEV);
    }
    const UniqueFd fd(open(filePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        return Unreadable(files.front(), Problem::ReadError, errno);
    }
    Session session(settings);
    return session.CheckDetached(files, {}, fd.get());
}

}  // namespace signatures
