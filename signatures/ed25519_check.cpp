/*
 * Checks a signify or minisign signature over data in memory or in an open file, filling one
 * SignatureReport on the way. Both entry points start the report, let Prepare parse the text and
 * find the key, then give Judge the message that the signature's form covers. Whenever Prepare
 * leaves `file` unset, the report already says why, and they return it as it stands.
 */
#include "ed25519_check.h"

#include <unistd.h>

#include <cerrno>
#include <variant>

#include "trusted_keys.h"

namespace signatures {

namespace {

using Form = Ed25519SignatureFile::Form;

SignatureReport ReportOn(const std::string& signatureFile) {
    SignatureReport report;
    report.signatureFile = signatureFile;
    // A first guess from the name, so that a report that fails before parsing has a scheme too;
    // Prepare replaces it with what the content shows.
    report.scheme =
        signatureFile.ends_with(".minisig") ? SignatureScheme::Minisign : SignatureScheme::Signify;
    report.signatureCount = 1;
    return report;
}

SignatureReport& MakeUnreadable(SignatureReport& report, Problem problem, int error = 0,
                                std::string detail = {}) {
    report.state = SignatureState::Unreadable;
    report.problem = problem;
    report.error = error;
    report.detail = std::move(detail);
    return report;
}

// The signature file parsed and its key found, or `report` says why not.
struct Prepared {
    std::optional<Ed25519SignatureFile> file;
    std::optional<TrustedKey> key;
};

Prepared Prepare(std::string_view text, const std::string& signedFolder, const Settings& settings,
                 SignatureReport& report) {
    Prepared prepared;
    // Asked before parsing: without libsodium DecodeBase64 yields nothing, and a well-formed file
    // would be reported as BadForm.
    if (!Ed25519Available()) {
        MakeUnreadable(report, Problem::NotAvailable, 0,
                       "this build cannot check signify or minisign signatures (no libsodium)");
        return prepared;
    }
    std::variant<Ed25519SignatureFile, std::string> parsed = ParseSignature(text);
    if (const std::string* problem = std::get_if<std::string>(&parsed)) {
        MakeUnreadable(report, Problem::BadForm, 0, *problem);
        return prepared;
    }
    Ed25519SignatureFile& file = std::get<Ed25519SignatureFile>(parsed);
    report.scheme =
        file.form == Form::Signify ? SignatureScheme::Signify : SignatureScheme::Minisign;
    report.keyId = KeyNumberText(file.number);
    prepared.key = FindTrustedKey(settings, file.number, signedFolder);
    // A missing key is a state of its own, not Unreadable: the report names the key's number and
    // the user's key folder.
    if (!prepared.key) {
        report.state = SignatureState::UnknownKey;
        report.keyFolder = UserKeyFolder(settings);
        return prepared;
    }
    report.source.kind = KeySource::Kind::KeyFile;
    report.source.keyring = prepared.key->path;
    report.keyComment = prepared.key->key.comment;
    // Set last, as the callers' sign of success: when `file` is there, so is `key`.
    prepared.file = std::move(file);
    return prepared;
}

// Judges the signature over `message` (the data, or its BLAKE2b-512 for a prehashed one), and a
// minisign signature's trusted comment.
void Judge(const Prepared& prepared, std::string_view message, SignatureReport& report) {
    // Neither optional is tested here: the callers have returned already when `file` is unset.
    const Ed25519SignatureFile& file = *prepared.file;
    const Ed25519Key& key = prepared.key->key.key;
    if (!VerifyEd25519(file.signature, message, key)) {
        report.state = SignatureState::Bad;
        return;
    }
    if (file.form != Form::Signify) {
        // The global signature covers the 64 signature bytes followed by the trusted comment, so a
        // comment that was changed or taken from another signature fails.
        std::string global(file.signature.begin(), file.signature.end());
        global += file.trustedComment;
        if (!VerifyEd25519(file.globalSignature, global, key)) {
            report.state = SignatureState::Bad;
            return;
        }
        // Reported only once its own signature has held.
        report.trustedComment = file.trustedComment;
    }
    report.state = SignatureState::Good;
}

// The view owns nothing. In the calls to Judge the digest is a temporary, which lives until the
// call is over.
std::string_view View(const Blake2b512& digest) {
    return {reinterpret_cast<const char*>(digest.data()), digest.size()};
}

}  // namespace

SignatureReport CheckEd25519OverBytes(const std::string& signatureFile, std::string_view text,
                                      std::string_view data, const std::string& signedFolder,
                                      const Settings& settings) {
    SignatureReport report = ReportOn(signatureFile);
    const Prepared prepared = Prepare(text, signedFolder, settings, report);
    if (!prepared.file) {
        return report;
    }
    if (prepared.file->form == Form::MinisignPrehashed) {
        Blake2b512Hash hash;
        hash.Add(data);
        Judge(prepared, View(hash.Finish()), report);
    } else {
        Judge(prepared, data, report);
    }
    return report;
}

SignatureReport CheckEd25519OverFile(const std::string& signatureFile, std::string_view text,
                                     int fd, const std::string& signedFolder,
                                     const Settings& settings) {
    SignatureReport report = ReportOn(signatureFile);
    const Prepared prepared = Prepare(text, signedFolder, settings, report);
    if (!prepared.file) {
        return report;
    }
    // The descriptor may stand anywhere, and the message must start at the first byte. One that
    // cannot seek, such as a pipe, ends here with its errno.
    if (lseek(fd, 0, SEEK_SET) != 0) {
        return MakeUnreadable(report, Problem::ReadError, errno);
    }
    const bool prehashed = prepared.file->form == Form::MinisignPrehashed;
    Blake2b512Hash hash;
    std::string whole;
    std::string buffer(1u << 20, '\0');
    for (;;) {
        // Asked before each read of at most 1 MiB, so a cancelled check stops without going
        // through the rest of a large file.
        if (settings.cancelled && settings.cancelled()) {
            return MakeUnreadable(report, Problem::NotAvailable, 0, std::string(kCancelledDetail));
        }
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        // A signal broke the read before any byte came: try again, by way of the cancel test.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return MakeUnreadable(report, Problem::ReadError, errno);
        }
        if (got == 0) {
            break;
        }
        const std::string_view piece(buffer.data(), static_cast<std::size_t>(got));
        // A prehashed signature needs only the running hash, whatever the file's size. The other
        // forms need the whole message, and the limit is tested before appending: a file of
        // exactly 268435456 bytes passes, one byte more is refused.
        if (prehashed) {
            hash.Add(piece);
        } else if (whole.size() + piece.size() > kMaxWholeSignedBytes) {
            return MakeUnreadable(report, Problem::TooLarge, 0,
                                  "a signature over the whole file (not prehashed) is checked "
                                  "only for files up to 256 MiB");
        } else {
            whole += piece;
        }
    }
    // An empty file gets here too, and is judged as an empty message or as the hash of no data.
    Judge(prepared, prehashed ? View(hash.Finish()) : std::string_view(whole), report);
    return report;
}

}  // namespace signatures
