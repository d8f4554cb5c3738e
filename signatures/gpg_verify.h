// The runs of gpg a check makes, through GPGME (gpg_verify.cpp), or none in a build without it
// (gpg_unavailable.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gpg_home.h"
#include "signature_check.h"

namespace signatures {

// What gpg said of one signature.
enum class Verdict {
    Good,
    Bad,
    NoKey,
    KeyExpired,
    SignatureExpired,
    KeyRevoked,
    UnsupportedAlgorithm,
    UnusableKey,
    Other,
};

struct SeenSignature {
    Verdict verdict = Verdict::Other;
    std::string fingerprint;  // of the signing key, or only its 16-digit ID when gpg gave no more
    std::string detail;       // gpg's words for Other
};

struct Verification {
    std::vector<SeenSignature> signatures;
    Problem problem = Problem::None;  // the run as a whole failed
    std::string detail;
    std::string plain;  // of a clear-signed text: the text its signature covers
};

// Where and how gpg runs: the home it reads its configuration and keyrings from, the watch that
// stops it when it stalls, and the program (empty: GPGME's own choice).
struct GpgRun {
    const PrivateHome& home;
    StallWatch& watch;
    const std::string& program;
};

// True in a build with GPGME.
bool BuiltWithGpgme();

// Why gpg cannot be used at all (empty when it can): GPGME or gpg is missing.
std::string StartProblem();

// Checks the detached `signature` over `data` (`dataFd` >= 0: read from that descriptor as gpg
// asks for it, else `dataBytes`).
Verification VerifyDetached(const GpgRun& run, std::string_view signature,
                            std::string_view dataBytes, int dataFd);

// Checks the clear-signed (or otherwise signed) message `message`; the signed text it holds is
// returned in Verification::plain, refused when over `maxPlain` bytes.
Verification VerifyMessage(const GpgRun& run, std::string_view message, std::size_t maxPlain);

struct FoundKey {
    std::string fingerprint;  // of the primary key
    std::string userId;       // the first user ID bound by the key's own signature, or empty
};

// Looks up the key `fingerprint` (or key ID) in the keyrings the home is configured with. Its
// user ID is looked for only `withUserId`: that takes gpg checking every signature on the key.
std::optional<FoundKey> FindKey(const GpgRun& run, const std::string& fingerprint, bool withUserId);

}  // namespace signatures
