// Each kernel variant, called directly, against the reference variant of its method.
// Variants this CPU cannot run are skipped.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "digest/blake2b_constants.h"
#include "digest/kernels.h"
#include "reference.h"

namespace {

namespace k = sumworks::kernels;

// The index is a position in the method's variant list. Position 0 is the one the others are
// compared with, so its own case compares it with itself.
struct VariantCase {
    std::string method;
    size_t index;
};

// Lists every variant, including those this CPU cannot run; the checks skip these, so they still
// appear in the test report.
std::vector<VariantCase> AllVariants() {
    std::vector<VariantCase> cases;
    // The names given to this lambda are matched again in AgreesWithTheReferenceVariant and in
    // VariantName. Both treat an unmatched name as BLAKE2b, so a new method needs a branch in each
    // of them.
    auto add = [&](const char* method, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            cases.push_back({method, i});
        }
    };
    add("crc16", k::Crc16Variants().size());
    add("crc32", k::Crc32Variants().size());
    add("md5", k::Md5Variants().size());
    add("sha1", k::Sha1Variants().size());
    add("sha256", k::Sha256Variants().size());
    add("sha512", k::Sha512Variants().size());
    add("blake2b", k::Blake2bVariants().size());
    add("keccak", k::KeccakVariants().size());
    return cases;
}

// Lengths that cross every folding and block boundary the variants use, plus long ones.
std::vector<size_t> Lengths() {
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 1100; ++n) {
        lengths.push_back(n);
    }
    // The longest length is 65549. Callers read from buffers of 70000 bytes at offsets up to 7, so
    // a length above 69993 would run past their end.
    for (size_t n : {2047, 2048, 4095, 4096, 4097, 16383, 16384, 16385, 65536 + 13}) {
        lengths.push_back(n);
    }
    return lengths;
}

// Compares the bare register update: a random register goes in and the updated one comes out. Any
// starting value must give the same result as variant 0, not just the one a fresh message begins
// with.
template <class Fn>
void CheckCrc(std::span<const k::Variant<Fn>> variants, size_t index) {
    const auto& variant = variants[index];
    if (!variant.usable(sumworks::DetectCpuFeatures())) {
        // GTEST_SKIP returns from this helper only, so the calling test must do nothing after the
        // call.
        GTEST_SKIP() << variant.name << " needs instructions this CPU lacks";
    }
    const auto data = reference::RandomBytes(70000, 3);
    std::mt19937 registers(5);
    for (size_t length : Lengths()) {
        for (size_t offset : {size_t{0}, size_t{1}, size_t{7}}) {
            // The decltype names the kernel's return type without calling the null pointer, since
            // its operand is not evaluated. The cast then cuts the random number to the register's
            // width.
            const auto reg = static_cast<decltype(Fn{}(0, nullptr, 0))>(registers());
            const auto expected = variants[0].fn(reg, data.data() + offset, length);
            ASSERT_EQ(variant.fn(reg, data.data() + offset, length), expected)
                << variant.name << " length " << length << " offset " << offset;
        }
    }
}

// Word and Words describe the state, and BlockSize is the number of bytes per block. They cannot
// be deduced from the variant list, so callers spell them out.
template <class Fn, class Word, size_t Words, size_t BlockSize>
void CheckBlocks(std::span<const k::Variant<Fn>> variants, size_t index) {
    const auto& variant = variants[index];
    if (!variant.usable(sumworks::DetectCpuFeatures())) {
        GTEST_SKIP() << variant.name << " needs instructions this CPU lacks";
    }
    // The furthest read is 257 blocks plus 4 bytes, which 300 blocks plus 8 covers.
    const auto data = reference::RandomBytes(BlockSize * 300 + 8, 9);
    std::mt19937_64 words(13);
    // The odd counts leave a block over in a kernel that takes several at a time, and 1 gives such
    // a kernel no full group at all.
    for (size_t count : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, size_t{257}}) {
        for (size_t offset : {size_t{0}, size_t{1}, size_t{4}}) {
            Word expected[Words];
            Word actual[Words];
            for (size_t i = 0; i < Words; ++i) {
                // Both kernels start from the same random state, so the result depends on every
                // state word and not on the method's usual initial values.
                expected[i] = actual[i] = static_cast<Word>(words());
            }
            // The kernels overwrite the state they are given, which is why each has its own copy.
            variants[0].fn(expected, data.data() + offset, count);
            variant.fn(actual, data.data() + offset, count);
            ASSERT_EQ(0, std::memcmp(expected, actual, sizeof expected))
                << variant.name << " blocks " << count << " offset " << offset;
        }
    }
}

// A whole BLAKE2b-512 message through one kernel, as the digest class drives it: whole blocks
// but the last, then the last (zero-filled, maybe empty) with its real length and the flag.
std::string Blake2bMessage(k::Blake2bFn fn, const uint8_t* data, size_t length) {
    uint64_t state[8];
    std::copy(std::begin(k::kBlake2bIv), std::end(k::kBlake2bIv), state);
    state[0] ^= 0x01010040;  // 64-byte result, no key, fanout 1, depth 1
    uint64_t counter[2] = {0, 0};
    // The last block is held back even when it is full: 128 bytes give 0 whole blocks and a rest
    // of 128, while 129 give 1 and a rest of 1. Length 0 is handled apart because length - 1 would
    // wrap round to a huge count.
    const size_t whole = length == 0 ? 0 : (length - 1) / 128;
    // For messages of up to 128 bytes this call has a count of 0 and must leave both the state and
    // the counter as they were.
    fn(state, counter, data, whole, 128, false);
    uint8_t last[128] = {};
    const size_t rest = length - 128 * whole;
    std::memcpy(last, data + 128 * whole, rest);
    // The counter must grow by the real number of bytes and not by the padded block. For 300 bytes
    // it gets 2 * 128 from the call above and 44 from this one.
    fn(state, counter, last, 1, static_cast<uint32_t>(rest), true);
    // The text returned here can never equal a hash, so a wrong counter fails the caller's
    // comparison and its value shows in the message.
    if (counter[0] != length || counter[1] != 0) {
        return "counter " + std::to_string(counter[0]);
    }
    uint8_t bytes[64];
    std::memcpy(bytes, state, sizeof bytes);  // little-endian words on the CPUs this runs on
    std::string text;
    for (uint8_t b : bytes) {
        text += "0123456789abcdef"[b >> 4];
        text += "0123456789abcdef"[b & 15];
    }
    return text;
}

// Every length of Lengths() hashes to OpenSSL's result, from aligned and unaligned starts; the
// boundaries that matter are the empty message (one zero block) and whole blocks, whose last
// block must still be compressed as the final one. Then runs of blocks across the 64-bit
// boundary of the byte counter, whose carry all variants must take alike.
void CheckBlake2b(size_t index) {
    const auto variants = k::Blake2bVariants();
    const auto& variant = variants[index];
    if (!variant.usable(sumworks::DetectCpuFeatures())) {
        GTEST_SKIP() << variant.name << " needs instructions this CPU lacks";
    }
    const auto data = reference::RandomBytes(70000, 21);
    for (size_t length : Lengths()) {
        for (size_t offset : {size_t{0}, size_t{3}}) {
            ASSERT_EQ(Blake2bMessage(variant.fn, data.data() + offset, length),
                      reference::Text(7, data.data() + offset, length))
                << variant.name << " length " << length << " offset " << offset;
        }
    }

    // The counter is a 128-bit byte count in two words. The length is what each block adds to it:
    // 128 for whole blocks, or the real size of a last one.
    struct CounterCase {
        uint64_t low, high;  // before
        size_t count;
        uint32_t length;
        bool last;
        uint64_t lowAfter, highAfter;
    };
    // In the first row the low word starts 201 below 2^64. Three blocks add 384, so it ends at 183
    // and the high word goes from 5 to 6; the carry falls in the second block. The second row
    // lands exactly on 0, the third wraps both words, and the last carries while adding a partial
    // length: 100 - 10 = 90.
    const CounterCase cases[] = {
        {~uint64_t{0} - 200, 5, 3, 128, false, 183, 6},
        {~uint64_t{0} - 127, 0, 1, 128, false, 0, 1},
        {~uint64_t{0}, ~uint64_t{0}, 1, 1, true, 0, 0},
        {~uint64_t{0} - 9, 2, 1, 100, true, 90, 3},
    };
    std::mt19937_64 words(23);
    for (const CounterCase& c : cases) {
        uint64_t expected[8];
        uint64_t actual[8];
        for (size_t i = 0; i < 8; ++i) {
            expected[i] = actual[i] = words();
        }
        uint64_t expectedCounter[2] = {c.low, c.high};
        uint64_t counter[2] = {c.low, c.high};
        // Variant 0 gets its own counter because the kernels write the new count back through the
        // pointer.
        variants[0].fn(expected, expectedCounter, data.data(), c.count, c.length, c.last);
        variant.fn(actual, counter, data.data(), c.count, c.length, c.last);
        // The counters are compared with the table and not with those of variant 0, so a carry
        // that both got wrong would still show.
        EXPECT_EQ(counter[0], c.lowAfter) << variant.name << " low word from " << c.low;
        EXPECT_EQ(counter[1], c.highAfter) << variant.name << " high word from " << c.high;
        EXPECT_EQ(0, std::memcmp(expected, actual, sizeof expected))
            << variant.name << " counter from " << c.low << ", " << c.high;
    }
}

// Runs of blocks at every SHA-3 rate, SHAKE128's 168 and a rate of no unrolled form, from random
// lanes, aligned and not, against the reference form of the permutation.
void CheckKeccak(size_t index) {
    const auto variants = k::KeccakVariants();
    const auto& variant = variants[index];
    if (!variant.usable(sumworks::DetectCpuFeatures())) {
        GTEST_SKIP() << variant.name << " needs instructions this CPU lacks";
    }
    // The largest run is 64 blocks of 168 bytes from offset 5, or 10757 bytes, and the buffer
    // holds 11768.
    const auto data = reference::RandomBytes(168 * 70 + 8, 29);
    std::mt19937_64 words(31);
    // A SHA-3 rate is 200 bytes less twice the digest size, so 28 bytes give 144 and 64 give 72.
    // Each rate here is a multiple of 8, a whole number of lanes.
    for (size_t rate :
         {size_t{144}, size_t{136}, size_t{104}, size_t{72}, size_t{168}, size_t{40}}) {
        for (size_t count : {size_t{1}, size_t{2}, size_t{3}, size_t{64}}) {
            for (size_t offset : {size_t{0}, size_t{5}}) {
                uint64_t expected[25];
                uint64_t actual[25];
                for (size_t i = 0; i < 25; ++i) {
                    // All 25 lanes are random, including those beyond the rate that no message
                    // byte is added to, so a kernel that loses or disturbs one of them gives a
                    // different state.
                    expected[i] = actual[i] = words();
                }
                variants[0].fn(expected, data.data() + offset, count, rate);
                variant.fn(actual, data.data() + offset, count, rate);
                ASSERT_EQ(0, std::memcmp(expected, actual, sizeof expected))
                    << variant.name << " rate " << rate << " blocks " << count << " offset "
                    << offset;
            }
        }
    }
}

class KernelVariantTest : public testing::TestWithParam<VariantCase> {};

// Chooses the check by the method's name. The final branch has no test of its own and takes
// whatever is left, which is only "blake2b" in the list from AllVariants.
TEST_P(KernelVariantTest, AgreesWithTheReferenceVariant) {
    const auto& [method, index] = GetParam();
    if (method == "crc16") {
        CheckCrc(k::Crc16Variants(), index);
    } else if (method == "crc32") {
        CheckCrc(k::Crc32Variants(), index);
    } else if (method == "md5") {
        // MD5 keeps four 32-bit words and reads 64-byte blocks. SHA-1 has five such words and
        // SHA-256 eight, while SHA-512 has eight 64-bit words and 128-byte blocks.
        CheckBlocks<k::Md5Fn, uint32_t, 4, 64>(k::Md5Variants(), index);
    } else if (method == "sha1") {
        CheckBlocks<k::Sha1Fn, uint32_t, 5, 64>(k::Sha1Variants(), index);
    } else if (method == "sha256") {
        CheckBlocks<k::Sha256Fn, uint32_t, 8, 64>(k::Sha256Variants(), index);
    } else if (method == "sha512") {
        CheckBlocks<k::Sha512Fn, uint64_t, 8, 128>(k::Sha512Variants(), index);
    } else if (method == "keccak") {
        CheckKeccak(index);
    } else {
        CheckBlake2b(index);
    }
}

std::string VariantName(const testing::TestParamInfo<VariantCase>& info) {
    std::string name = info.param.method + "_";
    // The variant lists have different types, so a generic lambda reads the name and the chain
    // below picks the list.
    auto append = [&](auto variants) { name += variants[info.param.index].name; };
    const std::string& m = info.param.method;
    if (m == "crc16")
        append(k::Crc16Variants());
    else if (m == "crc32")
        append(k::Crc32Variants());
    else if (m == "md5")
        append(k::Md5Variants());
    else if (m == "sha1")
        append(k::Sha1Variants());
    else if (m == "sha256")
        append(k::Sha256Variants());
    else if (m == "sha512")
        append(k::Sha512Variants());
    else if (m == "keccak")
        append(k::KeccakVariants());
    else
        append(k::Blake2bVariants());
    // GoogleTest accepts only letters, digits and underscores, so a name such as x-y becomes x_y.
    // Variants of one method must therefore differ in more than punctuation, or their test names
    // would clash.
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Kernels, KernelVariantTest, testing::ValuesIn(AllVariants()), VariantName);

// Calls `check(variant)` with the variant each method runs, and fails where the active kernel
// is not in its method's list.
template <class Check>
void ForEachActiveVariant(Check&& check) {
    const auto& table = k::Active();
    // Finds the variant by comparing function pointers and checks the first match. The return
    // leaves only this lambda, so the remaining methods are still looked up.
    auto find = [&](auto variants, auto chosen) {
        for (const auto& v : variants) {
            if (v.fn == chosen) {
                check(v);
                return;
            }
        }
        // ADD_FAILURE records the failure without stopping, so one missing kernel does not hide
        // another.
        ADD_FAILURE() << "the active kernel is not in its variant list";
    };
    find(k::Crc16Variants(), table.crc16);
    find(k::Crc32Variants(), table.crc32);
    find(k::Md5Variants(), table.md5);
    find(k::Sha1Variants(), table.sha1);
    find(k::Sha256Variants(), table.sha256);
    find(k::Sha512Variants(), table.sha512);
    find(k::Blake2bVariants(), table.blake2b);
    find(k::KeccakVariants(), table.keccak);
    // The multi-stream entries of the table are pointers to a variant and not bare functions,
    // hence the extra step to fn.
    find(k::Md5MultiVariants(), table.md5Multi->fn);
    find(k::Sha1MultiVariants(), table.sha1Multi->fn);
    find(k::Sha256MultiVariants(), table.sha256Multi->fn);
}

// The condition says that if portable kernels are forced, the variant must be portable. When they
// are not forced it holds for every variant, and the test then checks only that each active kernel
// is in its list.
TEST(KernelTableTest, PortableSettingSelectsOnlyPortableKernels) {
    ForEachActiveVariant(
        [](const auto& v) { EXPECT_TRUE(v.portable || !k::PortableForced()) << v.name; });
}

// Under SUMWORKS_DISABLE no method may run a variant that needs a masked feature, even where
// the CPU has it.
TEST(KernelTableTest, MaskedFeaturesAreNotChosen) {
    const char* disabled = std::getenv("SUMWORKS_DISABLE");
    if (disabled == nullptr) {
        GTEST_SKIP() << "SUMWORKS_DISABLE is not set";
    }
    // Starts from a CPU that has everything and takes away the disabled names. What is left is the
    // most the setting permits, so a variant that is not usable with it needs a masked feature,
    // whatever this CPU offers.
    sumworks::CpuFeatures everything;
    // Each feature that some variant needs has to be in this list, or usable() could refuse a
    // variant that the setting never masked.
    for (bool* flag : {&everything.ssse3, &everything.sse41, &everything.pclmul, &everything.avx,
                       &everything.avx2, &everything.bmi1, &everything.bmi2, &everything.sha,
                       &everything.avx512f, &everything.avx512bw, &everything.avx512vl,
                       &everything.vpclmulqdq}) {
        *flag = true;
    }
    // RemoveFeatures returns false for a name it does not know, so a misspelt setting fails here
    // before any kernel is looked at.
    ASSERT_TRUE(sumworks::RemoveFeatures(everything, disabled));
    ForEachActiveVariant([&](const auto& v) {
        EXPECT_TRUE(v.usable(everything)) << v.name << " runs despite " << disabled;
    });
}

// The field known is the expected return value of RemoveFeatures. The single avx512 field stands
// for the three AVX-512 flags, which must be cleared or kept together.
struct RemoveCase {
    const char* names;
    bool known;
    bool sha, avx, avx2, bmi1, bmi2, avx512, vpclmul;  // what is left
};

class RemoveFeaturesTest : public testing::TestWithParam<RemoveCase> {};

TEST_P(RemoveFeaturesTest, ClearsTheNamedFeaturesAndWhatNeedsThem) {
    const RemoveCase& c = GetParam();
    sumworks::CpuFeatures f;
    // Sets every flag that the test looks at, so one found clear afterwards was cleared by
    // RemoveFeatures.
    f.sha = f.avx = f.avx2 = f.bmi1 = f.bmi2 = true;
    f.avx512f = f.avx512bw = f.avx512vl = f.vpclmulqdq = true;
    EXPECT_EQ(sumworks::RemoveFeatures(f, c.names), c.known);
    EXPECT_EQ(f.sha, c.sha);
    EXPECT_EQ(f.avx, c.avx);
    EXPECT_EQ(f.avx2, c.avx2);
    EXPECT_EQ(f.bmi1, c.bmi1);
    EXPECT_EQ(f.bmi2, c.bmi2);
    for (bool flag : {f.avx512f, f.avx512bw, f.avx512vl}) {
        EXPECT_EQ(flag, c.avx512);
    }
    EXPECT_EQ(f.vpclmulqdq, c.vpclmul);
}

// Removing avx also takes avx2, the AVX-512 flags and vpclmul, but leaves both bmi flags. Removing
// avx2 leaves avx512 set. The name bmi stands for both bmi1 and bmi2. Blanks and an empty entry
// after a comma are ignored. An unknown name such as sse5 makes the call return false, yet the
// known sha beside it is still cleared.
INSTANTIATE_TEST_SUITE_P(
    Names, RemoveFeaturesTest,
    testing::Values(
        // names, all known; then what is left: sha, avx, avx2, bmi1, bmi2, avx512, vpclmul
        RemoveCase{"", true, true, true, true, true, true, true, true},
        RemoveCase{"sha", true, false, true, true, true, true, true, true},
        RemoveCase{" sha , avx512,", true, false, true, true, true, true, false, true},
        RemoveCase{"bmi", true, true, true, true, false, false, true, true},
        RemoveCase{"avx2,vpclmul", true, true, true, false, true, true, true, false},
        RemoveCase{"avx", true, true, false, false, true, true, false, false},
        RemoveCase{"sha,sse5", false, false, true, true, true, true, true, true}));

// Memory with an inaccessible page on either side: a kernel that reads a byte before or after
// its message faults here instead of passing unnoticed, as it would inside a larger buffer.
class GuardedBuffer {
public:
    // Maps the usable pages plus one more on each side, then bars access to the outer two. If any
    // step fails, mapping_ stays or becomes null and Valid() returns false, so callers must check
    // that before using the buffer.
    explicit GuardedBuffer(size_t pages)
        : page_(static_cast<size_t>(sysconf(_SC_PAGESIZE))), size_(pages * page_) {
        void* mapping = mmap(nullptr, size_ + 2 * page_, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED) {
            return;
        }
        // Must be set before the mprotect calls, because end() is worked out from mapping_.
        mapping_ = static_cast<uint8_t*>(mapping);
        if (mprotect(mapping_, page_, PROT_NONE) != 0 || mprotect(end(), page_, PROT_NONE) != 0) {
            munmap(mapping_, size_ + 2 * page_);
            mapping_ = nullptr;
        }
    }
    // Unmaps the whole range, guard pages included. The null check covers a failed constructor,
    // which has already released whatever it mapped.
    ~GuardedBuffer() {
        if (mapping_ != nullptr) {
            munmap(mapping_, size_ + 2 * page_);
        }
    }
    // A copy would unmap the same range a second time, so copying is ruled out.
    GuardedBuffer(const GuardedBuffer&) = delete;
    GuardedBuffer& operator=(const GuardedBuffer&) = delete;

    bool Valid() const { return mapping_ != nullptr; }
    // The usable range begins one page into the mapping, and end() is the first byte of the
    // trailing guard page.
    uint8_t* begin() const { return mapping_ + page_; }
    uint8_t* end() const { return begin() + size_; }
    size_t size() const { return size_; }

private:
    // Must stay declared before size_, whose initialiser multiplies by it; members are initialised
    // in order of declaration.
    size_t page_;
    size_t size_;
    uint8_t* mapping_ = nullptr;
};

// Runs all variants inside one test, so an unusable one is passed over with continue; GTEST_SKIP
// would return and leave the others unchecked.
template <class Fn>
void CheckCrcBounds(std::span<const k::Variant<Fn>> variants, const GuardedBuffer& buffer) {
    for (const auto& variant : variants) {
        if (!variant.usable(sumworks::DetectCpuFeatures())) {
            continue;
        }
        for (size_t length : Lengths()) {
            // With 4 KiB pages the five-page buffer holds 20480 bytes, so 16385 is still tested
            // and 65549 is left out.
            if (length > buffer.size()) {
                continue;
            }
            // The message right after the leading guard page, and flush against the trailing one.
            for (const uint8_t* message : {buffer.begin(), buffer.end() - length}) {
                // Adding the length gives each length a different starting register. At length 0
                // the second message pointer is the guard page itself, so a kernel that reads even
                // one byte there faults.
                const auto reg = static_cast<decltype(Fn{}(0, nullptr, 0))>(0x5A5A5A5A + length);
                ASSERT_EQ(variant.fn(reg, message, length), variants[0].fn(reg, message, length))
                    << variant.name << " length " << length;
            }
        }
    }
}

TEST(CrcKernelBoundsTest, VariantsReadNothingOutsideTheMessage) {
    GuardedBuffer buffer(5);
    // The copy below writes through begin(), which is meaningless without a mapping, so the test
    // has to stop here if there is none.
    ASSERT_TRUE(buffer.Valid());
    const auto bytes = reference::RandomBytes(buffer.size(), 17);
    std::memcpy(buffer.begin(), bytes.data(), bytes.size());
    CheckCrcBounds(k::Crc16Variants(), buffer);
    CheckCrcBounds(k::Crc32Variants(), buffer);
}

// Lanes whose last block lies flush against the trailing guard page, and lanes right after the
// leading one, beside lanes with no blocks and null pointers: a multi-stream kernel that reads
// past a lane's blocks, or reads an idle lane, faults instead of passing unnoticed.
template <class Fn, class Single>
void CheckMultiBounds(std::span<const k::MultiVariant<Fn>> variants, Single reference,
                      size_t stateWords, const GuardedBuffer& buffer) {
    for (const auto& variant : variants) {
        if (!variant.usable(sumworks::DetectCpuFeatures())) {
            continue;
        }
        // The vectors of idle lanes stay empty and their pointers null, with a count of 0.
        std::vector<std::vector<uint32_t>> states(variant.lanes);
        std::vector<std::vector<uint32_t>> expected(variant.lanes);
        std::vector<uint32_t*> statePointers(variant.lanes, nullptr);
        std::vector<const uint8_t*> blocks(variant.lanes, nullptr);
        std::vector<size_t> counts(variant.lanes, 0);
        for (size_t l = 0; l < variant.lanes; ++l) {
            // Lanes 2, 5, 8 and so on are idle, which places them between busy ones.
            if (l % 3 == 2) {
                continue;  // idle
            }
            // Counts run from 1 to 4, so lanes finish at different times within one call. Lane 0
            // gets 1 block at the end of the buffer and lane 1 gets 2 at its start. Four blocks
            // are 256 bytes, well within a page; lanes may share bytes because blocks are only
            // read.
            counts[l] = 1 + l % 4;
            blocks[l] = l % 2 == 0 ? buffer.end() - 64 * counts[l] : buffer.begin();
            // Every lane starts from a different value, 0x01234567 for lane 0 and 0x02468ACE for
            // lane 1, so a kernel that swaps lanes is caught.
            states[l].assign(stateWords, 0x01234567u * static_cast<uint32_t>(l + 1));
            expected[l] = states[l];
            // The single-stream kernel works out each lane alone, on a copy taken before the
            // many-lane kernel changes the state.
            reference(expected[l].data(), blocks[l], counts[l]);
            statePointers[l] = states[l].data();
        }
        variant.fn(statePointers.data(), blocks.data(), counts.data());
        for (size_t l = 0; l < variant.lanes; ++l) {
            // For an idle lane both vectors are empty and compare equal; what tests such a lane is
            // that the call above did not fault on its null pointers.
            EXPECT_EQ(states[l], expected[l]) << variant.name << " lane " << l;
        }
    }
}

TEST(MultiKernelBoundsTest, LanesReadNothingOutsideTheirBlocks) {
    GuardedBuffer buffer(1);
    ASSERT_TRUE(buffer.Valid());
    const auto bytes = reference::RandomBytes(buffer.size(), 19);
    std::memcpy(buffer.begin(), bytes.data(), bytes.size());
    // The number is the count of 32-bit state words: 4 for MD5, 5 for SHA-1 and 8 for SHA-256. It
    // must match the kernel, which reads and writes that many words through each lane's pointer.
    CheckMultiBounds(k::Md5MultiVariants(), k::Md5Variants()[0].fn, 4, buffer);
    CheckMultiBounds(k::Sha1MultiVariants(), k::Sha1Variants()[0].fn, 5, buffer);
    CheckMultiBounds(k::Sha256MultiVariants(), k::Sha256Variants()[0].fn, 8, buffer);
}

}  // namespace
