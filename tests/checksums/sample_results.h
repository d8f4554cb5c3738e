// Results of one method each, as checksum files write them, to build lines and files from.
#pragma once

#include <string>

namespace checksums {

inline const std::string kCrc16 = "6F91";
inline const std::string kCrc32 = "CBF43926";
inline const std::string kMd5 = "d41d8cd98f00b204e9800998ecf8427e";
inline const std::string kSha1 = "da39a3ee5e6b4b0d3255bfef95601890afd80709";
inline const std::string kSha256 =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
inline const std::string kSha512 =
    "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
    "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e";
// As long as a SHA-512 result: only a tag, header or file name tells the two apart.
inline const std::string kBlake2b =
    "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419"
    "d25e1031afee585313896444934eb04b903a685b1448b755d56f701afe9be2ce";

}  // namespace checksums
