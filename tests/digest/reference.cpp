/*
 * Computes checksums and digests with zlib, OpenSSL and a bitwise CRC16 loop. The method number
 * given to a Stream decides whether its state lives in crc_ or in an OpenSSL context, and Update
 * and Text branch on that same number. The free function Text runs a whole message through one
 * Stream, so both routes share the same code. For digests Stream::Text finalises the context, so
 * it has to be the last call.
 */
#include "reference.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <random>

namespace reference {
namespace {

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
        default:
            return EVP_blake2b512();
    }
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

// Shifts right, so the low bit of each byte is consumed first. Nothing is inverted at the end, so
// passing the result back as reg continues the sum over the next chunk.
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
    } else {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestInit_ex(ctx, Md(method), nullptr);
        context_ = ctx;
    }
}

Stream::~Stream() {
    // For methods 1 and 2 the context is still null, which EVP_MD_CTX_free accepts.
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context_));
}

void Stream::Update(const uint8_t* data, size_t length) {
    if (method_ == 1) {
        crc_ = Crc16Bitwise(static_cast<uint16_t>(crc_), data, length);
    } else if (method_ == 2) {
        crc_ = static_cast<uint32_t>(crc32_z(crc_, data, length));
    } else {
        EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_), data, length);
    }
}

std::string Stream::Text() {
    if (method_ == 1 || method_ == 2) {
        // Room for eight digits and the terminator; method 1 keeps crc_ within 16 bits and fills
        // four.
        char text[9];
        std::snprintf(text, sizeof text, method_ == 1 ? "%04X" : "%08X", crc_);
        return text;
    }
    uint8_t md[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_), md, &size);
    return Hex(md, size, false);
}

std::string Text(int method, const uint8_t* data, size_t length) {
    Stream stream(method);
    stream.Update(data, length);
    return stream.Text();
}

std::vector<uint8_t> RandomBytes(size_t length, uint32_t seed) {
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(length);
    for (auto& b : bytes) {
        b = static_cast<uint8_t>(generator());
    }
    return bytes;
}

}  // namespace reference
