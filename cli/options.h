// The command line of sumwise-cli, in the manner of the coreutils *sum tools.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "methods.h"

namespace cli {

struct Options {
    const MethodInfo* method = nullptr;  // -a; null: SHA-256, or by each line when checking
    bool tag = false;
    bool check = false;
    bool ignoreMissing = false;
    bool quiet = false;
    bool status = false;
    bool strict = false;
    bool warn = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> files;  // none means standard input
};

struct UsageError {
    std::string message;  // without the program's name
};

std::variant<Options, UsageError> ParseOptions(int argc, char* const* argv);

std::string UsageText();

}  // namespace cli
