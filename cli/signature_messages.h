// sumwise-cli's words for what a checksum file's signature was found to be: the lines it writes
// on standard error, each without the program's name before it.
#pragma once

#include <string>
#include <vector>

#include "signature_finding.h"

namespace cli {

// The signer as the messages name it: "'Name <mail>' (key FINGERPRINT, from KEYRING of package
// P)", or for signify and minisign "'NAME.pub' (signify key NUMBER, from PATH)".
std::string SignerText(const signatures::SignatureFinding& finding);

// Why the signature of the checksum file shown as `shown` is not good enough to check its
// entries, ending with the line that says no file was checked. `standardInput`: the list came
// from standard input, where only a clear signature can be.
std::vector<std::string> RefusalLines(const signatures::SignatureFinding& finding,
                                      const std::string& shown, bool standardInput);

// Who signed the checksum file shown as `shown`, once its signature is good, and the signed
// trusted comment when there is one.
std::vector<std::string> AcceptanceLines(const signatures::SignatureFinding& finding,
                                         const std::string& shown);

}  // namespace cli
