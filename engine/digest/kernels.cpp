#include "kernels.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace sumworks::kernels {
namespace {

bool Always(const CpuFeatures&) {
    return true;
}

// The instruction-set variants are built only for x86-64; elsewhere the portable ones run.
#if defined(__x86_64__)

// SHA-1 on the SHA extensions, with SSSE3 and SSE4.1 for loading and storing the words.
bool HasSha1Extensions(const CpuFeatures& cpu) {
    return cpu.sha && cpu.ssse3 && cpu.sse41;
}

// CRC folding on 16-byte registers: carry-less multiply, SSE4.1 for lane extraction.
bool HasPclmul(const CpuFeatures& cpu) {
    return cpu.sse41 && cpu.pclmul;
}

// CRC folding on 32-byte registers: the VEX.256 form of VPCLMULQDQ needs AVX2, not AVX-512.
bool HasAvx2Vpclmul(const CpuFeatures& cpu) {
    return HasPclmul(cpu) && cpu.avx2 && cpu.vpclmulqdq;
}

// CRC folding on 64-byte registers; the 16-byte code finishes the tail.
bool HasAvx512Vpclmul(const CpuFeatures& cpu) {
    return HasPclmul(cpu) && cpu.avx512f && cpu.avx512bw && cpu.avx512vl && cpu.vpclmulqdq;
}

// SHA-256 on the SHA extensions, with SSSE3 and SSE4.1 for regrouping the state and words.
bool HasSha256Extensions(const CpuFeatures& cpu) {
    return cpu.sha && cpu.ssse3 && cpu.sse41;
}

// Scalar rounds that rotate with RORX.
bool HasBmi2(const CpuFeatures& cpu) {
    return cpu.bmi1 && cpu.bmi2;
}

// Vector message schedule (AVX2) beside scalar rounds that rotate with RORX (BMI2).
bool HasAvx2Bmi2(const CpuFeatures& cpu) {
    return cpu.avx2 && cpu.bmi1 && cpu.bmi2;
}

// The same with AVX-512VL's vector rotates on the 256-bit registers.
bool HasAvx512VlBmi2(const CpuFeatures& cpu) {
    return HasAvx2Bmi2(cpu) && cpu.avx512f && cpu.avx512vl;
}

// 256-bit integer vectors.
bool HasAvx2(const CpuFeatures& cpu) {
    return cpu.avx2;
}

// 256-bit integer vectors with AVX-512VL's rotates on them.
bool HasAvx512Vl(const CpuFeatures& cpu) {
    return cpu.avx2 && cpu.avx512f && cpu.avx512vl;
}

// 128-bit integer vectors with SSSE3's byte shuffles and SSE4.1.
bool HasSse41(const CpuFeatures& cpu) {
    return cpu.ssse3 && cpu.sse41;
}

// 512-bit integer vectors with rotates (AVX-512F).
bool HasAvx512F(const CpuFeatures& cpu) {
    return cpu.avx2 && cpu.avx512f;
}

// 512-bit integer vectors with byte shuffles (AVX-512F and BW), with AVX2 beside them.
bool HasAvx512Bw(const CpuFeatures& cpu) {
    return cpu.avx2 && cpu.avx512f && cpu.avx512bw;
}
#endif

// Lists run from the reference form to the fastest; a family adds its variants to its list.
constexpr Variant<Crc16Fn> kCrc16[] = {
    {"bytewise", Crc16Bytewise, true, Always},
    {"slicing16", Crc16Slicing, true, Always},
#if defined(__x86_64__)
    {"pclmul", Crc16Pclmul, false, HasPclmul},
    {"vpclmul256", Crc16Vpclmul256, false, HasAvx2Vpclmul},
    {"vpclmul", Crc16Vpclmul, false, HasAvx512Vpclmul},
#endif
};
constexpr Variant<Crc32Fn> kCrc32[] = {
    {"bytewise", Crc32Bytewise, true, Always},
    {"slicing16", Crc32Slicing, true, Always},
#if defined(__x86_64__)
    {"pclmul", Crc32Pclmul, false, HasPclmul},
    {"vpclmul256", Crc32Vpclmul256, false, HasAvx2Vpclmul},
    {"vpclmul", Crc32Vpclmul, false, HasAvx512Vpclmul},
#endif
};
constexpr Variant<Md5Fn> kMd5[] = {
    {"portable", Md5Portable, true, Always},
    {"unrolled", Md5Unrolled, true, Always},
};
constexpr Variant<Sha1Fn> kSha1[] = {
    {"portable", Sha1Portable, true, Always},       {"unrolled", Sha1Unrolled, true, Always},
#if defined(__x86_64__)
    {"avx2", Sha1Avx2, false, HasAvx2Bmi2},         {"avx512", Sha1Avx512, false, HasAvx512VlBmi2},
    {"shani", Sha1ShaNi, false, HasSha1Extensions},
#endif
};
constexpr Variant<Sha256Fn> kSha256[] = {
    {"portable", Sha256Portable, true, Always},
    {"scalar", Sha256Scalar, true, Always},
#if defined(__x86_64__)
    {"bmi2", Sha256Bmi2, false, HasBmi2},
    {"avx2", Sha256Avx2, false, HasAvx2Bmi2},
    {"avx512", Sha256Avx512, false, HasAvx512VlBmi2},
    {"shani", Sha256ShaNi, false, HasSha256Extensions},
#endif
};
constexpr Variant<Sha512Fn> kSha512[] = {
    {"portable", Sha512Portable, true, Always},
    {"scalar", Sha512Scalar, true, Always},
#if defined(__x86_64__)
    {"avx2", Sha512Avx2, false, HasAvx2Bmi2},
    {"avx512", Sha512Avx512, false, HasAvx512VlBmi2},
#endif
};
constexpr Variant<Blake2bFn> kBlake2b[] = {
    {"portable", Blake2bPortable, true, Always},
#if defined(__x86_64__)
    {"avx2", Blake2bAvx2, false, HasAvx2},
    {"avx512", Blake2bAvx512, false, HasAvx512Vl},
#endif
};
constexpr Variant<KeccakFn> kKeccak[] = {
    {"portable", KeccakPortable, true, Always},
    {"unrolled", KeccakUnrolled, true, Always},
#if defined(__x86_64__)
    {"bmi", KeccakBmi, false, HasBmi2},
#endif
};
constexpr Variant<Blake3Fns> kBlake3[] = {
    {"portable", {Blake3ChunksPortable, Blake3ParentsPortable, 1}, true, Always},
#if defined(__x86_64__)
    {"sse41x4", {Blake3ChunksSse41, Blake3ParentsSse41, 4}, false, HasSse41},
    {"avx2x8", {Blake3ChunksAvx2, Blake3ParentsAvx2, 8}, false, HasAvx2},
    {"avx512x16", {Blake3ChunksAvx512, Blake3ParentsAvx512, 16}, false, HasAvx512F},
#endif
};

// The vector-lane kernels beat the single-stream ones from about half their lanes busy; the
// interleaved SHA-extension kernels run only the streams that have blocks, so two pay. Where
// both run, the four SHA-extension streams come last: about as fast per core as sixteen
// AVX-512 lanes (1.1 against 1.0 cycles per byte for SHA-256), with four messages to fill.
constexpr MultiVariant<Md5MultiFn> kMd5Multi[] = {
    {"portable", Md5MultiPortable, kPortableMultiLanes, 2, true, Always},
#if defined(__x86_64__)
    {"avx2x8", Md5MultiAvx2, 8, 5, false, HasAvx2},
    {"avx512x16", Md5MultiAvx512, 16, 4, false, HasAvx512Bw},
#endif
};
constexpr MultiVariant<Sha1MultiFn> kSha1Multi[] = {
    {"portable", Sha1MultiPortable, kPortableMultiLanes, 2, true, Always},
#if defined(__x86_64__)
    {"avx2x8", Sha1MultiAvx2, 8, 5, false, HasAvx2},
    {"avx512x16", Sha1MultiAvx512, 16, 4, false, HasAvx512Bw},
    {"shanix2", Sha1ShaNiX2, 2, 2, false, HasSha1Extensions},
    {"shanix4", Sha1ShaNiX4, 4, 2, false, HasSha1Extensions},
#endif
};
constexpr MultiVariant<Sha256MultiFn> kSha256Multi[] = {
    {"portable", Sha256MultiPortable, kPortableMultiLanes, 2, true, Always},
#if defined(__x86_64__)
    {"avx2x8", Sha256MultiAvx2, 8, 5, false, HasAvx2},
    {"avx512x16", Sha256MultiAvx512, 16, 4, false, HasAvx512Bw},
    {"shanix2", Sha256ShaNiX2, 2, 2, false, HasSha256Extensions},
    {"shanix4", Sha256ShaNiX4, 4, 2, false, HasSha256Extensions},
#endif
};

template <class Fn>
const MultiVariant<Fn>* ChooseMulti(std::span<const MultiVariant<Fn>> variants,
                                    const CpuFeatures& cpu, bool portableOnly) {
    const MultiVariant<Fn>* chosen = &variants.front();
    for (const auto& v : variants) {
        if (v.usable(cpu) && (v.portable || !portableOnly)) {
            chosen = &v;
        }
    }
    return chosen;
}

template <class Fn>
Fn Choose(std::span<const Variant<Fn>> variants, const CpuFeatures& cpu, bool portableOnly) {
    Fn chosen = variants.front().fn;
    for (const auto& v : variants) {
        if (v.usable(cpu) && (v.portable || !portableOnly)) {
            chosen = v.fn;
        }
    }
    return chosen;
}

KernelTable table;
std::once_flag tableFilled;

void Fill() {
    const CpuFeatures& cpu = DetectCpuFeatures();
    const bool portableOnly = PortableForced();
    table.crc16 = Choose(Crc16Variants(), cpu, portableOnly);
    table.crc32 = Choose(Crc32Variants(), cpu, portableOnly);
    table.md5 = Choose(Md5Variants(), cpu, portableOnly);
    table.sha1 = Choose(Sha1Variants(), cpu, portableOnly);
    table.sha256 = Choose(Sha256Variants(), cpu, portableOnly);
    table.sha512 = Choose(Sha512Variants(), cpu, portableOnly);
    table.blake2b = Choose(Blake2bVariants(), cpu, portableOnly);
    table.keccak = Choose(KeccakVariants(), cpu, portableOnly);
    table.blake3 = Choose(Blake3Variants(), cpu, portableOnly);
    table.md5Multi = ChooseMulti(Md5MultiVariants(), cpu, portableOnly);
    table.sha1Multi = ChooseMulti(Sha1MultiVariants(), cpu, portableOnly);
    table.sha256Multi = ChooseMulti(Sha256MultiVariants(), cpu, portableOnly);
}

}  // namespace

std::span<const Variant<Crc16Fn>> Crc16Variants() {
    return kCrc16;
}
std::span<const Variant<Crc32Fn>> Crc32Variants() {
    return kCrc32;
}
std::span<const Variant<Md5Fn>> Md5Variants() {
    return kMd5;
}
std::span<const Variant<Sha1Fn>> Sha1Variants() {
    return kSha1;
}
std::span<const Variant<Sha256Fn>> Sha256Variants() {
    return kSha256;
}
std::span<const Variant<Sha512Fn>> Sha512Variants() {
    return kSha512;
}
std::span<const Variant<Blake2bFn>> Blake2bVariants() {
    return kBlake2b;
}
std::span<const Variant<KeccakFn>> KeccakVariants() {
    return kKeccak;
}
std::span<const Variant<Blake3Fns>> Blake3Variants() {
    return kBlake3;
}

std::span<const MultiVariant<Md5MultiFn>> Md5MultiVariants() {
    return kMd5Multi;
}
std::span<const MultiVariant<Sha1MultiFn>> Sha1MultiVariants() {
    return kSha1Multi;
}
std::span<const MultiVariant<Sha256MultiFn>> Sha256MultiVariants() {
    return kSha256Multi;
}

bool PortableForced() {
    const char* value = std::getenv("SUMWORKS_PORTABLE");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

const KernelTable& Active() {
    std::call_once(tableFilled, Fill);
    return table;
}

}  // namespace sumworks::kernels
