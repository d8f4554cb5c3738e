// libFuzzer target: any bytes as a signature file. Counting its OpenPGP packets (binary or
// armoured, detached or clear-signed) must never fault, and must find no more signature
// packets than there are bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "signature_packets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    const signatures::PacketCount count = signatures::CountSignaturePackets(file);
    // A packet takes at least its header byte (an old-format packet of indeterminate length has
    // no length field); armour only shrinks the bytes.
    fuzz::Expect(count.signatures <= size, "more signature packets than the bytes hold");
    return 0;
}
