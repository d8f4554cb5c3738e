// sumwise-cli without -c: one line of checksum per file, in the order given.
#pragma once

#include "options.h"

namespace cli {

// The exit status: 0, 1 when a file could not be read (or output failed), 130 on Ctrl+C.
int PrintSums(const Options& options);

}  // namespace cli
