// What the libFuzzer targets share: a finding is reported on standard error and ends the run
// with abort(), so that libFuzzer keeps the input that shows it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

[[noreturn]] inline void Fail(std::string_view what) {
    std::fprintf(stderr, "finding: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

inline void Expect(bool holds, std::string_view what) {
    if (!holds) {
        Fail(what);
    }
}

}  // namespace fuzz
