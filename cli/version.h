// The version that --version prints, shared with the program and the packages.
#pragma once

namespace cli {
inline constexpr const char* kVersion = SUMWISE_VERSION;
}  // namespace cli
