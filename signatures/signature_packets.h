// The OpenPGP packets of a signature file, counted without gpg: a file of thousands of
// signatures is refused before gpg spends seconds on each.
#pragma once

#include <cstddef>
#include <string_view>

namespace signatures {

struct PacketCount {
    std::size_t signatures = 0;  // signature packets (tag 2), at the top level
    bool compressed = false;     // a compressed packet, which may hold any number more
};

// Counts the packets of `file`: binary packets, or those of the armoured blocks in it (a detached
// signature's, or the signature of a clear-signed text), de-armoured; whichever holds more.
// Counting stops at the first byte that is no packet; what gpg makes of the rest is its to say.
PacketCount CountSignaturePackets(std::string_view file);

}  // namespace signatures
