// The end of a forked child that runs a program: in `folder`, with `argv` (the program first,
// looked up in PATH), without a shell, so that no name needs quoting.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Exits with 126 when the folder cannot be entered, 127 when the program cannot be run.
[[noreturn]] inline void ExecIn(const std::filesystem::path& folder,
                                const std::vector<std::string>& argv) {
    if (chdir(folder.c_str()) != 0) {
        _exit(126);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

}  // namespace testsupport
