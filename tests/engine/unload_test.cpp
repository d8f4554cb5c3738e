// Loads and closes the real shared library: the exports are its only symbols, and closing it
// never pulls its code from under one of its threads. The library stays mapped once loaded, so
// runs still going when it is closed go on to their end.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "sumworks.h"
#include "test_support.h"

namespace {

using enginetest::kPatience;
using enginetest::NoticeLog;

const char* const kExportNames[] = {"IO_Initialize", "IO_Input_Set", "IO_Output_Set", "IO_CallBack",
                                    "HashCalc",      "IO_State",     "IO_Cansel",     "IO_Release",
                                    "IO_Wait",       "IO_Suspend",   "Set_Config"};

// Exports added later, each under the version node of the release that brought it.
const std::pair<const char*, const char*> kLaterExports[] = {{"IO_Concurrency", "SUMWORKS_0.520"},
                                                             {"HashCalcMany", "SUMWORKS_0.520"},
                                                             {"IO_Input_Error", "SUMWORKS_0.530"}};

struct Exports {
    explicit Exports(void* library)
        : initialize(Lookup<decltype(initialize)>(library, "IO_Initialize")),
          inputSet(Lookup<decltype(inputSet)>(library, "IO_Input_Set")),
          outputSet(Lookup<decltype(outputSet)>(library, "IO_Output_Set")),
          callBack(Lookup<decltype(callBack)>(library, "IO_CallBack")),
          hashCalc(Lookup<decltype(hashCalc)>(library, "HashCalc")),
          state(Lookup<decltype(state)>(library, "IO_State")),
          release(Lookup<decltype(release)>(library, "IO_Release")) {}

    template <typename Function>
    static Function Lookup(void* library, const char* name) {
        void* symbol = dlsym(library, name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<Function>(symbol);
    }

    decltype(&::IO_Initialize) initialize;
    decltype(&::IO_Input_Set) inputSet;
    decltype(&::IO_Output_Set) outputSet;
    decltype(&::IO_CallBack) callBack;
    decltype(&::HashCalc) hashCalc;
    decltype(&::IO_State) state;
    decltype(&::IO_Release) release;
};

bool StillMapped() {
    void* again = dlopen(SUMWORKS_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (again == nullptr) {
        return false;
    }
    dlclose(again);
    return true;
}

TEST(Unload, TheExportsAreTheOnlySymbols) {
    void* library = dlopen(SUMWORKS_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const char* name : kExportNames) {
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    }
    for (const auto& [name, node] : kLaterExports) {
        EXPECT_NE(dlvsym(library, name, node), nullptr) << name << "@" << node;
    }
    EXPECT_EQ(dlsym(library, "_ZN8sumworks12CreateDigestEi"), nullptr) << "internals hidden";
    EXPECT_EQ(dlclose(library), 0);
}

// Jobs in every state when the library is closed: finished, queued or running, released and
// idle. The runs go on and write their results; a later load finds the same jobs.
TEST(Unload, ClosingTheLibraryLetsItsRunsFinish) {
    enginetest::TempDir dir;
    const std::vector<uint8_t> data = enginetest::PatternBytes(1 << 20);
    const std::string path = dir.MakeFile("input", data);
    std::vector<std::vector<char>> buffers(8, std::vector<char>(257, 0));

    void* library = dlopen(SUMWORKS_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    Exports sw(library);
    for (int32_t key = 1; key <= 8; ++key) {
        ASSERT_EQ(sw.initialize(key), 1);
        ASSERT_EQ(sw.inputSet(key, path.c_str(), 1, 0), 1);
        ASSERT_EQ(sw.outputSet(key, buffers[key - 1].data(), 0, 0), 1);
    }
    ASSERT_EQ(sw.hashCalc(1, SW_METHOD_SHA512, 0, 0), 1);  // a finished run
    const std::string expected = buffers[0].data();
    ASSERT_EQ(expected.size(), 128u);
    for (int32_t key = 2; key <= 6; ++key) {
        ASSERT_EQ(sw.hashCalc(key, SW_METHOD_SHA512, 1, key), 1);  // queued, some may be running
    }
    ASSERT_EQ(sw.release(7), 1);  // a released slot not yet compacted; job 8 stays idle

    ASSERT_EQ(dlclose(library), 0);
    EXPECT_TRUE(StillMapped());

    // Loaded again: the same jobs, and the runs go on to their end. The state is read before
    // the buffers, so that the results are read only once the runs have written them.
    library = dlopen(SUMWORKS_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    sw = Exports(library);
    for (int32_t key = 1; key <= 8; ++key) {
        int32_t state = -1;
        if (key == 7) {
            EXPECT_EQ(sw.state(key, &state), 0) << "released";
            continue;
        }
        const int32_t final = key == 8 ? SW_STATE_IDLE : SW_STATE_FINISHED;
        EXPECT_TRUE(enginetest::Eventually([&] {
            return sw.state(key, &state) == 1 && state == final;
        })) << "key "
            << key;
        if (key <= 6) {
            EXPECT_EQ(buffers[key - 1].data(), expected) << "key " << key;
        }
        EXPECT_EQ(sw.release(key), 1);
    }
    EXPECT_EQ(dlclose(library), 0);
}

enum class HeldIn { StartNotice, DoneNotice };

class UnloadWhileHeld : public testing::TestWithParam<HeldIn> {};

// A run held inside the caller's callback (as by a slow callback or a stalled read) while the
// library is closed: when the callback returns, the thread goes on in the library's code, which
// must still be there. Run in a child process, so that a crash fails only this test.
TEST_P(UnloadWhileHeld, ThreadReturningFromTheCallbackFindsTheLibraryMapped) {
    const HeldIn heldIn = GetParam();
    // The child starts afresh instead of forking a process that may hold engine threads, unless
    // the environment asks otherwise (under a user-mode emulator the test program cannot be
    // started again by itself).
    if (std::getenv("GTEST_DEATH_TEST_STYLE") == nullptr) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    EXPECT_EXIT(
        {
            enginetest::TempDir dir;
            const std::string path = dir.MakeFile("input", 100000);
            char buffer[257] = {};
            NoticeLog log;
            std::mutex mutex;
            std::condition_variable changed;
            bool held = false;
            bool released = false;
            const int32_t heldType =
                heldIn == HeldIn::StartNotice ? SW_PROGRESS_START : SW_PROGRESS_DONE;
            log.SetHook([&](const enginetest::Notice& notice) {
                std::unique_lock lock(mutex);
                if (notice.type == heldType && !released) {
                    held = true;
                    changed.notify_all();
                    changed.wait_for(lock, kPatience, [&] { return released; });
                }
            });

            void* library = dlopen(SUMWORKS_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
            if (library == nullptr) {
                std::_Exit(2);
            }
            Exports sw(library);
            if (sw.initialize(1) != 1 || sw.inputSet(1, path.c_str(), 1, 0) != 1 ||
                sw.outputSet(1, buffer, 0, 0) != 1 ||
                sw.callBack(1, NoticeLog::Callback, log.Id(), 0) != 1 ||
                sw.hashCalc(1, SW_METHOD_SHA256, 1, 0) != 1) {
                std::_Exit(3);
            }
            {
                std::unique_lock lock(mutex);
                if (!changed.wait_for(lock, kPatience, [&] { return held; })) {
                    std::_Exit(4);
                }
            }
            dlclose(library);
            if (!StillMapped()) {
                std::_Exit(5);
            }
            {
                std::lock_guard lock(mutex);
                released = true;
            }
            changed.notify_all();
            // After a held start notice, the closing notice shows that the reader thread went
            // on in the library's code.
            if (!log.WaitFor(SW_PROGRESS_DONE) || std::strlen(buffer) != 64) {
                std::_Exit(6);
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Threads, UnloadWhileHeld,
                         testing::Values(HeldIn::StartNotice, HeldIn::DoneNotice),
                         [](const auto& info) {
                             return info.param == HeldIn::StartNotice ? "StartNotice"
                                                                      : "DoneNotice";
                         });

}  // namespace
