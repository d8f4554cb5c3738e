// The digest classes through their interface, on whichever kernels the process selected.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "digest/digest.h"
#include "reference.h"

namespace {

using sumworks::CreateDigest;
using sumworks::Digest;

// These method numbers come from the reference helper and drive every test that loops over
// methods. They start at 1, because ResultSizesAndTextLengths uses method - 1 as an index into a
// table of 16 sizes.
const std::vector<int> kMethods = reference::BuiltMethods();

// Methods 1 and 2 print upper-case digits and the others lower-case ones, so a text must be folded
// before it can be compared with the output of BytesAsHex.
std::string ToLower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Writes the high four bits of each byte first, so the byte 0x6F becomes "6f". The digest is taken
// by non-const reference because asking for its bytes may finish the message.
std::string BytesAsHex(Digest& digest) {
    static const char* kDigits = "0123456789abcdef";
    std::string hex;
    const uint8_t* bytes = digest.GetBytes();
    for (int i = 0; i < digest.GetSize(); ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 15];
    }
    return hex;
}

// Hashes a message with a digest of its own, which gives the tests a result that no earlier
// message or call order can have touched. The method must be a built one, since the pointer is
// used unchecked. Returning std::string copies the text before the digest is destroyed.
std::string Hash(int method, const std::string& message) {
    auto digest = CreateDigest(method);
    digest->Init();
    digest->Update(reinterpret_cast<const uint8_t*>(message.data()),
                   static_cast<uint32_t>(message.size()));
    return digest->GetText();
}

// The text is held in the letter case that GetText prints, because the test compares it without
// folding.
struct Vector {
    int method;
    std::string message;
    std::string text;
};

// This is the customary check input for CRCs. It must stay above kVectors, whose rows copy it
// during initialisation in order of definition. BytesFirstThenTextGivesTheSameResult passes its
// length as a literal 9.
const std::string kDigits = "123456789";
// At 200 bytes the message is longer than the input block of each SHA-3 size. With the 72-byte
// block of SHA3-512 it fills two blocks and leaves 56 bytes for the last.
const std::string kA3Message(200, '\xA3');  // the 1600-bit message of the SHA-3 examples

// Each row becomes a test named after its method and message length, and GoogleTest demands unique
// names, so two rows of one method must not have messages of equal length. The rows for methods 15
// and 16 are compiled only with xxHash, as CreateDigest returns null for them otherwise.
const Vector kVectors[] = {
    {1, "", "FFFF"},
    {2, "", "00000000"},
    {3, "", "d41d8cd98f00b204e9800998ecf8427e"},
    {4, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {5, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {6, "",
     "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d28"
     "77eec2f63b931bd47417a81a538327af927da3e"},
    {1, kDigits, "6F91"},
    {2, kDigits, "CBF43926"},
    {3, kDigits, "25f9e794323b453885f5181f1b624d0b"},
    {4, kDigits, "f7c3bc1d808e04732adf679965ccc34ca7ae3441"},
    {5, kDigits, "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225"},
    {6, kDigits,
     "d9e6762dd1c8eaf6d61b3c6192fc408d4d6d5f1176d0c29169bc24e71c3f274ad27fcd5811b313d681f7e55ec"
     "02d73d499c95455b6b5bb503acf574fba8ffe85"},
    {7, "",
     "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419d25e1031afee585313896444934"
     "eb04b903a685b1448b755d56f701afe9be2ce"},
    {7, kDigits,
     "f5ab8bafa6f2f72b431188ac38ae2de7bb618fb3d38b6cbf639defcdd5e10a86b22fccff571da37e42b23b80b65"
     "7ee4d936478f582280a87d6dbb1da73f5c47d"},
    {1, "abc", "61DA"},
    {2, "abc", "352441C2"},
    {3, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {4, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {5, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {6, "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a"
     "3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {7, "abc",  // RFC 7693, appendix A
     "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de4"
     "533cc9518d38aa8dbf1925ab92386edd4009923"},
    {1, "a", "7D08"},
    {2, "a", "E8B7BE43"},
    {9, "", "d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f"},
    {9, "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
    {10, "",
     "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b"
     "95b"},
    {10, "abc",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c8"
     "25a7"},
    {11, "", "6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7"},
    {11, "abc", "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf"},
    {11, kA3Message, "9376816aba503f72f96ce7eb65ac095deee3be4bf9bbc2a1cb7e11e0"},
    {12, "", "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a"},
    {12, "abc", "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"},
    {12, kA3Message, "79f38adec5c20307a98ef76e8324afbfd46cfd81b22e3973c65fa1bd9de31787"},
    {13, "",
     "0c63a75b845e4f7d01107d852e4c2485c51a50aaaa94fc61995e71bbee983a2ac3713831264adb47fb6bd1e058d5"
     "f004"},
    {13, "abc",
     "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927ac7f539f1edf22837"
     "6d25"},
    {13, kA3Message,
     "1881de2ca7e41ef95dc4732b8f5f002b189cc1e42b74168ed1732649ce1dbcdd76197a31fd55ee989f2d7050dd47"
     "3e8f"},
    {14, "",
     "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a615b2123af1f5f94c11e3e9402c3a"
     "c558f500199d95b6d3e301758586281dcd26"},
    {14, "abc",
     "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec57647e3"
     "934057340b4cf408d5a56592f8274eec53f0"},
    {14, kA3Message,
     "e76dfad22084a8b1467fcf2ffa58361bec7628edf5f3fdc0e4805dc48caeeca81b7c13c30adf52a3659584739a2d"
     "f46be589c51ca1a4a8416df6545a1ce8ba00"},
#if SUMWORKS_HAVE_XXHASH
    // As xxhsum -H3 and xxh128sum print them.
    {15, "", "2d06800538d394c2"},
    {15, "abc", "78af5f94892f3950"},
    {15, kDigits, "72dcb18b67a17dff"},
    {16, "", "99aa06d3014798d86001c324468d497f"},
    {16, "abc", "06b05ab6733a618578af5f94892f3950"},
    {16, kDigits, "33119477ede5dcd5e9716427681d5860"},
#endif
};

class DigestVectorTest : public testing::TestWithParam<Vector> {};

// Asks for the text, then the bytes, then the text again. The first request finishes the message,
// and the later ones must not pad or compress a second time.
TEST_P(DigestVectorTest, TextAndBytesMatchThePublishedValue) {
    const Vector& v = GetParam();
    auto digest = CreateDigest(v.method);
    ASSERT_NE(digest, nullptr);
    digest->Init();
    digest->Update(reinterpret_cast<const uint8_t*>(v.message.data()),
                   static_cast<uint32_t>(v.message.size()));
    EXPECT_EQ(digest->GetText(), v.text);
    // The byte order is fixed by this check: for the text CBF43926 the bytes must be CB, F4, 39,
    // 26, whatever the CPU's own order.
    EXPECT_EQ(BytesAsHex(*digest), ToLower(v.text)) << "bytes are the text's digits in order";
    EXPECT_EQ(digest->GetText(), v.text) << "a second request returns the stored result";
}

// Gives names such as method11_length200, made only of the letters, digits and underscores that
// GoogleTest accepts.
std::string VectorName(const testing::TestParamInfo<Vector>& info) {
    return "method" + std::to_string(info.param.method) + "_length" +
           std::to_string(info.param.message.size());
}

INSTANTIATE_TEST_SUITE_P(PublishedVectors, DigestVectorTest, testing::ValuesIn(kVectors),
                         VectorName);

TEST(DigestTest, ResultSizesAndTextLengths) {
    // By method number.
    const int sizes[] = {2, 4, 16, 20, 32, 64, 64, 32, 28, 48, 28, 32, 48, 64, 8, 16};
    // No Update is called here, so this also shows that a digest gives a result straight after
    // Init.
    for (int method : kMethods) {
        auto digest = CreateDigest(method);
        ASSERT_NE(digest, nullptr);
        digest->Init();
        EXPECT_EQ(digest->GetSize(), sizes[method - 1]);
        // Each byte takes two digits: method 1 has 2 bytes and 4 characters, method 6 has 64 bytes
        // and 128 characters.
        EXPECT_EQ(std::string(digest->GetText()).size(), size_t(2 * sizes[method - 1]));
    }
}

TEST(DigestTest, NumbersOfNoBuiltMethodCreateNothing) {
    // 0 and 17 lie just outside the range of method numbers; -1 and 100 lie further off.
    std::vector<int> refused = {0, 17, -1, 100};
    // This is a plain if and not a preprocessor test, so SUMWORKS_HAVE_XXHASH must be defined in
    // both kinds of build, as 0 or as a true value.
    if (!SUMWORKS_HAVE_XXHASH) {
        refused.insert(refused.end(), {15, 16});
    }
    for (int method : refused) {
        EXPECT_EQ(CreateDigest(method), nullptr) << method;
    }
}

TEST(DigestTest, BytesFirstThenTextGivesTheSameResult) {
    for (int method : kMethods) {
        auto digest = CreateDigest(method);
        digest->Init();
        digest->Update(reinterpret_cast<const uint8_t*>(kDigits.data()), 9);
        const std::string bytes = BytesAsHex(*digest);  // finishes the message
        EXPECT_EQ(ToLower(digest->GetText()), bytes) << method;
        // Hash asks for the text without touching the bytes first, so this compares the two orders
        // of asking.
        EXPECT_EQ(digest->GetText(), Hash(method, kDigits)) << method;
    }
}

TEST(DigestTest, InitStartsANewMessage) {
    for (int method : kMethods) {
        auto digest = CreateDigest(method);
        digest->Init();
        digest->Update(reinterpret_cast<const uint8_t*>("xyz"), 3);
        // Finishes the first message so that a stored result exists. Init then has to drop that
        // result as well as the state, or the text of "xyz" would come back for "abc".
        digest->GetText();
        digest->Init();
        digest->Update(reinterpret_cast<const uint8_t*>("abc"), 3);
        EXPECT_EQ(digest->GetText(), Hash(method, "abc")) << method;
    }
}

TEST(DigestTest, LeadingZerosAreKept) {
    // Found by search: a short message whose CRC16 has a leading zero digit.
    for (uint32_t i = 0;; ++i) {
        // The messages are "0", "1", "2" and so on. About one CRC16 in sixteen begins with a zero
        // digit, so the search is short.
        const std::string message = std::to_string(i);
        const std::string text = Hash(1, message);
        if (text[0] == '0') {
            // A value such as 0x0A1B must print as 0A1B, with four digits and not three.
            EXPECT_EQ(text.size(), 4u);
            EXPECT_EQ(text, reference::Text(1, reinterpret_cast<const uint8_t*>(message.data()),
                                            message.size()));
            break;
        }
    }
}

// Every length from 0 to 1000 bytes, fed in one call, byte by byte and in random splits, from
// an unaligned start, equals the reference implementation.
class DigestAgreementTest : public testing::TestWithParam<int> {};

TEST_P(DigestAgreementTest, EveryLengthAndSplitMatchesTheReference) {
    const int method = GetParam();
    // The furthest read is 63 bytes of offset plus 1000 of message, 1063 in all, which fits in
    // these 1065 bytes. A longer length or a wider offset needs a larger buffer.
    const auto data = reference::RandomBytes(1001 + 64, 7);
    // The fixed seed makes a failing split repeat on the next run.
    std::mt19937 splits(11);
    for (size_t length = 0; length <= 1000; ++length) {
        // The offset runs from 1 to 63: length 62 starts at 63, and length 63 is back at 1.
        const uint8_t* message = data.data() + 1 + length % 63;  // varies the alignment
        const std::string expected = reference::Text(method, message, length);

        auto digest = CreateDigest(method);
        digest->Init();
        digest->Update(message, static_cast<uint32_t>(length));
        ASSERT_EQ(digest->GetText(), expected) << "one call, length " << length;

        // The same digest serves all three passes, so Init must clear what the pass before it
        // left.
        digest->Init();
        for (size_t i = 0; i < length; ++i) {
            digest->Update(message + i, 1);
        }
        ASSERT_EQ(digest->GetText(), expected) << "byte by byte, length " << length;

        digest->Init();
        for (size_t done = 0; done < length;) {
            // A piece may be 0 bytes, which Update must accept without changing the result. The
            // largest, 199 bytes, is longer than a 128-byte block, so one call can finish a
            // partial block and start another.
            const size_t piece = std::min<size_t>(splits() % 200, length - done);
            digest->Update(message + done, static_cast<uint32_t>(piece));
            done += piece;
        }
        ASSERT_EQ(digest->GetText(), expected) << "random splits, length " << length;
    }
}

TEST_P(DigestAgreementTest, LargeRandomMessagesMatchTheReference) {
    const int method = GetParam();
    std::mt19937 splits(method);
    for (size_t length : {size_t{16384}, size_t{16385}, size_t{1} << 20, size_t{3'000'017}}) {
        // Seeding with the length gives each size different data that is the same on every run.
        const auto data = reference::RandomBytes(length, static_cast<uint32_t>(length));
        auto digest = CreateDigest(method);
        digest->Init();
        for (size_t done = 0; done < length;) {
            // Pieces reach 69999 bytes, so some calls carry more than 64 KiB and others less than
            // a block.
            const size_t piece = std::min<size_t>(splits() % 70000, length - done);
            digest->Update(data.data() + done, static_cast<uint32_t>(piece));
            done += piece;
        }
        EXPECT_EQ(digest->GetText(), reference::Text(method, data.data(), length)) << length;
    }
}

INSTANTIATE_TEST_SUITE_P(AllMethods, DigestAgreementTest, testing::ValuesIn(kMethods));

// Over 4 GiB the bit count of a 64-byte-block method carries into its high word, and
// BLAKE2b's byte counter passes 32 bits.
class LongMessageTest : public testing::TestWithParam<int> {};

TEST_P(LongMessageTest, MessageOverFourGibibytesMatchesTheReference) {
    const int method = GetParam();
    const auto chunk = reference::RandomBytes(size_t{1} << 20, 99);
    // The total is 2^32 + 77 bytes. A 32-bit byte counter would wrap to 77, and the bit count is
    // 2^35 + 616, which puts 8 in the high 32-bit word and 616 in the low one. The odd 77 bytes
    // also leave a partial last block.
    const uint64_t total = (uint64_t{4} << 30) + 77;
    auto digest = CreateDigest(method);
    digest->Init();
    // The reference is fed piece by piece beside the digest, so the message is never held in
    // memory as a whole: it is 4096 repeats of one 1 MiB chunk and then 77 bytes of it.
    reference::Stream expected(method);
    for (uint64_t done = 0; done < total;) {
        // The minimum is taken in 64 bits because the remaining length does not fit in 32; the
        // piece itself is at most 1 MiB, so the cast for Update loses nothing.
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(chunk.size(), total - done));
        digest->Update(chunk.data(), static_cast<uint32_t>(piece));
        expected.Update(chunk.data(), piece);
        done += piece;
    }
    EXPECT_EQ(digest->GetText(), expected.Text());
}

INSTANTIATE_TEST_SUITE_P(Sha1AndBlake2b, LongMessageTest, testing::Values(4, 7),
                         [](const auto& info) { return "method" + std::to_string(info.param); });

}  // namespace
