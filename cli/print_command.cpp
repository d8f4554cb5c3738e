#include "print_command.h"

#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "hash_runner.h"
#include "messages.h"
#include "name_escape.h"
#include "progress_line.h"
#include "standard_input.h"

namespace cli {

namespace {

// One line of output for a hashed file, escaped when the name needs it.
std::string SumLine(const Options& options, const checksums::MethodInfo& method,
                    const std::string& hash, const std::string& name) {
    const bool escape = checksums::NeedsEscape(name);
    const std::string shown = escape ? checksums::EscapeName(name) : name;
    std::string line = escape ? "\\" : "";
    if (options.tag) {
        line += std::string(method.tag) + " (" + shown + ") = " + hash;
    } else {
        line += hash + "  " + shown;
    }
    return line;
}

}  // namespace

int PrintSums(const Options& options) {
    const checksums::MethodInfo& method =
        options.method != nullptr ? *options.method : DefaultMethod();
    std::vector<std::string> names = options.files;
    if (names.empty()) {
        names.emplace_back("-");
    }
    StandardInput standardInput;
    std::vector<HashRequest> requests;
    requests.reserve(names.size());
    std::vector<std::string> stdinErrors(names.size());
    for (std::size_t index = 0; index < names.size(); ++index) {
        std::string path = names[index];
        if (path == "-") {
            path = standardInput.Path(stdinErrors[index]);
        }
        requests.push_back(HashRequest{std::move(path), method.engineNumber});
    }

    int status = kAllGood;
    const std::unique_ptr<ProgressLine> progress = TerminalProgress(!options.status);
    HashRunner runner(RunnerSettingsFor(progress.get()));
    const bool finished = runner.Run(requests, [&](std::size_t index, const HashOutcome& outcome) {
        if (outcome.kind == HashOutcome::Kind::Hashed) {
            if (!WriteLine(SumLine(options, method, outcome.text, names[index]))) {
                runner.Stop();
            }
            return;
        }
        const std::string& reason = stdinErrors[index].empty() ? outcome.text : stdinErrors[index];
        Complain(QuoteName(names[index]) + ": " + reason);
        status = kSomeFailed;
    });
    if (StandardOutputFailed()) {
        return kSomeFailed;
    }
    return finished ? status : kInterrupted;
}

}  // namespace cli
