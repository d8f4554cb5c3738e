/*
 * Takes the program from its arguments to its exit status. RunCommandLine prepares the descriptors
 * and the locale, parses the options, runs one command and closes standard output last, since a
 * failure there can still change the status.
 */
#include "command_line.h"

#include <clocale>
#include <cstdio>
#include <string>

#include "check_command.h"
#include "hash_runner.h"
#include "interrupt.h"
#include "messages.h"
#include "options.h"
#include "print_command.h"
#include "standard_input.h"
#include "version.h"

namespace cli {

RunnerSettings RunnerSettingsFor(ProgressLine* progress) {
    RunnerSettings settings;
    settings.progress = progress;
    return settings;
}

namespace {

int RunCommand(const Options& options) {
    if (options.help) {
        WriteText(UsageText());
        return kAllGood;
    }
    if (options.version) {
        WriteLine(std::string(kProgram) + " " + kVersion);
        return kAllGood;
    }
    // Help and version have returned by now, so they run without the handler.
    InstallInterruptHandler();
    return options.check ? CheckSums(options) : PrintSums(options);
}

}  // namespace

int RunCommandLine(int argc, char* const* argv) {
    GuardStandardDescriptors();
    // Which bytes of a name are printable characters, for quoting names in messages.
    std::setlocale(LC_CTYPE, "");
    const auto parsed = ParseOptions(argc, argv);
    if (const auto* error = std::get_if<UsageError>(&parsed)) {
        Complain(error->message);
        std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
        return error->conflict ? kSomeFailed : kBadUsage;
    }
    const int status = RunCommand(std::get<Options>(parsed));
    // The close stands first in the test so that it happens whatever the status is; an interrupted
    // run keeps 130 even if closing fails.
    if (!CloseStandardOutput() && status != kInterrupted) {
        return kSomeFailed;
    }
    return status;
}

}  // namespace cli
