// What sumwise-cli writes: result lines on standard output, whose every write is checked, and
// messages on standard error, with names quoted the way the coreutils tools quote them.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "check_report.h"

namespace cli {

class ProgressLine;

inline constexpr const char* kProgram = checksums::kCheckProgram;

// `name` as a shell would read it back: unchanged when it holds nothing special, else in single
// quotes (double quotes when it holds a single quote and nothing a shell would expand), with
// control characters and bytes the locale cannot print written as $'\n' and $'\303'.
std::string QuoteName(std::string_view name);

// "sumwise-cli: MESSAGE" on standard error, after what standard output holds so far.
void Complain(std::string_view message);
// "sumwise-cli: NAME: MESSAGE" with the name quoted, built without copying the name twice.
void ComplainAbout(std::string_view name, std::string_view message);

// `line` and its end (a line feed, or NUL with -z) on standard output. False once any write to
// it has failed; the failure is then reported by CloseStandardOutput.
bool WriteLine(std::string_view line, char end = '\n');
// Writes `text` as it is; false as WriteLine.
bool WriteText(std::string_view text);
bool StandardOutputFailed();
// Flushes and closes standard output; on any failure so far, says "write error" with the reason
// when one is known, and returns false.
bool CloseStandardOutput();

// A progress line on standard error when it is a terminal and progress is wanted, else null.
std::unique_ptr<ProgressLine> TerminalProgress(bool wanted);

}  // namespace cli
