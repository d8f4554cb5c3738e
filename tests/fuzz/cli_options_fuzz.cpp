// libFuzzer target: the command line of sumwise-cli, its words taken from the input split at
// NUL bytes. Parsing must never fault, a refusal must say why, and an accepted line parsed again
// must give the same options.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_support.h"
#include "options.h"

namespace {

std::variant<cli::Options, cli::UsageError> Parse(std::vector<std::string> words) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("sumwise-cli"));
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return cli::ParseOptions(static_cast<int>(argv.size() - 1), argv.data());
}

bool Same(const cli::Options& a, const cli::Options& b) {
    return a.method == b.method && a.tag == b.tag && a.binary == b.binary && a.zero == b.zero &&
           a.recursive == b.recursive && a.check == b.check && a.ignoreMissing == b.ignoreMissing &&
           a.quiet == b.quiet && a.status == b.status && a.warn == b.warn && a.strict == b.strict &&
           a.signedList == b.signedList && a.help == b.help && a.version == b.version &&
           a.files == b.files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i < size && words.size() < 64; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word.push_back(static_cast<char>(data[i]));
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    const auto first = Parse(words);
    if (const auto* refused = std::get_if<cli::UsageError>(&first)) {
        fuzz::Expect(!refused->message.empty(), "a refusal that says nothing");
        return 0;
    }
    const auto second = Parse(words);
    fuzz::Expect(std::holds_alternative<cli::Options>(second) &&
                     Same(std::get<cli::Options>(first), std::get<cli::Options>(second)),
                 "a second parse of the same words gives other options");
    return 0;
}
