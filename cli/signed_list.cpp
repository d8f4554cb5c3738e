#include "signed_list.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "checksum_file.h"
#include "file_reading.h"
#include "interrupt.h"
#include "messages.h"
#include "signature_check.h"
#include "trusted_keys.h"

namespace cli {

namespace {

using signatures::Problem;
using signatures::SignatureReport;
using signatures::SignatureState;

std::string ProblemText(const SignatureReport& report) {
    switch (report.problem) {
        case Problem::TooLarge:
            return report.clearSigned ? "its signed text is too large"
                                      : "the signature file is larger than 1 MiB";
        case Problem::ReadError:
            return std::strerror(report.error);
        case Problem::NoSignature:
            return "it holds no signature over this file that gpg can read";
        case Problem::TooManySignatures:
            return "it holds more than " + std::to_string(signatures::kMaxSignatures) +
                   " signatures";
        case Problem::UnsupportedAlgorithm:
            return "it names a public key method gpg does not know";
        case Problem::UnusableKey:
            return "gpg will not use its key (no user ID is bound to the key by its own "
                   "signature, or it is no signing key)";
        case Problem::Malformed:
            return "gpg rejected it (" + report.detail + ")";
        case Problem::TimedOut:
            return "gpg made no progress for " +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                      signatures::Settings{}.stallLimit)
                                      .count()) +
                   " seconds and was stopped";
        case Problem::NotAvailable:
            return report.detail;
        case Problem::BadForm:
            return "it is no signify or minisign signature that can be read (" + report.detail +
                   ")";
        case Problem::None:
            break;
    }
    return "it could not be checked";
}

std::string SchemeName(const SignatureReport& report) {
    return report.scheme == signatures::SignatureScheme::Minisign ? "minisign" : "signify";
}

// A signify or minisign key: "'NAME.pub' (signify key NUMBER, from PATH)", and the key file's
// comment after the name for minisign, whose keys carry one that names them.
std::string KeyFileSigner(const SignatureReport& report) {
    const std::string& path = report.source.keyring;
    std::string signer = QuoteName(std::string(checksums::BaseNameOf(path)));
    if (report.scheme == signatures::SignatureScheme::Minisign && !report.keyComment.empty()) {
        signer += " " + QuoteName(report.keyComment);
    }
    return signer + " (" + SchemeName(report) + " key " + report.keyId + ", from " +
           QuoteName(path) + ")";
}

// "'Name <mail>' (key FINGERPRINT, from KEYRING of package P)", as far as it is known.
std::string Signer(const SignatureReport& report) {
    if (report.source.kind == signatures::KeySource::Kind::KeyFile) {
        return KeyFileSigner(report);
    }
    std::string signer = report.userId.empty() ? "" : QuoteName(report.userId) + " ";
    signer += "(key " + (report.fingerprint.empty() ? report.keyId : report.fingerprint);
    switch (report.source.kind) {
        case signatures::KeySource::Kind::KeyringFile:
            signer += ", from " + QuoteName(report.source.keyring);
            if (!report.source.package.empty()) {
                signer += " of package " + report.source.package;
            }
            break;
        case signatures::KeySource::Kind::UserKeyring:
            signer += ", from your GnuPG keyring " + QuoteName(report.source.keyring);
            break;
        case signatures::KeySource::Kind::KeyFile:
        case signatures::KeySource::Kind::None:
            break;
    }
    return signer + ")";
}

// Where signify and minisign keys come from, and where the user puts one.
std::string KeyFoldersHint(const SignatureReport& report) {
    std::string folders;
    for (const std::string& folder : signatures::DefaultKeyFolders()) {
        folders += (folders.empty() ? "" : ", ") + QuoteName(folder);
    }
    return "signify and minisign keys are read from the .pub files in " + folders +
           ": once you have checked the key, put its .pub file in " + QuoteName(report.keyFolder);
}

// Why the signature of `shown` is not good enough to check its entries.
void ComplainAbout(const SignatureReport& report, const std::string& shown, bool standardInput) {
    const std::string name = QuoteName(shown);
    const std::string signatureFile =
        report.clearSigned ? "its clear signature" : QuoteName(report.signatureFile);
    switch (report.state) {
        case SignatureState::None:
            Complain(name + ": no signature found: " +
                     (standardInput ? std::string("a list on standard input can only be "
                                                  "clear-signed")
                                    : "no " + name +
                                          ".sign, .gpg, .asc, .sig or .minisig beside it, "
                                          "and it is not clear-signed"));
            break;
        case SignatureState::Bad:
            Complain(name + ": BAD signature in " + signatureFile + " by " + Signer(report) +
                     ": the checksum file was changed after it was signed, or the signature "
                     "is over other data");
            break;
        case SignatureState::UnknownKey:
            if (report.scheme != signatures::SignatureScheme::OpenPgp) {
                Complain(name + ": signed with " + SchemeName(report) + " key " + report.keyId +
                         ", which is in no trusted key folder");
                Complain(KeyFoldersHint(report));
                break;
            }
            Complain(name + ": signed with key " + report.keyId +
                     ", which is in no trusted keyring");
            Complain("keys are read from the keyring files in " +
                     QuoteName(signatures::Settings{}.keyringFolder) +
                     " (installed by keyring packages such as debian-keyring) and from your "
                     "GnuPG keyring: install the keyring package of the distribution, or "
                     "import the key with gpg --import once you have checked its fingerprint");
            break;
        case SignatureState::ExpiredKey:
            Complain(name + ": signed by " + Signer(report) +
                     ", but the key or the signature has expired");
            break;
        case SignatureState::RevokedKey:
            Complain(name + ": signed by " + Signer(report) +
                     ", but its owner has revoked the key");
            break;
        case SignatureState::Unreadable:
            Complain(name + ": the signature in " + signatureFile +
                     " could not be checked: " + ProblemText(report));
            break;
        case SignatureState::Good:
            return;
    }
    Complain(name + ": no file was checked");
}

}  // namespace

std::optional<std::string> SignedRefusal() {
    // signify and minisign signatures need no gpg.
    const std::string reason = signatures::UnavailableReason();
    if (reason.empty() || signatures::Ed25519SupportedByThisBuild()) {
        return std::nullopt;
    }
    return "the --signed option is not available: " + reason;
}

std::string SignedUsage() {
    std::string usage =
        "      --signed            check each checksum file's signature first: FILE.sign,\n"
        "                          FILE.gpg, FILE.asc, FILE.sig or FILE.minisig beside it, else\n"
        "                          FILE's clear signature (then only the signed text is read).\n"
        "                          OpenPGP keys come from the keyring files in\n"
        "                          /usr/share/keyrings and from your GnuPG keyring; signify and\n"
        "                          minisign keys from the .pub files in\n"
        "                          /usr/share/signify-openbsd-keys, /etc/signify and\n"
        "                          ~/.config/sumwise/keys; never from the download. A signify\n"
        "                          FILE.sig that holds the list is what its entries are read\n"
        "                          from. A bad, missing or untrusted signature fails the\n"
        "                          checksum file (status 1) without checking any of its files.\n";
    if (!signatures::SupportedByThisBuild()) {
        usage += signatures::Ed25519SupportedByThisBuild()
                     ? "                          (OpenPGP is not available in this build.)\n"
                     : "                          (Not available in this build.)\n";
    }
    return usage;
}

std::optional<std::string> ReadSignedList(const Options& options, const std::string& checksumFile) {
    const bool standardInput = checksumFile == "-";
    const std::string shown = standardInput ? "standard input" : checksumFile;
    std::string text;
    int error = 0;
    checksums::ReadEnd end = checksums::ReadEnd::Failed;
    {
        // Opening a FIFO and reading a terminal or pipe may wait for ever: Ctrl+C ends it.
        const UncancellableSection uncancellable;
        const checksums::UniqueFd owned(
            standardInput ? -1 : open(checksumFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
        const int fd = standardInput ? STDIN_FILENO : owned.get();
        error = errno;
        if (fd >= 0) {
            end = checksums::ReadToEnd(fd, checksums::kMaxChecksumFileBytes, text, error);
        }
    }
    if (end != checksums::ReadEnd::Whole) {
        Complain(QuoteName(shown) + ": " +
                 (end == checksums::ReadEnd::TooLarge
                      ? std::string("a checksum file of over 4 MiB is not checked for a signature")
                      : std::strerror(error)));
        return std::nullopt;
    }
    // gpg may run for a while: SIGTERM and SIGHUP end it and remove its home before the process
    // ends, as Ctrl+C does.
    const DeferredTermination deferred;
    signatures::Settings settings;
    settings.cancelled = [] { return InterruptRequested() || DeferredTermination::Requested(); };
    signatures::ListCheck check = signatures::CheckListSignature(
        standardInput ? std::string() : checksumFile, std::move(text), settings);
    if (settings.cancelled()) {
        return std::nullopt;  // the caller ends the command; nothing is to be said of the list
    }
    if (check.report.state != SignatureState::Good) {
        ComplainAbout(check.report, shown, standardInput);
        return std::nullopt;
    }
    if (!options.status) {
        Complain(QuoteName(shown) + ": good signature by " + Signer(check.report));
        if (!check.report.trustedComment.empty()) {
            Complain(QuoteName(shown) + ": trusted comment: " + check.report.trustedComment);
        }
    }
    return std::move(check.text);
}

}  // namespace cli
