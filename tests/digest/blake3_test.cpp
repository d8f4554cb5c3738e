// BLAKE3 against its published test vectors on every kernel variant, fed whole, byte by byte
// and in random pieces; and each many-lane kernel against the portable one, lanes partly
// filled. Variants this CPU cannot run are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "digest/blake3.h"
#include "digest/digest.h"
#include "digest/kernels.h"
#include "reference.h"

namespace {

namespace k = sumworks::kernels;

struct Vector {
    size_t length;
    const char* hash;
};

// The hash-mode results of the published vectors (the first 32 bytes of each extended
// output). Each input is the bytes 0, 1, ..., 250 repeated to its length.
constexpr Vector kVectors[] = {
    {0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
    {1, "2d3adedff11b61f14c886e35afa036736dcd87a74d27b5c1510225d0f592e213"},
    {1023, "10108970eeda3eb932baac1428c7a2163b0e924c9a9e25b35bba72b28f70bd11"},
    {1024, "42214739f095a406f3fc83deb889744ac00df831c10daa55189b5d121c855af7"},
    {1025, "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444"},
    {2048, "e776b6028c7cd22a4d0ba182a8bf62205d2ef576467e838ed6f2529b85fba24a"},
    {2049, "5f4d72f40d7a5f82b15ca2b2e44b1de3c2ef86c426c95c1af0b6879522563030"},
    {3072, "b98cb0ff3623be03326b373de6b9095218513e64f1ee2edd2525c7ad1e5cffd2"},
    {3073, "7124b49501012f81cc7f11ca069ec9226cecb8a2c850cfe644e327d22d3e1cd3"},
    {4096, "015094013f57a5277b59d8475c0501042c0b642e531b0a1c8f58d2163229e969"},
    {4097, "9b4052b38f1c5fc8b1f9ff7ac7b27cd242487b3d890d15c96a1c25b8aa0fb995"},
    {5120, "9cadc15fed8b5d854562b26a9536d9707cadeda9b143978f319ab34230535833"},
    {5121, "628bd2cb2004694adaab7bbd778a25df25c47b9d4155a55f8fbd79f2fe154cff"},
    {6144, "3e2e5b74e048f3add6d21faab3f83aa44d3b2278afb83b80b3c35164ebeca205"},
    {6145, "f1323a8631446cc50536a9f705ee5cb619424d46887f3c376c695b70e0f0507f"},
    {7168, "61da957ec2499a95d6b8023e2b0e604ec7f6b50e80a9678b89d2628e99ada77a"},
    {7169, "a003fc7a51754a9b3c7fae0367ab3d782dccf28855a03d435f8cfe74605e7817"},
    {8192, "aae792484c8efe4f19e2ca7d371d8c467ffb10748d8a5a1ae579948f718a2a63"},
    {8193, "bab6c09cb8ce8cf459261398d2e7aef35700bf488116ceb94a36d0f5f1b7bc3b"},
    {16384, "f875d6646de28985646f34ee13be9a576fd515f76b5b0a26bb324735041ddde4"},
    {31744, "62b6960e1a44bcc1eb1a611a8d6235b6b4b78f32e7abc4fb4c6cdcce94895c47"},
    {102400, "bc3e3d41a1146b069abffad3c0d44860cf664390afce4d9661f7902e7943e085"},
};

std::vector<uint8_t> VectorInput(size_t length) {
    std::vector<uint8_t> input(length);
    for (size_t i = 0; i < length; ++i) {
        input[i] = static_cast<uint8_t>(i % 251);
    }
    return input;
}

std::string VariantName(const testing::TestParamInfo<size_t>& info) {
    return k::Blake3Variants()[info.param].name;
}

class Blake3VariantTest : public testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        if (!k::Blake3Variants()[GetParam()].usable(sumworks::DetectCpuFeatures())) {
            GTEST_SKIP() << k::Blake3Variants()[GetParam()].name
                         << " needs instructions this CPU lacks";
        }
    }
    const k::Blake3Fns& Fns() const { return k::Blake3Variants()[GetParam()].fn; }
};

// Whole, one byte at a time, and in random pieces (some longer than a chunk, so that both the
// buffered and the straight-from-the-caller paths meet at every kind of boundary).
TEST_P(Blake3VariantTest, PublishedVectorsHoweverTheInputIsCut) {
    std::mt19937 random(7);
    for (const Vector& v : kVectors) {
        const auto input = VectorInput(v.length);
        sumworks::Blake3Digest whole(Fns());
        whole.Update(input.data(), static_cast<uint32_t>(input.size()));
        EXPECT_EQ(whole.GetText(), std::string(v.hash)) << "whole, length " << v.length;

        sumworks::Blake3Digest bytewise(Fns());
        for (uint8_t byte : input) {
            bytewise.Update(&byte, 1);
        }
        EXPECT_EQ(bytewise.GetText(), std::string(v.hash)) << "bytewise, length " << v.length;

        for (int round = 0; round < 4; ++round) {
            sumworks::Blake3Digest pieces(Fns());
            for (size_t at = 0; at < input.size();) {
                const size_t piece = std::min<size_t>(random() % 5000, input.size() - at);
                pieces.Update(input.data() + at, static_cast<uint32_t>(piece));
                at += piece;
            }
            EXPECT_EQ(pieces.GetText(), std::string(v.hash)) << "pieces, length " << v.length;
        }
    }
}

// Every count from one to more than two batches, so that the last batch is partly filled by
// every amount; counters that cross 2^32 inside a batch, whose carry goes into the high word.
TEST_P(Blake3VariantTest, ManyLaneKernelsEqualThePortableOnes) {
    const uint32_t lanes = Fns().lanes;
    const size_t most = 2 * lanes + 1;
    const auto input = reference::RandomBytes(most * k::kBlake3ChunkSize + 3, 17);
    for (uint64_t counter : {uint64_t{0}, uint64_t{5}, uint64_t{0xFFFFFFFF} - 2}) {
        for (size_t count = 1; count <= most; ++count) {
            for (size_t offset : {size_t{0}, size_t{3}}) {
                std::vector<uint8_t> expected(count * 32);
                std::vector<uint8_t> actual(count * 32 + 32, 0xA5);
                k::Blake3ChunksPortable(input.data() + offset, count, counter, expected.data());
                Fns().chunks(input.data() + offset, count, counter, actual.data());
                ASSERT_EQ(0, std::memcmp(expected.data(), actual.data(), expected.size()))
                    << "chunks " << count << " counter " << counter << " offset " << offset;
                EXPECT_EQ(actual[count * 32], 0xA5) << "wrote past the last value";
            }
        }
    }
    for (size_t count = 1; count <= most; ++count) {
        std::vector<uint8_t> expected(count * 32);
        k::Blake3ParentsPortable(input.data(), count, expected.data());
        std::vector<uint8_t> inPlace(input.begin(), input.begin() + count * 64);
        Fns().parents(inPlace.data(), count, inPlace.data());
        ASSERT_EQ(0, std::memcmp(expected.data(), inPlace.data(), expected.size()))
            << "parents " << count << ", folded in place";
    }
}

// Every length across the first chunks' block edges, and a long message in odd pieces,
// against the portable kernels: the tree and the lanes must agree at every partial chunk.
TEST_P(Blake3VariantTest, EveryLengthEqualsThePortableKernels) {
    const auto input = reference::RandomBytes(70000, 23);
    const k::Blake3Fns portable = k::Blake3Variants()[0].fn;
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 2100; ++n) {
        lengths.push_back(n);
    }
    for (size_t n : {16383, 16384, 16385, 32768 + 1, 65536, 65536 + 1, 69999}) {
        lengths.push_back(n);
    }
    for (size_t length : lengths) {
        sumworks::Blake3Digest expected(portable);
        expected.Update(input.data(), static_cast<uint32_t>(length));
        sumworks::Blake3Digest actual(Fns());
        actual.Update(input.data() + 1, 0);
        const size_t first = length / 3;
        actual.Update(input.data(), static_cast<uint32_t>(first));
        actual.Update(input.data() + first, static_cast<uint32_t>(length - first));
        ASSERT_STREQ(actual.GetText(), expected.GetText()) << "length " << length;
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, Blake3VariantTest,
                         testing::Range(size_t{0}, k::Blake3Variants().size()), VariantName);

// The engine's method 8 is this digest, on the kernels the engine chose.
TEST(Blake3Method, MethodEightHashesToThePublishedVectors) {
    auto digest = sumworks::CreateDigest(8);
    ASSERT_NE(digest, nullptr);
    EXPECT_EQ(digest->GetSize(), 32);
    for (const Vector& v : kVectors) {
        const auto input = VectorInput(v.length);
        digest->Init();
        digest->Update(input.data(), static_cast<uint32_t>(input.size()));
        EXPECT_EQ(digest->GetText(), std::string(v.hash)) << v.length;
    }
}

// Subtrees hashed apart and handed in, as the file threads do, give the same result as the
// whole message hashed by one digest.
TEST(Blake3Method, SubtreesHandedInEqualOneDigest) {
    const auto input = reference::RandomBytes(9 * 65536 + 77, 41);
    const k::Blake3Fns& fns = k::Active().blake3;
    sumworks::Blake3Digest whole;
    whole.Update(input.data(), static_cast<uint32_t>(input.size()));
    for (uint64_t subtree : {uint64_t{1}, uint64_t{4}, uint64_t{64}, uint64_t{128}}) {
        sumworks::Blake3Digest split;
        const size_t bytes = subtree * k::kBlake3ChunkSize;
        size_t at = 0;
        for (; at + bytes < input.size(); at += bytes) {
            uint8_t cv[32];
            sumworks::Blake3Subtree(fns, input.data() + at, subtree, at / k::kBlake3ChunkSize, cv);
            split.AddSubtree(cv, subtree);
        }
        split.Update(input.data() + at, static_cast<uint32_t>(input.size() - at));
        EXPECT_STREQ(split.GetText(), whole.GetText()) << "subtrees of " << subtree;
    }
}

}  // namespace
