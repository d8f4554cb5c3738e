/*
 * Maps a method number to a newly allocated digest, which the caller owns through the returned
 * pointer and reaches through the Digest interface. Nothing is kept between calls, so two calls
 * with the same number give two independent objects.
 */
#include "digest.h"

#include "blake2b.h"
#include "blake3.h"
#include "crc.h"
#include "md5_sha1.h"
#include "sha2.h"
#include "sha3.h"
#if SUMWORKS_HAVE_XXHASH
#include "xxh3.h"
#endif

namespace sumworks {

std::unique_ptr<Digest> CreateDigest(int32_t method) {
    // The enum has a fixed underlying type, so casting an arbitrary int32_t is well defined.
    // Numbers without a case, such as 0 or 17, pass the switch and reach the final return.
    switch (static_cast<HashMethod>(method)) {
        case HashMethod::Crc16:
            return std::make_unique<Crc16Digest>();
        case HashMethod::Crc32:
            return std::make_unique<Crc32Digest>();
        case HashMethod::Md5:
            return std::make_unique<Md5Digest>();
        case HashMethod::Sha1:
            return std::make_unique<Sha1Digest>();
        case HashMethod::Sha256:
            return std::make_unique<Sha256Digest>();
        case HashMethod::Sha512:
            return std::make_unique<Sha512Digest>();
        case HashMethod::Blake2b:
            return std::make_unique<Blake2bDigest>();
        case HashMethod::Blake3:
            return std::make_unique<Blake3Digest>();
        case HashMethod::Sha224:
            return std::make_unique<Sha224Digest>();
        case HashMethod::Sha384:
            return std::make_unique<Sha384Digest>();
        case HashMethod::Sha3_224:
            return std::make_unique<Sha3_224Digest>();
        case HashMethod::Sha3_256:
            return std::make_unique<Sha3_256Digest>();
        case HashMethod::Sha3_384:
            return std::make_unique<Sha3_384Digest>();
        case HashMethod::Sha3_512:
            return std::make_unique<Sha3_512Digest>();
        // Both labels stay outside the #if, so the switch names these enumerators in either build
        // and only the result differs.
        case HashMethod::Xxh3_64:
        case HashMethod::Xxh128:
#if SUMWORKS_HAVE_XXHASH
            if (static_cast<HashMethod>(method) == HashMethod::Xxh3_64) {
                return std::make_unique<Xxh3_64Digest>();
            }
            return std::make_unique<Xxh128Digest>();
#else
            return nullptr;
#endif
    }
    return nullptr;
}

}  // namespace sumworks
