/*
 * Maps a method number to a new digest object that the caller owns.
 */
#include "digest.h"

#include "blake2b.h"
#include "crc.h"
#include "md5_sha1.h"
#include "sha2.h"

namespace sumworks {

std::unique_ptr<Digest> CreateDigest(int32_t method) {
    // The enum has a fixed underlying type, so casting any int32_t is valid; a number such as 0 or
    // 8 matches no case and falls through to the null return.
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
    }
    return nullptr;
}

}  // namespace sumworks
