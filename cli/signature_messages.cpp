/*
 * Turns a signature finding into the lines the user reads, without writing them or keeping any
 * state. RefusalLines picks its words by the kind of finding and fills in the signer, the reason
 * or a hint on where keys belong from the helpers. AcceptanceLines names the signer through the
 * same SignerText, so a key is described alike in both outcomes. Some texts quote limits and
 * folders from a default-made Settings, so they are right only while callers leave those fields at
 * their defaults.
 */
#include "signature_messages.h"

#include <chrono>
#include <cstring>

#include "messages.h"
#include "trusted_keys.h"

namespace cli {

namespace {

using signatures::FindingCase;
using signatures::Problem;
using signatures::SignatureFinding;

// Gives the clause that follows "could not be checked: " in RefusalLines, so each text starts in
// lower case or with the system's own words. The switch has no default, which lets the compiler
// warn when a new Problem lacks a text; None and values outside the enum reach the last return.
std::string ProblemText(const SignatureFinding& finding) {
    switch (finding.problem) {
        case Problem::TooLarge:
            // The same problem can concern two different things: for a clear signature the text
            // inside the checksum file, otherwise the separate signature file.
            return finding.clearSigned ? "its signed text is too large"
                                       : "the signature file is larger than 1 MiB";
        case Problem::ReadError:
            // The error is an errno value. The returned string copies the text, as strerror may
            // reuse its buffer on the next call.
            return std::strerror(finding.error);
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
            return "gpg rejected it (" + finding.detail + ")";
        case Problem::TimedOut:
            // The limit comes from the default Settings, not from those of the check that timed
            // out. The cast drops fractions: 1500 ms would read as 1 second.
            return "gpg made no progress for " +
                   std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                      signatures::Settings{}.stallLimit)
                                      .count()) +
                   " seconds and was stopped";
        case Problem::NotAvailable:
            return finding.detail;
        case Problem::BadForm:
            return "it is no signify or minisign signature that can be read (" + finding.detail +
                   ")";
        case Problem::None:
            break;
    }
    return "it could not be checked";
}

// Everything but Minisign reads as signify, so this is only meaningful for findings about those
// two kinds of key, not for OpenPGP ones.
std::string SchemeName(const SignatureFinding& finding) {
    return finding.scheme == signatures::SignatureScheme::Minisign ? "minisign" : "signify";
}

// A signify or minisign key: "'NAME.pub' (signify key NUMBER, from PATH)", and the key file's
// comment after the name for minisign, whose keys carry one that names them.
std::string KeyFileSigner(const SignatureFinding& finding) {
    std::string signer = QuoteName(finding.signer);
    if (!finding.signerComment.empty()) {
        signer += " " + QuoteName(finding.signerComment);
    }
    return signer + " (" + SchemeName(finding) + " key " + finding.keyNumber + ", from " +
           QuoteName(finding.source.keyring) + ")";
}

// Where signify and minisign keys come from, and where the user puts one.
std::string KeyFoldersHint(const SignatureFinding& finding) {
    std::string folders;
    for (const std::string& folder : signatures::DefaultKeyFolders()) {
        // The separator goes before each folder but the first, when the text is still empty: two
        // folders A and B give "A, B".
        folders += (folders.empty() ? "" : ", ") + QuoteName(folder);
    }
    return "signify and minisign keys are read from the .pub files in " + folders +
           ": once you have checked the key, put its .pub file in " + QuoteName(finding.keyFolder);
}

}  // namespace

// Key files have a form of their own; the rest of the function is for OpenPGP keys. A key without
// a user ID starts straight with the bracket, as in "(key K, from your GnuPG keyring R)".
std::string SignerText(const SignatureFinding& finding) {
    if (finding.fromKeyFile) {
        return KeyFileSigner(finding);
    }
    std::string signer = finding.userId.empty() ? "" : QuoteName(finding.userId) + " ";
    signer += "(key " + finding.signingKey;
    switch (finding.source.kind) {
        case signatures::KeySource::Kind::KeyringFile:
            signer += ", from " + QuoteName(finding.source.keyring);
            if (!finding.source.package.empty()) {
                signer += " of package " + finding.source.package;
            }
            break;
        case signatures::KeySource::Kind::UserKeyring:
            signer += ", from your GnuPG keyring " + QuoteName(finding.source.keyring);
            break;
        // Neither kind adds a source here, so the bracket closes right after the key.
        case signatures::KeySource::Kind::KeyFile:
        case signatures::KeySource::Kind::None:
            break;
    }
    return signer + ")";
}

// Each case adds its own one or two lines and then falls to the common last line, that no file was
// checked. Good returns early with an empty list, because that last line would be untrue for it.
std::vector<std::string> RefusalLines(const SignatureFinding& finding, const std::string& shown,
                                      bool standardInput) {
    const std::string name = QuoteName(shown);
    // A clear signature is part of the checksum file itself, so there is no second file name to
    // give.
    const std::string signatureFile =
        finding.clearSigned ? "its clear signature" : QuoteName(finding.signatureFile);
    std::vector<std::string> lines;
    switch (finding.kind) {
        case FindingCase::Unsigned:
        case FindingCase::NotChecked:
            // Standard input has no path beside which a signature file could lie, so listing the
            // suffixes would not help there.
            lines.push_back(name + ": no signature found: " +
                            (standardInput ? std::string("a list on standard input can only be "
                                                         "clear-signed")
                                           : "no " + name +
                                                 ".sign, .gpg, .asc, .sig or .minisig beside it, "
                                                 "and it is not clear-signed"));
            break;
        case FindingCase::Bad:
            lines.push_back(name + ": BAD signature in " + signatureFile + " by " +
                            SignerText(finding) +
                            ": the checksum file was changed after it was signed, or the "
                            "signature is over other data");
            break;
        case FindingCase::UnknownKeyFile:
            // With the key not found there is no signer to name, only the number the signature
            // gives; the second line says where such a key would be looked for.
            lines.push_back(name + ": signed with " + SchemeName(finding) + " key " +
                            finding.keyNumber + ", which is in no trusted key folder");
            lines.push_back(KeyFoldersHint(finding));
            break;
        case FindingCase::UnknownKey:
            lines.push_back(name + ": signed with key " + finding.keyNumber +
                            ", which is in no trusted keyring");
            // The folder is the default one from Settings, so a caller that sets another
            // keyringFolder would need to pass it in for this hint to stay right.
            lines.push_back(
                "keys are read from the keyring files in " +
                QuoteName(signatures::Settings{}.keyringFolder) +
                " (installed by keyring packages such as debian-keyring) and from your "
                "GnuPG keyring: install the keyring package of the distribution, or "
                "import the key with gpg --import once you have checked its fingerprint");
            break;
        case FindingCase::ExpiredKey:
            // The finding does not say which of the two has expired, so the message names both.
            lines.push_back(name + ": signed by " + SignerText(finding) +
                            ", but the key or the signature has expired");
            break;
        case FindingCase::RevokedKey:
            lines.push_back(name + ": signed by " + SignerText(finding) +
                            ", but its owner has revoked the key");
            break;
        case FindingCase::Unreadable:
            lines.push_back(name + ": the signature in " + signatureFile +
                            " could not be checked: " + ProblemText(finding));
            break;
        case FindingCase::Good:
            return lines;
    }
    lines.push_back(name + ": no file was checked");
    return lines;
}

std::vector<std::string> AcceptanceLines(const SignatureFinding& finding,
                                         const std::string& shown) {
    std::vector<std::string> lines{QuoteName(shown) + ": good signature by " + SignerText(finding)};
    // The second line appears only when the finding carries a trusted comment; otherwise the
    // signer's line stands alone.
    if (!finding.trustedComment.empty()) {
        lines.push_back(QuoteName(shown) + ": trusted comment: " + finding.trustedComment);
    }
    return lines;
}

}  // namespace cli
