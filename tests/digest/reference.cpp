/*
 * Computes the expected checksum or digest for a method number, as text. A Stream settles on one
 * of three paths when it is built and keeps to it: a CRC register, an OpenSSL context, or a buffer
 * that gathers the whole message for xxHash. Update feeds that path and Text ends it, so Text
 * comes last, and once for the OpenSSL methods, whose context it finalizes. The free function Text
 * runs the same sequence with a single Update.
 */
#include "reference.h"

#include <openssl/evp.h>
#include <zlib.h>
#if SUMWORKS_HAVE_XXHASH
#include <xxhash.h>
#endif

#include <cstdio>
#include <random>

namespace reference {
namespace {

// A number without a case of its own, 7 among them, gets BLAKE2b-512, so a method added to
// BuiltMethods needs a case here too.
const EVP_MD* Md(int method) {
    switch (method) {
        case 3:
            return EVP_md5();
        case 4:
            return EVP_sha1();
        case 5:
            return EVP_sha256();
        case 6:
            return EVP_sha512();
        case 9:
            return EVP_sha224();
        case 10:
            return EVP_sha384();
        case 11:
            return EVP_sha3_224();
        case 12:
            return EVP_sha3_256();
        case 13:
            return EVP_sha3_384();
        case 14:
            return EVP_sha3_512();
        default:
            return EVP_blake2b512();
    }
}

bool IsXxh(int method) {
    return method == 15 || method == 16;
}

std::string Hex(const uint8_t* bytes, size_t count, bool upper) {
    std::string text;
    char digits[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(digits, sizeof digits, upper ? "%02X" : "%02x", bytes[i]);
        text += digits;
    }
    return text;
}

}  // namespace

std::vector<int> BuiltMethods() {
    std::vector<int> methods = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14};
#if SUMWORKS_HAVE_XXHASH
    methods.insert(methods.end(), {15, 16});
#endif
    return methods;
}

// Works from the low bit up: a register of 0x0003 shifts to 0x0001 and, as a 1 fell out, becomes
// 0x8409. Nothing is inverted at the end, so the result can be passed back in as `reg` to continue
// with the next chunk.
uint16_t Crc16Bitwise(uint16_t reg, const uint8_t* data, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        reg ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            reg = (reg & 1) ? static_cast<uint16_t>((reg >> 1) ^ 0x8408) : reg >> 1;
        }
    }
    return reg;
}

Stream::Stream(int method) : method_(method) {
    if (method == 1) {
        crc_ = 0xFFFF;
    } else if (method == 2) {
        crc_ = static_cast<uint32_t>(crc32(0, nullptr, 0));
    } else if (!IsXxh(method)) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestInit_ex(ctx, Md(method), nullptr);
        context_ = ctx;
    }
}

Stream::~Stream() {
    // The context is still null for the CRC and xxHash methods, and EVP_MD_CTX_free accepts null.
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_));
}

void Stream::Update(const uint8_t* data, size_t length) {
    if (method_ == 1) {
        crc_ = Crc16Bitwise(static_cast<uint16_t>(crc_), data, length);
    } else if (method_ == 2) {
        // crc32_z takes a size_t length, where crc32 would cut it to an unsigned int.
        crc_ = static_cast<uint32_t>(crc32_z(crc_, data, length));
    } else if (IsXxh(method_)) {
        message_.insert(message_.end(), data, data + length);
    } else {
        EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), data, length);
    }
}

std::string Stream::Text() {
    if (method_ == 1 || method_ == 2) {
        // Room for eight digits and the terminating null.
        char text[9];
        std::snprintf(text, sizeof text, method_ == 1 ? "%04X" : "%08X", crc_);
        return text;
    }
#if SUMWORKS_HAVE_XXHASH
    if (method_ == 15) {
        XXH64_canonical_t canonical;
        // The canonical form is big-endian, so the text does not depend on the byte order of the
        // host.
        XXH64_canonicalFromHash(&canonical, XXH3_64bits(message_.data(), message_.size()));
        return Hex(canonical.digest, sizeof canonical.digest, false);
    }
    if (method_ == 16) {
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, XXH3_128bits(message_.data(), message_.size()));
        return Hex(canonical.digest, sizeof canonical.digest, false);
    }
#endif
    uint8_t md[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // OpenSSL reports the digest's real size: SHA-256 fills 32 bytes of the buffer, which become
    // 64 characters.
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), md, &size);
    return Hex(md, size, false);
}

std::string Text(int method, const uint8_t* data, size_t length) {
    Stream stream(method);
    stream.Update(data, length);
    return stream.Text();
}

std::vector<uint8_t> RandomBytes(size_t length, uint32_t seed) {
    // The standard fixes the output sequence of mt19937, so a seed gives the same bytes on every
    // platform.
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(length);
    for (auto& b : bytes) {
        b = static_cast<uint8_t>(generator());
    }
    return bytes;
}

}  // namespace reference
