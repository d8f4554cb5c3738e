// What a signature report means to the user, decided once for every place that words it: the
// main window, the verify window and sumwise-cli. Which reports count as good, as a warning or
// as bad, and how the signer is named, are written here only; the texts themselves are the
// renderings' own.
#pragma once

#include <string>

#include "signature_check.h"

namespace signatures {

// How a finding weighs on the values the signature covers.
enum class FindingTone {
    Good,     // nothing against them: a good signature, or no signature at all
    Warning,  // a signature is there but could not be confirmed
    Bad,      // the signature does not fit the data
};

enum class FindingCase {
    Unsigned,        // no signature beside it, and not clear-signed
    NotChecked,      // clear-signed text whose signature nobody checked
    Good,            // good, by a trusted key
    Bad,             // does not fit the data
    UnknownKey,      // an OpenPGP key in no trusted keyring
    UnknownKeyFile,  // a signify or minisign key in no trusted key folder
    ExpiredKey,      // the key or the signature has expired
    RevokedKey,      // its owner revoked the key
    Unreadable,      // could not be read or checked: `problem` says why
};

struct SignatureFinding {
    FindingCase kind = FindingCase::Unsigned;
    FindingTone tone = FindingTone::Good;
    SignatureScheme scheme = SignatureScheme::OpenPgp;
    Signed over = Signed::List;  // what the signature is over: the list, or the download itself

    // The signer in full: the key file's name for signify and minisign, else the user ID, else
    // the key's fingerprint, else its key number. Empty when no key is known.
    std::string signer;
    // The signer where room is short: the user ID without its mail address, else the key
    // number; the key file's name for signify and minisign.
    std::string signerName;
    std::string signerComment;  // minisign: the comment of the trusted key file
    std::string userId;         // as the key binds it; empty when none is known
    std::string keyNumber;      // as the signature names the key (OpenPGP: 16 digits)
    std::string fingerprint;    // the signer's primary key, when the key is known
    std::string signingKey;     // the fingerprint when known, else the key number
    KeySource source;           // where the key was found
    bool fromKeyFile = false;   // the key is a signify or minisign key file

    std::string signatureFile;      // path of the signature read (the list when clear-signed)
    std::string signatureFileName;  // its last component
    bool clearSigned = false;

    Problem problem = Problem::None;  // for Unreadable
    int error = 0;                    // errno for Problem::ReadError
    std::string detail;               // gpg's or the reader's own words
    std::string trustedComment;       // minisign: the signed trusted comment, once good
    std::string keyFolder;            // signify and minisign: where the user puts a key
};

// The finding of `report`, a signature over `over`. `clearSignedText`: the signed text is
// clear-signed, so a report of no signature means its signature was not checked.
SignatureFinding FindingOf(const SignatureReport& report, Signed over = Signed::List,
                           bool clearSignedText = false);

}  // namespace signatures
