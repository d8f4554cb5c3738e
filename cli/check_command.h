// sumwise-cli -c: reads checksum files and checks the files they list.
#pragma once

#include "options.h"

namespace cli {

// The exit status: 0, 1 when a file failed, could not be read, or a checksum file could not be
// read or had no checksum lines (or output failed), 130 on Ctrl+C.
int CheckSums(const Options& options);

}  // namespace cli
