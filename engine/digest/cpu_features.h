// What the processor and the operating system allow, read once with CPUID and XGETBV (x86-64;
// on other processors every flag stays false).
#pragma once

namespace sumworks {

// A flag is set only when the CPU has the instructions and, for the wide registers, the OS
// saves them across context switches (XGETBV), so a set flag means "safe to execute".
struct CpuFeatures {
    bool ssse3 = false;
    bool sse41 = false;
    bool pclmul = false;
    bool avx = false;
    bool avx2 = false;
    bool bmi1 = false;
    bool bmi2 = false;
    bool sha = false;
    bool avx512f = false;
    bool avx512bw = false;
    bool avx512vl = false;
    bool vpclmulqdq = false;
};

const CpuFeatures& DetectCpuFeatures();

}  // namespace sumworks
