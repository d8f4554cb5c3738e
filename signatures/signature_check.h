// OpenPGP signatures of checksum files and of downloads, checked with GnuPG through GPGME
// against keys the user chose to trust: the keyring files of keyring packages (in
// /usr/share/keyrings) and the user's own GnuPG public keyring. Never a key that came with the
// download, never a key server.
//
// Nothing of the user's changes: each check runs gpg in a private GnuPG home of its own (a
// temporary folder, mode 0700) whose configuration names the keyring files to read, starts no
// agent, asks no network service and takes no locks; the user's keyring is read through a copy
// there, their trust database is never opened, and a missing ~/.gnupg is no error. Any process
// still running for that home when a check ends is stopped, and the home is removed.
//
// Threads: the checks below are synchronous and may take seconds (gpg reads the keyrings and,
// for a download, the whole file): call them on a worker thread, never on a GUI thread. Any
// number of checks may run at once on different threads; each has its own GPGME context and
// GnuPG home, and GPGME is set up once for the process, on first use, thread-safely. GPGME's
// SIGPIPE setting is undone once it has been made: a check blocks SIGPIPE in its own thread
// only while it runs, so a process that dies of SIGPIPE keeps doing so.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace signatures {

// Signature files larger than this are refused: a real one holds a few hundred bytes.
inline constexpr std::size_t kMaxSignatureBytes = 1u << 20;
// More signatures than this in one signature file are refused; releases carry one or two.
inline constexpr std::size_t kMaxSignatures = 8;

enum class SignatureState {
    None,  // no signature file beside it, and not clear-signed
    Good,  // every signature fits the data and was made by a key of a trusted keyring
    Bad,   // a signature does not fit the data: changed after signing, or made over other data
    UnknownKey,  // made by a key that is in no trusted keyring
    ExpiredKey,  // made by a key that has expired, or the signature itself has expired
    RevokedKey,  // made by a key that its owner has revoked
    Unreadable,  // no signature could be read or checked; `problem` says why
};

// Why a signature could not be read or checked.
enum class Problem {
    None,
    TooLarge,              // a signature file over kMaxSignatureBytes, or signed text over the
                           // checksum file limit (for a list, over the list's own length)
    ReadError,             // the signature file or download could not be read (`error`)
    NoSignature,           // holds no signature over this data: broken armour, truncated, not a
                           // detached signature, or made with a hash method gpg does not know
    TooManySignatures,     // more than kMaxSignatures
    UnsupportedAlgorithm,  // names a public key method gpg does not know
    UnusableKey,           // the key is in a trusted keyring but gpg will not use it (no user ID
                           // bound to it by its own signature, not a signing key)
    Malformed,             // gpg rejected the data (several signed messages in one file, ...)
    TimedOut,              // gpg made no progress for Settings::stallLimit and was stopped
    NotAvailable,          // built without GPGME, or gpg could not be started (`detail`)
    BadForm,               // a signify or minisign file that is not in its form: truncated or
                           // broken base64, wrong lengths, an unknown algorithm (`detail`)
};

// Which kind of signature a report is on.
enum class SignatureScheme {
    OpenPgp,   // checked by gpg
    Signify,   // Ed25519 with a signify key
    Minisign,  // Ed25519 with a minisign key, and its signed trusted comment
};

struct KeySource {
    enum class Kind {
        None,         // the key is in no trusted keyring
        KeyringFile,  // a keyring file in the keyring folder
        UserKeyring,  // the user's own public keyring
        KeyFile,      // a signify or minisign public key file in a key folder
    };
    Kind kind = Kind::None;
    std::string keyring;  // path of the keyring file (or key file) that holds the key
    std::string package;  // the package that installed that keyring file, when known
};

struct SignatureReport {
    SignatureState state = SignatureState::None;
    SignatureScheme scheme = SignatureScheme::OpenPgp;
    Problem problem = Problem::None;  // for Unreadable
    int error = 0;                    // errno for Problem::ReadError
    std::string detail;               // gpg's or GPGME's own words, when they say more
    std::string signatureFile;        // path of the signature read (the list itself when it
                                      // is clear-signed); empty for None
    bool clearSigned = false;         // the signature is inside the checked file
    std::size_t signatureCount = 0;   // signatures found in `signatureFile`
    std::string keyId;                // the signing key as the signature names it: 16 digits
                                      // (signify and minisign: the key number, as they print it)
    std::string fingerprint;          // the signer's primary key, when the key is known
    std::string userId;               // the signer's user ID: only one that the key itself
                                      // binds by its signature; empty when none is known
    KeySource source;                 // where the key was found
    std::string keyComment;           // minisign: the comment of the trusted key file
    std::string trustedComment;       // minisign: the signed trusted comment, once found good
    std::string keyFolder;            // signify, minisign, UnknownKey: where to put the key
};

struct Settings {
    // Keyring files (*.gpg, binary) of keyring packages; those named for removed keys are left
    // out.
    std::string keyringFolder = "/usr/share/keyrings";
    // The user's GnuPG home, whose pubring.kbx / pubring.gpg is read. Unset: $GNUPGHOME, else
    // ~/.gnupg. Empty: no user keyring.
    std::optional<std::string> userGnupgHome;
    // Asked which package installed a keyring file, as "PROGRAM -S PATH" (dpkg-query's form);
    // empty: no package is named.
    std::string packageQueryProgram = "/usr/bin/dpkg-query";
    // An answer that takes longer than this names no package.
    std::chrono::milliseconds packageQueryLimit = std::chrono::seconds(10);
    // gpg is stopped when it has read nothing and ended nothing for this long.
    std::chrono::milliseconds stallLimit = std::chrono::seconds(30);
    // The gpg program; empty: the one GPGME finds.
    std::string gpgProgram;
    // Asked several times a second while a check runs, from a thread of the check's own (so it
    // must be safe to call from any thread, as reading an atomic flag is). Once it answers true
    // (it must then stay true), gpg is stopped, none is started again, and the check ends as
    // Unreadable with Problem::NotAvailable, kCancelledDetail, with its GnuPG home removed.
    std::function<bool()> cancelled;
    // Folders of trusted signify and minisign public keys (*.pub), the last being where the user
    // puts their own. Unset: /usr/share/signify-openbsd-keys, /etc/signify and
    // $XDG_CONFIG_HOME/sumwise/keys (else ~/.config/sumwise/keys).
    std::optional<std::vector<std::string>> keyFolders;
};

// The detail of a check that `Settings::cancelled` ended.
inline constexpr std::string_view kCancelledDetail = "the check was cancelled";

// Whether this build can check OpenPGP signatures: it was built with GPGME. Starts nothing.
bool SupportedByThisBuild();

// Whether this build can check signify and minisign signatures: it was built with libsodium.
bool Ed25519SupportedByThisBuild();

// Why no signature can be checked: this build has no GPGME, or gpg cannot be started. Empty
// when signatures can be checked.
std::string UnavailableReason();

enum class Signed {
    List,      // a checksum file: LIST.sign, LIST.gpg, LIST.asc, LIST.sig, LIST.minisig
    Download,  // a file itself: NAME.sig, NAME.asc, NAME.minisig (NAME.gpg may be an encrypted
               // copy)
};

// Signature files whose name ends in .sig may hold the signed list after the signature (signify's
// embedded form): they are read up to this.
inline constexpr std::size_t kMaxEmbeddingSignatureBytes = (4u << 20) + kMaxSignatureBytes;

// The detached signature files beside `path`, in the order above: regular files in the same
// folder only, read by the same rules as checksum files beside a download (no symbolic link,
// FIFO, device or folder).
std::vector<std::string> FindSignatureFiles(const std::string& path, Signed what);

// Whether `text` holds a clear-signed message: a line "-----BEGIN PGP SIGNED MESSAGE-----".
bool IsClearSigned(std::string_view text);

// Whether `text` is itself a signify signature that holds the signed text after it.
bool IsSignifyEmbedded(std::string_view text);

struct ListCheck {
    SignatureReport report;
    // The text to read the list's values from: the list as given when a detached signature
    // covers it (or none is there), only the signed text when it is clear-signed (lines outside
    // the signed part are gone), empty when gpg gave no signed text. When a signify signature
    // beside the list holds the list (LIST.sig written with the text embedded), or the list is
    // such a signature itself, the text embedded there: the list as given is not read.
    std::string text;
    // `text` is the signed text of a signature (clear-signed or embedded), not the list as given.
    bool textFromSignature = false;
};

// Checks the signatures of the checksum file `listPath` whose content the caller has read as
// `listText` (the bytes checked are those, not the file read again). The detached signatures
// beside it are checked when there are any (all must be good), else its clear signature (or,
// when the list is a signify signature holding the list, that). A `.sig` beside it is told
// apart by content: a signify one begins "untrusted comment: ", else it is OpenPGP. When one of
// them holds the list embedded, the others are checked over that embedded text.
// An empty `listPath` stands for a list from no folder (standard input): only a clear
// signature (or an embedding signify one) can be checked then.
ListCheck CheckListSignature(const std::string& listPath, std::string listText,
                             const Settings& settings = {});

// Checks the detached signatures NAME.sig / NAME.asc / NAME.minisig over the download `filePath`
// itself, reading the whole file through gpg (any size: gpg's progress resets the stall limit),
// or for signify and minisign through libsodium.
SignatureReport CheckDownloadSignature(const std::string& filePath, const Settings& settings = {});

// The processes of this user with an argument that is `path` or a path under it: gpg and any
// daemon started for a GnuPG home there.
std::vector<int> ProcessesUnder(const std::string& path);

}  // namespace signatures
