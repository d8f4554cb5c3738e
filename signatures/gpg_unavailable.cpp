// A build without GPGME (the arm64 cross build has none): no signature can be checked.
#include "gpg_verify.h"

namespace signatures {

namespace {

Verification NotAvailable() {
    Verification verification;
    verification.problem = Problem::NotAvailable;
    verification.detail = StartProblem();
    return verification;
}

}  // namespace

bool BuiltWithGpgme() {
    return false;
}

std::string StartProblem() {
    return "this build has no OpenPGP support (GPGME was not found when it was configured)";
}

Verification VerifyDetached(const GpgRun&, std::string_view, std::string_view, int) {
    return NotAvailable();
}

Verification VerifyMessage(const GpgRun&, std::string_view, std::size_t) {
    return NotAvailable();
}

std::optional<FoundKey> FindKey(const GpgRun&, const std::string&, bool) {
    return std::nullopt;
}

}  // namespace signatures
