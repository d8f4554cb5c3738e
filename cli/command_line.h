// sumwise-cli's commands: print the checksums of files, or check them against checksum files.
#pragma once

namespace cli {

class ProgressLine;
struct RunnerSettings;

// Exit statuses.
inline constexpr int kAllGood = 0;
inline constexpr int kSomeFailed = 1;
inline constexpr int kBadUsage = 2;  // an unknown option or method
inline constexpr int kInterrupted = 130;

int RunCommandLine(int argc, char* const* argv);

// How both commands drive the engine: with the progress line, if one is shown.
RunnerSettings RunnerSettingsFor(ProgressLine* progress);

}  // namespace cli
