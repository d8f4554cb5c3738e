// Signature reports of every kind a check gives, as plain values, for the tests of the texts
// that word them: each test names the samples by `name` and says what it expects of each.
#pragma once

#include <string>
#include <vector>

#include "signature_check.h"

namespace samplereports {

// Filled by position in All(), so the order of the fields matters: a new one belongs at the end,
// with a default, or the braced entries below would no longer line up.
struct Sample {
    std::string name;
    signatures::SignatureReport report;
    // Samples that name only a report are about the list; the download has to be asked for.
    signatures::Signed over = signatures::Signed::List;
    bool clearSignedText = false;  // the list is clear-signed
};

// The common start of the OpenPGP samples: every field is filled as if the key had been found,
// whatever `state` is. A caller whose state implies less clears the surplus itself, as the unknown
// key does.
inline signatures::SignatureReport OpenPgp(signatures::SignatureState state) {
    signatures::SignatureReport report;
    report.state = state;
    report.signatureFile = "/srv/SHA256SUMS.gpg";
    report.signatureCount = 1;
    report.keyId = "0123456789C614CF";
    // Ends in the key ID above: the last 16 of its 40 hex digits are 0123456789C614CF. Change both
    // together.
    report.fingerprint = "AAAABBBBCCCCDDDDEEEEFFFF0123456789C614CF";
    report.userId = "Ada Lovelace <ada@example.org>";
    report.source = {signatures::KeySource::Kind::KeyringFile,
                     "/usr/share/keyrings/example-keyring.gpg", "example-keyring"};
    return report;
}

// The counterpart of OpenPgp() for signify and minisign. It sets no fingerprint or user ID, and
// the scheme picks the paths and the trusted comment; for instance Minisign gives SHA256.minisig,
// mini.pub and "release 7.6".
inline signatures::SignatureReport KeyFile(signatures::SignatureState state,
                                           signatures::SignatureScheme scheme) {
    const bool minisign = scheme == signatures::SignatureScheme::Minisign;
    signatures::SignatureReport report;
    report.state = state;
    report.scheme = scheme;
    report.signatureFile = minisign ? "/srv/SHA256.minisig" : "/srv/SHA256.sig";
    report.signatureCount = 1;
    report.keyId = "C73ED9B25D743584";
    report.source = {signatures::KeySource::Kind::KeyFile,
                     minisign ? "/etc/signify/mini.pub" : "/etc/signify/release.pub", ""};
    report.keyComment = "release key";  // signify keys have one too, never shown
    report.trustedComment = minisign ? "release 7.6" : "";
    return report;
}

// Builds a new vector on each call, so a test may change what it gets. Each special case starts
// from a helper's full report and alters only what sets it apart. Tests find samples by name, so
// names must stay unique, and renaming one means changing the tests too.
inline std::vector<Sample> All() {
    using signatures::SignatureState;
    std::vector<Sample> samples;
    samples.push_back({"unsigned", {}});
    // Differs from the first sample only in the last flag: the report itself says nothing of the
    // clear-signing.
    samples.push_back({"clear-signed, not checked", {}, signatures::Signed::List, true});
    samples.push_back({"good", OpenPgp(SignatureState::Good)});

    signatures::SignatureReport userKeyring = OpenPgp(SignatureState::Good);
    userKeyring.userId.clear();
    userKeyring.source = {signatures::KeySource::Kind::UserKeyring, "/home/ada/.gnupg/pubring.kbx",
                          ""};
    samples.push_back({"good, no user ID, user keyring", userKeyring});

    // The package goes as well, while the keyring path stays, so this also covers a key file with
    // no package to name.
    signatures::SignatureReport noMail = OpenPgp(SignatureState::Good);
    noMail.userId = "Release Signing";
    noMail.source.package.clear();
    samples.push_back({"good, user ID without mail", noMail});

    samples.push_back(
        {"good signify", KeyFile(SignatureState::Good, signatures::SignatureScheme::Signify)});
    samples.push_back(
        {"good minisign", KeyFile(SignatureState::Good, signatures::SignatureScheme::Minisign)});
    samples.push_back({"bad", OpenPgp(SignatureState::Bad)});

    // The signature file and the third field change together, so that the report and what it is
    // said to cover agree.
    signatures::SignatureReport badDownload = OpenPgp(SignatureState::Bad);
    badDownload.signatureFile = "/srv/disk.iso.asc";
    samples.push_back({"bad, of the download", badDownload, signatures::Signed::Download});

    // The signature is inside the list, so the signature file is the list itself, without .gpg.
    // Clear-signing is set twice, in the report and in the sample.
    signatures::SignatureReport badClear = OpenPgp(SignatureState::Bad);
    badClear.signatureFile = "/srv/SHA256SUMS";
    badClear.clearSigned = true;
    samples.push_back({"bad, clear-signed", badClear, signatures::Signed::List, true});

    // Without the key, only its ID is left to name it by: the fingerprint, the user ID and the
    // source are emptied.
    signatures::SignatureReport unknown = OpenPgp(SignatureState::UnknownKey);
    unknown.fingerprint.clear();
    unknown.userId.clear();
    unknown.source = {};
    samples.push_back({"unknown key", unknown});

    signatures::SignatureReport unknownSignify =
        KeyFile(SignatureState::UnknownKey, signatures::SignatureScheme::Signify);
    unknownSignify.source = {};
    // The only sample with a key folder, for texts that mention where keys are kept.
    unknownSignify.keyFolder = "/home/ada/.config/sumwise/keys";
    samples.push_back({"unknown signify key", unknownSignify});

    samples.push_back({"expired key", OpenPgp(SignatureState::ExpiredKey)});
    samples.push_back({"revoked key", OpenPgp(SignatureState::RevokedKey)});

    signatures::SignatureReport malformed = OpenPgp(SignatureState::Unreadable);
    malformed.problem = signatures::Problem::Malformed;
    malformed.detail = "invalid packet";
    samples.push_back({"unreadable, rejected by gpg", malformed});

    // Unlike the report gpg rejected, this one has no key source.
    signatures::SignatureReport badForm =
        KeyFile(SignatureState::Unreadable, signatures::SignatureScheme::Minisign);
    badForm.problem = signatures::Problem::BadForm;
    badForm.detail = "truncated base64";
    badForm.source = {};
    samples.push_back({"unreadable minisign", badForm});

    signatures::SignatureReport noLibrary =
        KeyFile(SignatureState::Unreadable, signatures::SignatureScheme::Signify);
    noLibrary.problem = signatures::Problem::NotAvailable;
    noLibrary.detail = "this build cannot check signify or minisign signatures (no libsodium)";
    noLibrary.source = {};
    samples.push_back({"unreadable signify, no library", noLibrary});

    // No detail is set here, unlike in the other unreadable samples, so a text must also read well
    // without one.
    signatures::SignatureReport tooLarge = OpenPgp(SignatureState::Unreadable);
    tooLarge.problem = signatures::Problem::TooLarge;
    samples.push_back({"unreadable, too large", tooLarge});
    return samples;
}

}  // namespace samplereports
