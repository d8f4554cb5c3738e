/*
 * Turns a signature report into the finding that gets shown: FindingOf first picks a case from the
 * report's state, derives the tone from that case alone, then works out how to name the signer.
 * The remaining fields are carried over from the report. Nothing is read or checked here, so the
 * same arguments give the same finding.
 */
#include "signature_finding.h"

#include "file_reading.h"

namespace signatures {

namespace {

// A report of None is ambiguous by itself: with clearSignedText set there was a signature that
// nobody checked, which must not pass as Unsigned, since ToneOf rates that Good.
FindingCase CaseOf(const SignatureReport& report, bool clearSignedText) {
    switch (report.state) {
        case SignatureState::None:
            return clearSignedText ? FindingCase::NotChecked : FindingCase::Unsigned;
        case SignatureState::Good:
            return FindingCase::Good;
        case SignatureState::Bad:
            return FindingCase::Bad;
        case SignatureState::UnknownKey:
            return report.scheme == SignatureScheme::OpenPgp ? FindingCase::UnknownKey
                                                             : FindingCase::UnknownKeyFile;
        case SignatureState::ExpiredKey:
            return FindingCase::ExpiredKey;
        case SignatureState::RevokedKey:
            return FindingCase::RevokedKey;
        case SignatureState::Unreadable:
            break;
    }
    return FindingCase::Unreadable;
}

// Cases that break out of the switch end as Warning, as would a value the switch does not list, so
// a finding is Good or Bad only where that is spelled out.
FindingTone ToneOf(FindingCase kind) {
    switch (kind) {
        case FindingCase::Unsigned:
        case FindingCase::Good:
            return FindingTone::Good;
        case FindingCase::Bad:
            return FindingTone::Bad;
        case FindingCase::NotChecked:
        case FindingCase::UnknownKey:
        case FindingCase::UnknownKeyFile:
        case FindingCase::ExpiredKey:
        case FindingCase::RevokedKey:
        case FindingCase::Unreadable:
            break;
    }
    return FindingTone::Warning;
}

}  // namespace

SignatureFinding FindingOf(const SignatureReport& report, Signed over, bool clearSignedText) {
    SignatureFinding finding;
    finding.kind = CaseOf(report, clearSignedText);
    finding.tone = ToneOf(finding.kind);
    finding.scheme = report.scheme;
    finding.over = over;
    finding.userId = report.userId;
    finding.keyNumber = report.keyId;
    finding.fingerprint = report.fingerprint;
    finding.signingKey = report.fingerprint.empty() ? report.keyId : report.fingerprint;
    finding.source = report.source;
    finding.fromKeyFile = report.source.kind == KeySource::Kind::KeyFile;
    // Tests the key's source, not the scheme: a signify or minisign report whose key was not found
    // takes the else branch and, without a user ID, is named by its key number.
    if (finding.fromKeyFile) {
        finding.signer = std::string(checksums::BaseNameOf(report.source.keyring));
        finding.signerName = finding.signer;
        // minisign keys carry a comment that names them; signify keys have none worth showing.
        if (report.scheme == SignatureScheme::Minisign) {
            finding.signerComment = report.keyComment;
        }
    } else {
        finding.signer = !report.userId.empty() ? report.userId : finding.signingKey;
        // "Name <mail>": the name alone where room is short.
        const std::size_t mail = report.userId.find(" <");
        // For "Name <mail>" the find gives 4, so "Name" is kept. A user ID that starts with " <"
        // gives 0 and stays whole, as the name would be empty.
        finding.signerName = report.userId.empty()                   ? report.keyId
                             : mail != std::string::npos && mail > 0 ? report.userId.substr(0, mail)
                                                                     : report.userId;
    }
    finding.signatureFile = report.signatureFile;
    finding.signatureFileName = std::string(checksums::BaseNameOf(report.signatureFile));
    finding.clearSigned = report.clearSigned;
    finding.problem = report.problem;
    finding.error = report.error;
    finding.detail = report.detail;
    finding.trustedComment = report.trustedComment;
    finding.keyFolder = report.keyFolder;
    return finding;
}

}  // namespace signatures
