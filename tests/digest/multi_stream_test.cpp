// The multi-stream kernels, called directly, against the reference single-stream kernel of
// their method; and the batch interface over them against one Update per message. Variants
// this CPU cannot run are skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "digest/digest.h"
#include "digest/digest_batch.h"
#include "digest/kernels.h"
#include "reference.h"

namespace {

namespace k = sumworks::kernels;

struct MultiCase {
    std::string method;  // md5, sha1, sha256
    size_t index;
};

std::vector<MultiCase> AllMultiVariants() {
    std::vector<MultiCase> cases;
    for (size_t i = 0; i < k::Md5MultiVariants().size(); ++i) {
        cases.push_back({"md5", i});
    }
    for (size_t i = 0; i < k::Sha1MultiVariants().size(); ++i) {
        cases.push_back({"sha1", i});
    }
    for (size_t i = 0; i < k::Sha256MultiVariants().size(); ++i) {
        cases.push_back({"sha256", i});
    }
    return cases;
}

// One message in flight: where its blocks are, how far it has come, its running state.
struct Stream {
    const uint8_t* blocks;
    size_t count;
    size_t done = 0;
    uint32_t state[8];
    uint32_t expected[8];
};

// Messages of 0 to 40 blocks (some far longer) from unaligned starts run through the lanes.
// Each call hands every lane a random share of what its message has left, often nothing and
// often all of it, so lanes end early, sit empty and idle beside busy ones; a lane whose
// message is done takes the next one. Every message must end in the state the reference
// kernel gives it.
template <class SingleFn>
void CheckMultiVariant(const k::MultiVariant<k::Md5MultiFn>& variant, SingleFn reference,
                       size_t stateWords) {
    if (!variant.usable(sumworks::DetectCpuFeatures())) {
        GTEST_SKIP() << variant.name << " needs instructions this CPU lacks";
    }
    const auto data = reference::RandomBytes(64 * 600 + 8, 31);
    std::mt19937 random(37);
    std::deque<Stream> waiting;
    for (int m = 0; m < 6 * static_cast<int>(variant.lanes) + 5; ++m) {
        Stream s{};
        s.count = m % 11 == 3 ? 300 + random() % 200 : random() % 41;
        s.blocks = data.data() + random() % 8;
        for (size_t i = 0; i < stateWords; ++i) {
            s.state[i] = s.expected[i] = static_cast<uint32_t>(random());
        }
        reference(s.expected, s.blocks, s.count);
        waiting.push_back(s);
    }

    std::vector<std::unique_ptr<Stream>> lanes(variant.lanes);
    std::vector<std::unique_ptr<Stream>> finished;
    auto busy = [&] {
        return std::any_of(lanes.begin(), lanes.end(), [](const auto& s) { return s != nullptr; });
    };
    while (!waiting.empty() || busy()) {
        std::vector<uint32_t*> states(variant.lanes, nullptr);
        std::vector<const uint8_t*> blocks(variant.lanes, nullptr);
        std::vector<size_t> counts(variant.lanes, 0);
        for (size_t l = 0; l < variant.lanes; ++l) {
            if (lanes[l] == nullptr && !waiting.empty() && random() % 4 != 0) {
                lanes[l] = std::make_unique<Stream>(waiting.front());
                waiting.pop_front();
            }
            Stream* s = lanes[l].get();
            if (s == nullptr) {
                continue;
            }
            const size_t left = s->count - s->done;
            const uint32_t pick = random() % 4;
            counts[l] = pick == 0 ? 0 : pick == 1 ? left : random() % (left + 1);
            states[l] = s->state;
            blocks[l] = s->blocks + 64 * s->done;
        }
        variant.fn(states.data(), blocks.data(), counts.data());
        for (size_t l = 0; l < variant.lanes; ++l) {
            if (lanes[l] != nullptr) {
                lanes[l]->done += counts[l];
                if (lanes[l]->done == lanes[l]->count) {
                    finished.push_back(std::move(lanes[l]));
                }
            }
        }
    }
    for (const auto& s : finished) {
        ASSERT_EQ(0, std::memcmp(s->state, s->expected, stateWords * sizeof(uint32_t)))
            << variant.name << ": a message of " << s->count << " blocks";
    }
}

class MultiKernelTest : public testing::TestWithParam<MultiCase> {};

TEST_P(MultiKernelTest, EveryLaneAgreesWithTheReferenceKernel) {
    const auto& [method, index] = GetParam();
    if (method == "md5") {
        CheckMultiVariant(k::Md5MultiVariants()[index], k::Md5Variants()[0].fn, 4);
    } else if (method == "sha1") {
        CheckMultiVariant(k::Sha1MultiVariants()[index], k::Sha1Variants()[0].fn, 5);
    } else {
        CheckMultiVariant(k::Sha256MultiVariants()[index], k::Sha256Variants()[0].fn, 8);
    }
}

std::string MultiName(const testing::TestParamInfo<MultiCase>& info) {
    const auto& [method, index] = info.param;
    const char* variant = method == "md5"    ? k::Md5MultiVariants()[index].name
                          : method == "sha1" ? k::Sha1MultiVariants()[index].name
                                             : k::Sha256MultiVariants()[index].name;
    return method + "_" + variant;
}

INSTANTIATE_TEST_SUITE_P(Kernels, MultiKernelTest, testing::ValuesIn(AllMultiVariants()),
                         MultiName);

// Whatever the kernels in use, every method's messages fed through UpdateBatch in random
// chunks (empty ones included), several to a batch in a random order, hash to what one
// Update of the whole message gives. The messages' lengths straddle block boundaries and
// differ widely, so the lanes of a batch end at different points.
class UpdateBatchTest : public testing::TestWithParam<int> {};

TEST_P(UpdateBatchTest, AnyChunkingEqualsOneUpdatePerMessage) {
    const int method = GetParam();
    const auto data = reference::RandomBytes(70000, 41);
    std::mt19937 random(43 + method);
    struct Message {
        size_t length;
        size_t fed = 0;
        std::unique_ptr<sumworks::Digest> digest;
    };
    std::vector<Message> messages;
    for (size_t length : {0, 1, 55, 56, 63, 64, 65, 127, 128, 129, 4096, 4097, 16384, 65000}) {
        messages.push_back({length, 0, nullptr});
    }
    for (int m = 0; m < 40; ++m) {
        messages.push_back({random() % 9000, 0, nullptr});
    }
    for (auto& m : messages) {
        m.digest = sumworks::CreateDigest(method);
        m.digest->Init();
    }

    std::vector<size_t> order(messages.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    for (bool pending = true; pending;) {
        std::shuffle(order.begin(), order.end(), random);
        std::vector<sumworks::BatchPart> parts;
        for (size_t i : order) {
            Message& m = messages[i];
            if (m.fed == m.length || random() % 5 == 0) {
                continue;  // done, or left out of this batch
            }
            const uint32_t pick = random() % 4;
            const size_t left = m.length - m.fed;
            const size_t chunk = pick == 0 ? 0 : pick == 1 ? left : random() % (left + 1);
            parts.push_back(
                {m.digest.get(), data.data() + 3 + m.fed, static_cast<uint32_t>(chunk)});
            m.fed += chunk;
        }
        sumworks::UpdateBatch(method, parts);
        pending = std::any_of(messages.begin(), messages.end(),
                              [](const Message& m) { return m.fed != m.length; });
    }

    for (const auto& m : messages) {
        auto whole = sumworks::CreateDigest(method);
        whole->Init();
        whole->Update(data.data() + 3, static_cast<uint32_t>(m.length));
        ASSERT_STREQ(m.digest->GetText(), whole->GetText()) << "length " << m.length;
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, UpdateBatchTest, testing::Range(1, 8));

// A digest of another method in a batch is hashed as its own class does it, not as one of
// the batch's method.
TEST(UpdateBatchMixTest, ADigestOfAnotherMethodKeepsItsOwnMethod) {
    const auto data = reference::RandomBytes(1000, 47);
    std::vector<std::unique_ptr<sumworks::Digest>> digests;
    std::vector<sumworks::BatchPart> parts;
    for (int method : {5, 5, 4, 5, 3, 5, 6, 5}) {
        digests.push_back(sumworks::CreateDigest(method));
        digests.back()->Init();
        parts.push_back({digests.back().get(), data.data(), 1000});
    }
    sumworks::UpdateBatch(5, parts);
    for (size_t i = 0; i < digests.size(); ++i) {
        const int method = i == 2 ? 4 : i == 4 ? 3 : i == 6 ? 6 : 5;
        EXPECT_EQ(digests[i]->GetText(), reference::Text(method, data.data(), 1000)) << i;
    }
}

// The width asked for is the lane count of the multi-stream kernel in use, and 1 where that
// kernel is the portable one (its lanes run one after another) or the method has none.
TEST(BatchWidthTest, FollowsTheMultiStreamKernelInUse) {
    const auto& table = k::Active();
    auto width = [](const auto* variant) { return variant->portable ? 1u : variant->lanes; };
    EXPECT_EQ(sumworks::BatchWidth(3), width(table.md5Multi));
    EXPECT_EQ(sumworks::BatchWidth(4), width(table.sha1Multi));
    EXPECT_EQ(sumworks::BatchWidth(5), width(table.sha256Multi));
    for (int method : {1, 2, 6, 7}) {
        EXPECT_EQ(sumworks::BatchWidth(method), 1u) << method;
    }
    if (k::PortableForced()) {
        EXPECT_EQ(sumworks::BatchWidth(5), 1u);
    }
}

}  // namespace
