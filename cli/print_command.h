// sumwise-cli without -c: one line of checksum per file, in the order given; with -r, the files
// below each folder given in the order of `find FOLDER -type f | LC_ALL=C sort`.
#pragma once

#include "options.h"

namespace cli {

// The exit status: 0, 1 when a file could not be read, an entry below a folder was not hashed (a
// link, a special file, a folder that could not be read) or output failed, 130 on Ctrl+C.
int PrintSums(const Options& options);

}  // namespace cli
