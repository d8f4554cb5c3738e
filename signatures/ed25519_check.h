// Checks of signify and minisign signatures (Ed25519) with the keys the user trusts.
#pragma once

#include <string>
#include <string_view>

#include "ed25519_text.h"
#include "signature_check.h"

namespace signatures {

// signify and legacy minisign signatures are over the data itself, which is then read whole
// into memory: a download larger than this is not checked against one.
inline constexpr std::size_t kMaxWholeSignedBytes = 256u << 20;

// The report on the signature file `signatureFile` whose content is `text` (a signify or
// minisign file: StartsAsEd25519Text) over the data `data`, which lies in `signedFolder`. An
// embedded signify text is not looked at: the caller chooses what data it covers.
SignatureReport CheckEd25519OverBytes(const std::string& signatureFile, std::string_view text,
                                      std::string_view data, const std::string& signedFolder,
                                      const Settings& settings);

// The same over the file open on `fd`, read from its start.
SignatureReport CheckEd25519OverFile(const std::string& signatureFile, std::string_view text,
                                     int fd, const std::string& signedFolder,
                                     const Settings& settings);

}  // namespace signatures
