// What the processor and the operating system allow, read once with CPUID and XGETBV (x86-64;
// on other processors every flag stays false).
#pragma once

#include <string_view>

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

// The features of this CPU, less those named in the environment variable SUMWORKS_DISABLE,
// read once at the first call; the kernel table chooses among the rest. It lets any kernel
// path be measured and tested on a CPU that would otherwise pick a faster one.
const CpuFeatures& DetectCpuFeatures();

// Clears the features named in `names`, a comma-separated list of: ssse3, sse41, pclmul,
// avx, avx2, bmi1, bmi2, bmi (both), sha, avx512 (F, BW and VL), vpclmul. A feature that
// needs a removed one goes too (avx takes avx2, avx512 and vpclmul along). Spaces around
// names are ignored. Returns false if a name is unknown; the known ones are still cleared.
bool RemoveFeatures(CpuFeatures& features, std::string_view names);

// Calls `each(name)` for each name of a comma-separated list, spaces around it trimmed.
template <class Each>
void ForEachFeatureName(std::string_view names, Each&& each) {
    while (!names.empty()) {
        const size_t comma = names.find(',');
        std::string_view name = names.substr(0, comma);
        const size_t first = name.find_first_not_of(' ');
        name = first == std::string_view::npos
                   ? std::string_view{}
                   : name.substr(first, name.find_last_not_of(' ') - first + 1);
        if (!name.empty()) {
            each(name);
        }
        names = comma == std::string_view::npos ? std::string_view{} : names.substr(comma + 1);
    }
}

}  // namespace sumworks
