/*
 * Creates signify and minisign key pairs in a temporary folder by running the command-line tools,
 * then signs given bytes with them. The first Get() makes the folder tree and four key pairs;
 * later calls return the same object, which stores nothing but the root path. A signing call
 * writes its data under /work, runs the tool on that file and reads the signature file back. A
 * tool that exits with anything but 0 there aborts the process, so callers have no error to
 * handle.
 */
#include "ed25519_material.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

extern char** environ;

namespace edmaterial {

namespace {

// Picks the folder of the public key: "mini" goes to /keys, which the checks are told to trust,
// while "ministranger" goes to /secret.
bool IsTrusted(const std::string& key) {
    return key == "release" || key == "mini";
}

// Matches by prefix so that "ministranger" counts too; a signify key must therefore not be given a
// name starting with "mini".
bool IsMinisign(const std::string& key) {
    return key.starts_with("mini");
}

// A scratch file name of its own for each signature made.
std::string Scratch(const std::string& root, const std::string& what) {
    // Shared by all calls and threads, so two signatures never write the same file: data-0, then
    // data-1.
    static std::atomic<int> counter{0};
    return root + "/work/" + what + "-" + std::to_string(counter++);
}

// The material is made by tools that must work: without them no test can say anything.
void Require(bool held, const std::string& what) {
    if (!held) {
        std::fprintf(stderr, "test material: %s failed\n", what.c_str());
        std::abort();
    }
}

}  // namespace

int RunTool(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const std::string& argument : argv) {
        pointers.push_back(const_cast<char*>(argument.c_str()));
    }
    // posix_spawnp finds the end of the arguments by this null pointer.
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int started =
        posix_spawnp(&child, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        // Cannot be mistaken for a child's result, which is 0 to 255 or 128 plus a signal number.
        return -1;
    }
    int raw = 0;
    while (waitpid(child, &raw, 0) < 0) {
    }
    // Follows the shell's convention: a tool killed by signal 9 gives 137.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened comes back as an empty string, not as an error.
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so a tool started next reads the
    // complete file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

namespace {

// A folder made for the test program and removed, with all in it, when the program ends.
struct ScratchFolder {
    ScratchFolder() {
        path = (std::filesystem::temp_directory_path() / "ed25519-keys-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why it gets the string's own buffer.
        Require(mkdtemp(path.data()) != nullptr, "mkdtemp");
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

}  // namespace

const Ed25519Material& Ed25519Material::Get() {
    // Made before the material and so ended after it, which never looks at it again.
    static const ScratchFolder scratch;
    static const Ed25519Material material = [] {
        const std::string& pattern = scratch.path;
        const Ed25519Material made(pattern);
        for (const char* folder : {"/keys", "/secret", "/work"}) {
            std::filesystem::create_directories(pattern + folder);
        }
        for (const std::string key : {"release", "stranger", "mini", "ministranger"}) {
            // Secret keys go here for trusted names as well, which leaves /keys with public keys
            // alone.
            const std::string secret = pattern + "/secret/" + key + ".sec";
            const std::string pub = made.PublicKeyPath(key);
            // -W and -n make keys without a password, so neither making a key nor signing with it
            // has to ask for one.
            const int status = IsMinisign(key)
                                   ? RunTool({"minisign", "-G", "-W", "-p", pub, "-s", secret})
                                   : RunTool({"signify-openbsd", "-G", "-n", "-c", key + " key",
                                              "-p", pub, "-s", secret});
            Require(status == 0, "making the key " + key);
        }
        return made;
    }();
    return material;
}

std::string Ed25519Material::PublicKeyPath(const std::string& key) const {
    return root_ + (IsTrusted(key) ? "/keys/" : "/secret/") + key + ".pub";
}

std::string Ed25519Material::PublicKey(const std::string& key) const {
    return ReadAll(PublicKeyPath(key));
}

std::string Ed25519Material::Signify(const std::string& key, const std::string& data,
                                     bool embedded) const {
    const std::string input = Scratch(root_, "data");
    const std::string output = input + ".sig";
    WriteAll(input, data);
    std::vector<std::string> argv = {"signify-openbsd",
                                     "-S",
                                     "-s",
                                     root_ + "/secret/" + key + ".sec",
                                     "-m",
                                     input,
                                     "-x",
                                     output};
    if (embedded) {
        argv.push_back("-e");
    }
    Require(RunTool(argv) == 0, "signing with " + key);
    return ReadAll(output);
}

std::string Ed25519Material::Minisign(const std::string& key, const std::string& data, bool legacy,
                                      const std::string& trustedComment) const {
    const std::string input = Scratch(root_, "data");
    const std::string output = input + ".minisig";
    WriteAll(input, data);
    std::vector<std::string> argv = {
        "minisign", "-S", "-s",          root_ + "/secret/" + key + ".sec", "-m", input, "-x",
        output,     "-t", trustedComment};
    if (legacy) {
        argv.push_back("-l");
    }
    Require(RunTool(argv) == 0, "signing with " + key);
    return ReadAll(output);
}

}  // namespace edmaterial
