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
    bool check = false;
    bool ignoreMissing = false;
    bool quiet = false;
    bool status = false;
    bool strict = false;
    bool warn = false;
    bool signedList = false;  // --signed: each checksum file's signature is checked first
    bool help = false;
    bool version = false;
    std::vector<std::string> files;  // none means standard input
};

struct UsageError {
    std::string message;  // without the program's name
};

std::variant<Options, UsageError> ParseOptions(int argc, char* const* argv);

std::string UsageText();

// The method of sums printed without -a: SHA-256.
const checksums::MethodInfo& DefaultMethod();

}  // namespace cli
