#include "cpu_features.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace sumworks {
namespace {

#if defined(__x86_64__)

bool Bit(uint32_t word, int bit) {
    return (word >> bit) & 1u;
}

uint64_t ReadXcr0() {
    uint32_t eax = 0;
    uint32_t edx = 0;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (uint64_t{edx} << 32) | eax;
}

CpuFeatures Detect() {
    CpuFeatures f;
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        return f;
    }
    f.ssse3 = Bit(ecx, 9);
    f.sse41 = Bit(ecx, 19);
    f.pclmul = Bit(ecx, 1);
    const bool osxsave = Bit(ecx, 27);
    const bool cpuAvx = Bit(ecx, 28);

    // XCR0 bits: 1 SSE, 2 AVX (upper YMM), 5..7 AVX-512 (opmask, upper ZMM, ZMM16-31).
    const uint64_t xcr0 = osxsave ? ReadXcr0() : 0;
    const bool osYmm = (xcr0 & 0x6) == 0x6;
    const bool osZmm = osYmm && (xcr0 & 0xE0) == 0xE0;
    f.avx = cpuAvx && osYmm;

    uint32_t maxLeaf = __get_cpuid_max(0, nullptr);
    if (maxLeaf >= 7) {
        __cpuid_count(7, 0, eax, ebx, ecx, edx);
        f.bmi1 = Bit(ebx, 3);
        f.bmi2 = Bit(ebx, 8);
        f.sha = Bit(ebx, 29);
        f.avx2 = f.avx && Bit(ebx, 5);
        f.avx512f = osZmm && Bit(ebx, 16);
        f.avx512bw = f.avx512f && Bit(ebx, 30);
        f.avx512vl = f.avx512f && Bit(ebx, 31);
        f.vpclmulqdq = f.avx && Bit(ecx, 10);
    }
    return f;
}
#else
// No variant beyond the portable ones is built for other processors: nothing to detect.
CpuFeatures Detect() {
    return {};
}
#endif

// Clears one named feature; false if the name is unknown.
bool RemoveFeature(CpuFeatures& f, std::string_view name) {
    using F = CpuFeatures;
    struct Named {
        std::string_view name;
        bool F::*flags[3];  // unused entries stay null
    };
    static constexpr Named kNames[] = {
        {"ssse3", {&F::ssse3}},
        {"sse41", {&F::sse41}},
        {"pclmul", {&F::pclmul}},
        {"avx", {&F::avx}},
        {"avx2", {&F::avx2}},
        {"bmi1", {&F::bmi1}},
        {"bmi2", {&F::bmi2}},
        {"bmi", {&F::bmi1, &F::bmi2}},
        {"sha", {&F::sha}},
        {"avx512", {&F::avx512f, &F::avx512bw, &F::avx512vl}},
        {"vpclmul", {&F::vpclmulqdq}},
    };
    for (const Named& n : kNames) {
        if (n.name == name) {
            for (bool F::*flag : n.flags) {
                if (flag != nullptr) {
                    f.*flag = false;
                }
            }
            return true;
        }
    }
    return false;
}

}  // namespace

bool RemoveFeatures(CpuFeatures& features, std::string_view names) {
    bool allKnown = true;
    ForEachFeatureName(names, [&](std::string_view name) {
        allKnown = RemoveFeature(features, name) && allKnown;
    });
    // What the wider registers build on: without AVX, no VEX- or EVEX-encoded code at all.
    if (!features.avx) {
        features.avx2 = features.vpclmulqdq = false;
        features.avx512f = features.avx512bw = features.avx512vl = false;
    }
    return allKnown;
}

const CpuFeatures& DetectCpuFeatures() {
    // Initialised once, thread-safely, before any kernel is chosen.
    static const CpuFeatures features = [] {
        CpuFeatures f = Detect();
        if (const char* disabled = std::getenv("SUMWORKS_DISABLE")) {
            RemoveFeatures(f, disabled);
        }
        return f;
    }();
    return features;
}

}  // namespace sumworks
