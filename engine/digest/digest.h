// The digest interface of the engine: the checksum and message-digest methods behind one
// abstract class, created by method number.
#pragma once

#include <cstdint>
#include <memory>

namespace sumworks {

// Method numbers as passed to HashCalc.
enum class HashMethod : int32_t {
    Crc16 = 1,
    Crc32 = 2,
    Md5 = 3,
    Sha1 = 4,
    Sha256 = 5,
    Sha512 = 6,
    Blake2b = 7,  // BLAKE2b-512
    Blake3 = 8,   // hash mode, 32-byte result
    Sha224 = 9,
    Sha384 = 10,
    Sha3_224 = 11,
    Sha3_256 = 12,
    Sha3_384 = 13,
    Sha3_512 = 14,
    Xxh3_64 = 15,  // only in an engine built with libxxhash
    Xxh128 = 16,   // the same
};

// One message at a time: Init, any number of Update calls, then the results. The first
// GetText or GetBytes finishes the message; later calls return the stored results until the
// next Init. An object is used by one thread at a time.
class Digest {
public:
    virtual ~Digest() = default;
    virtual void Init() = 0;
    virtual void Update(const uint8_t* data, uint32_t length) = 0;
    // Hexadecimal result, zero-terminated: upper case for the CRCs, lower case otherwise.
    virtual const char* GetText() = 0;
    // The result bytes, GetSize() of them, in the order the text shows them.
    virtual const uint8_t* GetBytes() = 0;
    virtual int32_t GetSize() const = 0;
    virtual void Reserved(int32_t) {}
};

// A new digest for the method, or null for a number of no method built: outside 1..16, and 15 and
// 16 in an engine built without libxxhash. All but the CRCs come out initialised; the CRCs with a
// zero register, so callers always Init first.
std::unique_ptr<Digest> CreateDigest(int32_t method);

}  // namespace sumworks
