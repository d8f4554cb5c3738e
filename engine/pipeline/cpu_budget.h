// How many CPUs this process may keep busy: the online CPUs in its affinity mask, less what a
// cgroup CPU quota takes away. Looked at once; a later taskset or quota change is not followed.
#pragma once

#include <cstdint>
#include <string_view>

namespace sumworks {

// At least 1.
int32_t CpuBudget();

// The CPUs a cgroup v2 `cpu.max` text ("max 100000" or "QUOTA PERIOD") allows, rounded up;
// 0 for no limit or a text that says nothing readable.
int32_t CpusOfQuota(std::string_view cpuMax);

}  // namespace sumworks
