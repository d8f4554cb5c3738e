#include "signature_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>
#include <variant>

#include "checksum_file.h"
#include "ed25519_check.h"
#include "ed25519_primitives.h"
#include "ed25519_text.h"
#include "file_reading.h"
#include "gpg_home.h"
#include "gpg_verify.h"
#include "key_sources.h"
#include "signature_packets.h"

namespace signatures {

namespace {

using checksums::UniqueFd;

constexpr std::string_view kListSuffixes[] = {".sign", ".gpg", ".asc", ".sig", ".minisig"};
constexpr std::string_view kDownloadSuffixes[] = {".sig", ".asc", ".minisig"};

// How bad a state is, for the state of several signatures: the worst one's.
int Rank(SignatureState state) {
    // The numbers matter only by their order. None lies below Good so that an untouched report
    // gives way to the first real one, and Bad lies on top so that nothing can cover it.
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
    // Reached only by a value outside the enumerators, which then ranks like Unreadable and never
    // like Good.
    return 4;
}

// Maps gpg's verdict to the state shown and, for the unreadable ones, the reason. An expired key
// and an expired signature share one state; Other leaves the switch and counts as Malformed.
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

// Reads the signature file `path` by the rules it was found by: up to kMaxSignatureBytes, a .sig
// (which may hold a signify signature with the list embedded) up to kMaxEmbeddingSignatureBytes
// and then only when it is a signify one or within kMaxSignatureBytes. Filled `problem` when it
// cannot be read.
std::string ReadSignatureFile(const std::string& path, SignatureReport& problem) {
    const bool mayEmbed = path.ends_with(".sig");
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
    switch (checksums::ReadToEnd(
        fd.get(), mayEmbed ? kMaxEmbeddingSignatureBytes : kMaxSignatureBytes, bytes, error)) {
        case checksums::ReadEnd::Whole:
            if (bytes.size() > kMaxSignatureBytes && !StartsAsEd25519Text(bytes)) {
                problem = Unreadable(path, Problem::TooLarge);
            }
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

    // Holds references to this session's home and watch, so it must not be kept longer than the
    // session.
    GpgRun Run() { return GpgRun{home_, watch_, settings_.gpgProgram}; }

    // The report of gpg on the OpenPGP signature `signature`, read from `file`, over `bytes`
    // (`fd` >= 0: over the file open on it, read from its start).
    SignatureReport CheckOpenPgp(const std::string& file, const std::string& signature,
                                 std::string_view bytes, int fd) {
        SignatureReport report;
        if (!Ready(file, report)) {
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
            if (decisive->verdict != Verdict::NoKey && !fingerprint.empty() && !watch_.Fired() &&
                !watch_.Cancelled()) {
                NameSigner(fingerprint, report);
            }
        }
        return report;
    }

private:
    // Configures the home with the half-open range [first, end) of `readPaths_`; later gpg runs
    // search just these keyrings.
    bool ReadKeyrings(std::size_t first, std::size_t end) const {
        return home_.Configure(
            std::vector<std::string>(readPaths_.begin() + static_cast<std::ptrdiff_t>(first),
                                     readPaths_.begin() + static_cast<std::ptrdiff_t>(end)));
    }

    // Asks without the user ID, which keeps each halving step from making gpg check every
    // signature on the key.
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
    // Must stay declared before `watch_`, whose constructor is given this home: members are
    // initialised in the order of declaration.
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

bool Ed25519SupportedByThisBuild() {
    return Ed25519Available();
}

std::string UnavailableReason() {
    return StartProblem();
}

std::vector<std::string> FindSignatureFiles(const std::string& path, Signed what) {
    std::vector<std::string> found;
    const std::string_view base = checksums::BaseNameOf(path);
    // These name no file that a suffix could be added to.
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
        // Opened only to learn that a regular file is there, and closed again at once.
        // ReadSignatureFile opens it anew, so a file that vanishes in between is reported as a
        // ReadError.
        const UniqueFd fd(
            checksums::OpenRegularInFolder(folder.get(), std::string(base) + std::string(suffix)));
        if (fd.get() >= 0) {
            found.push_back(path + std::string(suffix));
        }
    }
    return found;
}

// The marker may stand on any line but must fill it: indented or followed by a space it does not
// count, while a carriage return before the newline is ignored.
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
        // The last line has no newline. Going on would add 1 to npos, which wraps to 0, removes
        // nothing and loops forever.
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return false;
}

bool IsSignifyEmbedded(std::string_view text) {
    if (!StartsAsEd25519Text(text)) {
        return false;
    }
    const auto parsed = ParseSignature(text);
    const auto* file = std::get_if<Ed25519SignatureFile>(&parsed);
    return file != nullptr && file->embedded.has_value();
}

namespace {

// The signature files beside a signed file, read once, and the checks over them: signify and
// minisign ones here, OpenPGP ones through gpg, whose private home is made only when one is
// there.
class DetachedChecks {
public:
    DetachedChecks(const std::vector<std::string>& files, const std::string& signedPath,
                   const Settings& settings)
        : settings_(settings), signedFolder_(checksums::FolderOf(signedPath)) {
        for (const std::string& file : files) {
            Read one{file, {}, {}};
            one.bytes = ReadSignatureFile(file, one.problem);
            read_.push_back(std::move(one));
        }
    }

    // The signed text a signify signature among them holds, when one does.
    std::optional<std::string> Embedded() const {
        for (const Read& one : read_) {
            if (one.problem.state == SignatureState::None && IsSignifyEmbedded(one.bytes)) {
                return std::get<Ed25519SignatureFile>(ParseSignature(one.bytes)).embedded;
            }
        }
        return std::nullopt;
    }

    // The worst report of them all over `bytes` (`fd` >= 0: over the file open on it).
    SignatureReport Worst(std::string_view bytes, int fd) {
        SignatureReport worst;
        for (const Read& one : read_) {
            SignatureReport report = Check(one, bytes, fd);
            if (Rank(report.state) > Rank(worst.state)) {
                worst = std::move(report);
            }
        }
        return worst;
    }

private:
    struct Read {
        std::string file;
        std::string bytes;
        SignatureReport problem;  // state None when it was read
    };

    SignatureReport Check(const Read& one, std::string_view bytes, int fd) {
        if (one.problem.state != SignatureState::None) {
            SignatureReport report = one.problem;
            if (one.file.ends_with(".minisig")) {
                report.scheme = SignatureScheme::Minisign;
            }
            return report;
        }
        if (StartsAsEd25519Text(one.bytes)) {
            return fd >= 0 ? CheckEd25519OverFile(one.file, one.bytes, fd, signedFolder_, settings_)
                           : CheckEd25519OverBytes(one.file, one.bytes, bytes, signedFolder_,
                                                   settings_);
        }
        if (one.file.ends_with(".minisig")) {
            SignatureReport report =
                Unreadable(one.file, Problem::BadForm, 0, "its first line is no untrusted comment");
            report.scheme = SignatureScheme::Minisign;
            return report;
        }
        if (!gpg_) {
            gpg_.emplace(settings_);
        }
        return gpg_->CheckOpenPgp(one.file, one.bytes, bytes, fd);
    }

    const Settings& settings_;
    const std::string signedFolder_;
    std::vector<Read> read_;
    std::optional<Session> gpg_;
};

}  // namespace

ListCheck CheckListSignature(const std::string& listPath, std::string listText,
                             const Settings& settings) {
    ListCheck check;
    const std::vector<std::string> files =
        listPath.empty() ? std::vector<std::string>() : FindSignatureFiles(listPath, Signed::List);
    if (!files.empty()) {
        DetachedChecks checks(files, listPath, settings);
        // A signature that holds the list is what the entries come from, and what the others
        // are checked over: the list beside it is not read for them.
        if (std::optional<std::string> embedded = checks.Embedded()) {
            check.text = std::move(*embedded);
            check.textFromSignature = true;
        } else {
            check.text = std::move(listText);
        }
        check.report = checks.Worst(check.text, -1);
        return check;
    }
    if (IsSignifyEmbedded(listText)) {
        std::string embedded = *std::get<Ed25519SignatureFile>(ParseSignature(listText)).embedded;
        check.report = CheckEd25519OverBytes(listPath, listText, embedded,
                                             checksums::FolderOf(listPath), settings);
        check.report.clearSigned = true;
        check.text = std::move(embedded);
        check.textFromSignature = true;
        return check;
    }
    if (!IsClearSigned(listText)) {
        check.text = std::move(listText);
        return check;
    }
    if (std::optional<SignatureReport> refused = RefusedUnread(listPath, listText)) {
        check.report = std::move(*refused);
        check.report.clearSigned = true;
        return check;
    }
    Session session(settings);
    if (session.Ready(listPath, check.report)) {
        const Verification verification =
            // The signed text is never longer than the message that holds it.
            VerifyMessage(session.Run(), listText,
                          std::max(listText.size(), checksums::kMaxChecksumFileBytes));
        check.report = session.Judge(verification, listPath, true);
        check.text = verification.plain;
        check.textFromSignature = true;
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
    DetachedChecks checks(files, filePath, settings);
    return checks.Worst({}, fd.get());
}

}  // namespace signatures
