// HashCalcMany: several methods from one read of the input, their results one after another.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "library.h"
#include "pipeline/digest_set.h"
#include "pipeline/job_main.h"
#include "scripted_stream.h"
#include "sumworks.h"
#include "test_support.h"

namespace sumworks {
namespace {

using enginetest::Eventually;
using enginetest::ExpectedBytes;
using enginetest::ExpectedText;
using enginetest::NoticeLog;
using enginetest::PatternBytes;
using enginetest::TempDir;

constexpr char kUntouched = '?';
constexpr size_t kFileSize = 5 * 16384 + 123;
constexpr size_t kRoom = 3089;  // HashCalcMany's rule for all sixteen methods at once

Job* Internal(int32_t key) {
    return Library::Instance().table().Find(key);
}

bool Built(int32_t method) {
    return CreateDigest(method) != nullptr;
}

// The texts in `buffer` up to the empty one that ends the list.
std::vector<std::string> Texts(const char* buffer) {
    std::vector<std::string> texts;
    for (size_t offset = 0; buffer[offset] != 0 && offset < kRoom;) {
        texts.emplace_back(buffer + offset);
        offset += texts.back().size() + 1;
    }
    return texts;
}

class HashMany : public testing::Test {
protected:
    void TearDown() override {
        for (int32_t key : keys_) {
            if (Job* job = Internal(key)) {
                EXPECT_TRUE(Eventually([&] { return !job->RunInProgress(); })) << "key " << key;
                if (job->runEnded) {
                    EXPECT_TRUE(job->runEnded->Wait(enginetest::kPatience));
                }
            }
            EXPECT_EQ(IO_Release(key), 1);
        }
    }

    int32_t Prepare(const std::string& path, char* buffer, int32_t raw = 0) {
        const int32_t key = nextKey_++;
        keys_.push_back(key);
        EXPECT_EQ(IO_Initialize(key), 1);
        EXPECT_EQ(IO_Input_Set(key, path.c_str(), 1, 0), 1);
        EXPECT_EQ(IO_Output_Set(key, buffer, 0, raw), 1);
        return key;
    }

    TempDir dir_;
    std::vector<int32_t> keys_;
    static inline int32_t nextKey_ = 7000;
};

struct ListCase {
    const char* name;
    std::vector<int32_t> methods;
};

class HashManyLists : public HashMany, public testing::WithParamInterface<ListCase> {};

// Each method's text equals what a run of that method alone gives, in the order asked for, and
// with the raw flag each text follows its own bytes.
TEST_P(HashManyLists, EachResultEqualsARunOfItsMethodAlone) {
    std::vector<int32_t> methods;
    for (int32_t method : GetParam().methods) {
        if (Built(method)) {
            methods.push_back(method);
        }
    }
    const std::vector<uint8_t> data = PatternBytes(kFileSize);
    const std::string path = dir_.MakeFile("input", data);
    for (int32_t raw : {0, 1}) {
        SCOPED_TRACE(raw);
        std::vector<char> buffer(kRoom + 1, kUntouched);
        const int32_t key = Prepare(path, buffer.data(), raw);
        ASSERT_EQ(HashCalcMany(key, methods.data(), static_cast<int32_t>(methods.size()), 0, 0), 1);
        size_t offset = 0;
        for (int32_t method : methods) {
            SCOPED_TRACE(method);
            if (raw == 1) {
                const std::vector<uint8_t> bytes = ExpectedBytes(method, data);
                ASSERT_EQ(std::memcmp(buffer.data() + offset, bytes.data(), bytes.size()), 0);
                offset += bytes.size();
            }
            const std::string text = ExpectedText(method, data);
            EXPECT_EQ(std::string(buffer.data() + offset), text);
            offset += text.size() + 1;
        }
        EXPECT_EQ(buffer[offset], 0) << "an empty text ends the list";
        EXPECT_EQ(buffer[offset + 1], kUntouched) << "nothing is written beyond the rule";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, HashManyLists,
    testing::Values(ListCase{"SixtyFourDigits", {5, 12, 8}},
                    ListCase{"HundredTwentyEightDigits", {6, 14, 7}},
                    ListCase{"ThirtyTwoDigits", {3, 16}}, ListCase{"FiftySixDigits", {11, 9}},
                    ListCase{"NinetySixDigits", {10, 13}}, ListCase{"OneMethod", {2}},
                    ListCase{"EveryMethod",
                             {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// A queued run of several methods is one run: one start notice with the input's size, progress
// in the input's bytes (not once per method), one closing notice, the results written by then.
TEST_F(HashMany, QueuedRunSendsTheNoticesOfOneRun) {
    const std::vector<uint8_t> data = PatternBytes(kFileSize);
    const std::string path = dir_.MakeFile("input", data);
    std::vector<char> buffer(kRoom, kUntouched);
    NoticeLog log;
    const int32_t key = Prepare(path, buffer.data());
    ASSERT_EQ(IO_CallBack(key, NoticeLog::Callback, log.Id(), 0), 1);
    const int32_t methods[] = {6, 14, 7};
    ASSERT_EQ(HashCalcMany(key, methods, 3, 1, 0), 1);
    ASSERT_TRUE(log.WaitFor(SW_PROGRESS_DONE));
    ASSERT_TRUE(Internal(key)->runEnded->Wait(enginetest::kPatience));
    int starts = 0;
    int closings = 0;
    int64_t lastUpdate = -1;
    for (const auto& notice : log.Notices()) {
        starts += notice.type == SW_PROGRESS_START ? 1 : 0;
        closings += notice.type >= SW_PROGRESS_DONE ? 1 : 0;
        if (notice.type == SW_PROGRESS_START) {
            EXPECT_EQ(notice.value, static_cast<int64_t>(data.size()));
        }
        if (notice.type == SW_PROGRESS_UPDATE) {
            lastUpdate = notice.value;
        }
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(closings, 1);
    EXPECT_EQ(lastUpdate, static_cast<int64_t>(data.size()));
    EXPECT_EQ(Texts(buffer.data()),
              (std::vector<std::string>{ExpectedText(6, data), ExpectedText(14, data),
                                        ExpectedText(7, data)}));
}

struct RefusalCase {
    const char* name;
    std::vector<int32_t> methods;
    bool nullList = false;
};

class HashManyRefusals : public HashMany, public testing::WithParamInterface<RefusalCase> {};

// A bad list starts nothing and changes nothing: the job stays idle, its buffer untouched, and
// a good run afterwards goes as ever.
TEST_P(HashManyRefusals, BadListStartsNothing) {
    const RefusalCase& c = GetParam();
    const std::vector<uint8_t> data = PatternBytes(1000);
    const std::string path = dir_.MakeFile("input", data);
    std::vector<char> buffer(kRoom, kUntouched);
    const int32_t key = Prepare(path, buffer.data());
    for (int32_t async : {0, 1}) {
        EXPECT_EQ(HashCalcMany(key, c.nullList ? nullptr : c.methods.data(),
                               static_cast<int32_t>(c.methods.size()), async, 0),
                  0);
    }
    int32_t state = -1;
    ASSERT_EQ(IO_State(key, &state), 1);
    EXPECT_EQ(state, SW_STATE_IDLE);
    EXPECT_EQ(buffer[0], kUntouched);
    ASSERT_EQ(HashCalc(key, 5, 0, 0), 1);
    EXPECT_EQ(std::string(buffer.data()), ExpectedText(5, data));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, HashManyRefusals,
    testing::Values(RefusalCase{"NullList", {5, 12}, true}, RefusalCase{"Empty", {}},
                    RefusalCase{"Unknown", {5, 99}}, RefusalCase{"Zero", {0}},
                    RefusalCase{"BeyondTheLast", {17, 5}}, RefusalCase{"Negative", {5, -1}},
                    RefusalCase{"Twice", {5, 12, 5}},
                    RefusalCase{"Seventeen",
                                {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 1, 2}}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(HashMany, UnknownKeyIsRefused) {
    const int32_t methods[] = {5};
    EXPECT_EQ(HashCalcMany(6999, methods, 1, 0, 0), 0);
}

// Three methods cost the reads of one: the input is read once, not once per method.
TEST(HashManyReads, SeveralMethodsReadTheInputOnce) {
    const std::vector<uint8_t> data = PatternBytes(kFileSize);
    const auto readsOfRun = [&](std::unique_ptr<Digest> digest, int32_t method,
                                std::vector<char>& buffer) {
        auto job = std::make_shared<Job>();
        job->digest = std::move(digest);
        job->method = method;
        job->output.Attach(reinterpret_cast<uint8_t*>(buffer.data()));
        ScriptedStream input(data);
        RunJob(job, input);
        EXPECT_EQ(job->State(), JobState::Finished);
        return static_cast<int>(input.asked.size());
    };
    std::vector<char> single(kRoom, kUntouched);
    const int readsAlone = readsOfRun(CreateDigest(6), 6, single);
    const int32_t methods[] = {6, 14, 7};
    std::vector<char> many(kRoom, kUntouched);
    const int readsOfSet = readsOfRun(DigestSet::Create(methods, 3), kMethodSet, many);
    EXPECT_EQ(readsOfSet, readsAlone);
    EXPECT_EQ(Texts(many.data()),
              (std::vector<std::string>{ExpectedText(6, data), ExpectedText(14, data),
                                        ExpectedText(7, data)}));
}

}  // namespace
}  // namespace sumworks
