// The methods added beside the first seven, through HashCalc as a caller uses it: run now and
// queued, over files whose lengths sit on either side of each method's block, against
// OpenSSL and libxxhash; the raw flag; and the numbers no method is built for.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pipeline/job_main.h"
#include "reference.h"
#include "sumworks.h"
#include "test_support.h"

namespace {

using enginetest::NoticeLog;
using enginetest::TempDir;

struct NewMethod {
    const char* name;
    int32_t method;
    size_t digits;
    size_t block;  // the bytes one step of the method takes in: its block or rate
};

// XXH3 takes short inputs up to 240 bytes on their own paths and longer ones in 1024-byte
// blocks; both edges are covered through its two entries.
const NewMethod kNewMethods[] = {
    {"SHA224", SW_METHOD_SHA224, 56, 64},      {"SHA384", SW_METHOD_SHA384, 96, 128},
    {"SHA3_224", SW_METHOD_SHA3_224, 56, 144}, {"SHA3_256", SW_METHOD_SHA3_256, 64, 136},
    {"SHA3_384", SW_METHOD_SHA3_384, 96, 104}, {"SHA3_512", SW_METHOD_SHA3_512, 128, 72},
#if SUMWORKS_HAVE_XXHASH
    {"XXH3_64", SW_METHOD_XXH3_64, 16, 240},   {"XXH128", SW_METHOD_XXH128, 32, 1024},
#endif
};

std::string Hex(const uint8_t* bytes, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += "0123456789abcdef"[bytes[i] >> 4];
        text += "0123456789abcdef"[bytes[i] & 15];
    }
    return text;
}

class NewMethods : public testing::TestWithParam<NewMethod> {
protected:
    void TearDown() override {
        for (int32_t key : keys_) {
            EXPECT_EQ(IO_Release(key), 1);
        }
    }

    // A finished run of the method over `data`; what it wrote into a buffer filled with '?'.
    std::string Run(const std::vector<uint8_t>& data, bool queued, int32_t raw = 0) {
        const std::string path = dir_.MakeFile("input" + std::to_string(nextKey_), data);
        const int32_t key = nextKey_++;
        keys_.push_back(key);
        char buffer[257];
        std::memset(buffer, '?', sizeof buffer);
        NoticeLog log;
        EXPECT_EQ(IO_Initialize(key), 1);
        EXPECT_EQ(IO_Input_Set(key, path.c_str(), 1, 0), 1);
        EXPECT_EQ(IO_Output_Set(key, buffer, 0, raw), 1);
        if (queued) {
            EXPECT_EQ(IO_CallBack(key, NoticeLog::Callback, log.Id(), 0), 1);
        }
        EXPECT_EQ(HashCalc(key, GetParam().method, queued ? 1 : 0, 0), 1);
        if (queued) {
            EXPECT_TRUE(log.WaitFor(SW_PROGRESS_DONE));
            EXPECT_TRUE(enginetest::Eventually([&] {
                int32_t state = 0;
                return IO_State(key, &state) == 1 && state == SW_STATE_FINISHED;
            }));
        }
        return std::string(buffer, sizeof buffer);
    }

    TempDir dir_;
    std::vector<int32_t> keys_;
    static inline int32_t nextKey_ = 9000;
};

TEST_P(NewMethods, RunNowAndQueuedGiveTheReferenceValue) {
    const NewMethod& m = GetParam();
    const size_t lengths[] = {0, 1, m.block - 1, m.block, m.block + 1, (size_t{1} << 20) + 3};
    for (size_t length : lengths) {
        const auto data = reference::RandomBytes(length, static_cast<uint32_t>(length) + 1);
        const std::string expected = reference::Text(m.method, data.data(), data.size());
        ASSERT_EQ(expected.size(), m.digits);
        for (bool queued : {false, true}) {
            const std::string written = Run(data, queued);
            EXPECT_EQ(written.substr(0, m.digits + 1), expected + '\0')
                << m.name << " length " << length << (queued ? " queued" : " run now");
            EXPECT_EQ(written[m.digits + 1], '?') << "nothing written past the text";
        }
    }
}

// Large files are read in pieces of kReadSize, some of them ahead on a thread of their own from
// kReadAheadFrom on (XXH3 not, as it hashes faster than the reads come): the lengths on either
// side of a piece and of that threshold give the reference value.
TEST_P(NewMethods, LargeFilesOnEitherSideOfTheReadEdgesGiveTheReferenceValue) {
    const NewMethod& m = GetParam();
    const size_t lengths[] = {
        sumworks::kReadSize - 1,      sumworks::kReadSize + 1,
        sumworks::kReadAheadFrom - 1, sumworks::kReadAheadFrom,
        sumworks::kReadAheadFrom + 1, sumworks::kReadAheadFrom + 3 * 16384 + 5};
    for (size_t length : lengths) {
        const auto data = reference::RandomBytes(length, static_cast<uint32_t>(length) + 7);
        const std::string expected = reference::Text(m.method, data.data(), data.size());
        EXPECT_EQ(Run(data, true).substr(0, m.digits + 1), expected + '\0')
            << m.name << " length " << length;
    }
}

TEST_P(NewMethods, RawFlagPutsTheDigestBytesAheadOfTheText) {
    const NewMethod& m = GetParam();
    const auto data = reference::RandomBytes(3 * 16384 + 17, 5);
    const std::string expected = reference::Text(m.method, data.data(), data.size());
    const std::string written = Run(data, false, 1);
    const size_t size = m.digits / 2;
    EXPECT_EQ(Hex(reinterpret_cast<const uint8_t*>(written.data()), size), expected);
    EXPECT_EQ(written.substr(size, m.digits + 1), expected + '\0');
    EXPECT_EQ(written[size + m.digits + 1], '?');
}

INSTANTIATE_TEST_SUITE_P(Engine, NewMethods, testing::ValuesIn(kNewMethods),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MethodNumbers, NumbersOfNoBuiltMethodAreRefused) {
    TempDir dir;
    const std::string path = dir.MakeFile("input", 100);
    std::vector<int32_t> refused = {0, SW_METHOD_XXH128 + 1, -1};
    if (!SUMWORKS_HAVE_XXHASH) {
        refused.insert(refused.end(), {SW_METHOD_XXH3_64, SW_METHOD_XXH128});
    }
    char buffer[257] = "before";
    const int32_t key = 8999;
    ASSERT_EQ(IO_Initialize(key), 1);
    ASSERT_EQ(IO_Input_Set(key, path.c_str(), 1, 0), 1);
    ASSERT_EQ(IO_Output_Set(key, buffer, 0, 0), 1);
    for (int32_t method : refused) {
        for (int32_t async : {0, 1}) {
            EXPECT_EQ(HashCalc(key, method, async, 0), 0) << method;
            int32_t state = -1;
            EXPECT_EQ(IO_State(key, &state), 1);
            EXPECT_EQ(state, SW_STATE_IDLE) << method;
        }
    }
    EXPECT_STREQ(buffer, "before");
    EXPECT_EQ(IO_Release(key), 1);
}

}  // namespace
