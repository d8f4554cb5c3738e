// Independent results to check the engine against: OpenSSL's libcrypto, zlib, libxxhash's
// one-shot functions, and a bitwise CRC16 written here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace reference {

// Every method number the engine builds, in order, but BLAKE3 (8), which has no library
// reference here: its tests use the published vectors and b3sum.
std::vector<int> BuiltMethods();

// Lower-case hexadecimal digest of `method` (3..7, 9..16), or upper-case CRC for 1 and 2.
std::string Text(int method, const uint8_t* data, size_t length);

// Streams a long message through the reference implementation chunk by chunk.
class Stream {
public:
    explicit Stream(int method);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    void Update(const uint8_t* data, size_t length);
    std::string Text();

private:
    int method_;
    void* context_ = nullptr;  // EVP_MD_CTX for the digests
    uint32_t crc_ = 0;
    std::vector<uint8_t> message_;  // for libxxhash's one-shot functions
};

uint16_t Crc16Bitwise(uint16_t reg, const uint8_t* data, size_t length);

// Deterministic pseudo-random bytes.
std::vector<uint8_t> RandomBytes(size_t length, uint32_t seed);

}  // namespace reference
