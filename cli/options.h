// The command line of sumwise-cli, in the manner of the coreutils *sum tools.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "methods.h"

namespace cli {

struct Options {
    const checksums::MethodInfo* method = nullptr;  // -a; null: DefaultMethod(), or by each line
                                                    // when checking
    bool tag = false;
    bool binary = false;     // -b: "HASH *NAME"; -t (the default) undoes it
    bool zero = false;       // -z: lines end with NUL, names are not escaped
    bool recursive = false;  // -r: folders among the files are walked
    bool check = false;
    bool ignoreMissing = false;
    // At most one of these three: the last given wins, as with the coreutils tools.
    bool quiet = false;
    bool status = false;
    bool warn = false;
    bool strict = false;
    bool signedList = false;  // --signed: each checksum file's signature is checked first
    bool help = false;
    bool version = false;
    std::vector<std::string> files;  // none means standard input
};

struct UsageError {
    std::string message;  // without the program's name
    // Options that are known but do not go together: status 1, as the coreutils tools give it
    // (an unknown option or method gives 2).
    bool conflict = false;
};

std::variant<Options, UsageError> ParseOptions(int argc, char* const* argv);

std::string UsageText();

// The method of sums printed without -a: SHA-256.
const checksums::MethodInfo& DefaultMethod();

}  // namespace cli
