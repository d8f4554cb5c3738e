// Loads and unloads the real shared library: the exports are found by name, and unloading
// with queued, running and released jobs leaves no thread or file descriptor behind.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

#include "sumworks.h"
#include "test_support.h"

namespace {

struct Exports {
    decltype(&::IO_Initialize) initialize;
    decltype(&::IO_Input_Set) inputSet;
    decltype(&::IO_Output_Set) outputSet;
    decltype(&::HashCalc) hashCalc;
    decltype(&::IO_State) state;
    decltype(&::IO_Release) release;
};

template <typename Function>
Function Lookup(void* library, const char* name) {
    void* symbol = dlsym(library, name);
    EXPECT_NE(symbol, nullptr) << name;
    return reinterpret_cast<Function>(symbol);
}

size_t Threads() {
    return enginetest::CountEntries("/proc/self/task");
}

TEST(Unload, LoadAndUnloadWithJobsInEveryStateLeavesNothingBehind) {
    enginetest::TempDir dir;
    const std::string path = dir.MakeFile("input", 1 << 20);
    // A sanitizer runtime may start a thread of its own with the first thread of the process.
    pid_t firstThread = 0;
    std::thread([&] { firstThread = gettid(); }).join();
    // A joined thread may still be leaving the process (longer so under an emulator): count
    // once it has gone.
    const std::string firstTask = "/proc/self/task/" + std::to_string(firstThread);
    ASSERT_TRUE(enginetest::Eventually([&] { return access(firstTask.c_str(), F_OK) != 0; }));
    const size_t threadsBefore = Threads();
    const size_t fdsBefore = enginetest::CountEntries("/proc/self/fd");

    for (int round = 0; round < 3; ++round) {
        void* library = dlopen(SUMWORKS_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        for (const char* name :
             {"IO_Initialize", "IO_Input_Set", "IO_Output_Set", "IO_CallBack", "HashCalc",
              "IO_State", "IO_Cansel", "IO_Release", "IO_Wait", "IO_Suspend", "Set_Config"}) {
            EXPECT_NE(dlsym(library, name), nullptr) << name;
        }
        EXPECT_EQ(dlsym(library, "_ZN8sumworks12CreateDigestEi"), nullptr) << "internals hidden";
        const Exports sw{Lookup<decltype(Exports::initialize)>(library, "IO_Initialize"),
                         Lookup<decltype(Exports::inputSet)>(library, "IO_Input_Set"),
                         Lookup<decltype(Exports::outputSet)>(library, "IO_Output_Set"),
                         Lookup<decltype(Exports::hashCalc)>(library, "HashCalc"),
                         Lookup<decltype(Exports::state)>(library, "IO_State"),
                         Lookup<decltype(Exports::release)>(library, "IO_Release")};

        std::vector<std::vector<char>> buffers(8, std::vector<char>(257, 0));
        for (int32_t key = 1; key <= 8; ++key) {
            ASSERT_EQ(sw.initialize(key), 1);
            ASSERT_EQ(sw.inputSet(key, path.c_str(), 1, 0), 1);
            ASSERT_EQ(sw.outputSet(key, buffers[key - 1].data(), 0, 0), 1);
        }
        ASSERT_EQ(sw.hashCalc(1, 6, 0, 0), 1);  // a finished run
        int32_t state = 0;
        ASSERT_EQ(sw.state(1, &state), 1);
        EXPECT_EQ(state, SW_STATE_FINISHED);
        for (int32_t key = 2; key <= 6; ++key) {
            ASSERT_EQ(sw.hashCalc(key, 6, 1, key), 1);  // queued, some may be running
        }
        ASSERT_EQ(sw.release(7), 1);  // a released slot not yet compacted; job 8 stays idle

        ASSERT_EQ(dlclose(library), 0);
        EXPECT_EQ(dlopen(SUMWORKS_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr)
            << "the library is really unloaded";
        // The engine's threads are joined by now, but may not all have left the process yet.
        EXPECT_TRUE(enginetest::Eventually([&] { return Threads() == threadsBefore; }))
            << "round " << round << ": " << Threads() << " threads, " << threadsBefore << " before";
        EXPECT_EQ(enginetest::CountEntries("/proc/self/fd"), fdsBefore) << "round " << round;
    }
}

}  // namespace
