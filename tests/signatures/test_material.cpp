/*
 * Builds the shared signature material by running gpg and sha256sum as child processes, and gives
 * tests the helpers to run programs and check that nothing stays behind. Material::Get holds a
 * lock between processes while Maker creates data, keys, signatures and keyrings in that order; a
 * stamp written last marks the folder as complete. Child processes go through Spawn: Run waits and
 * collects output, while Start leaves the waiting to its caller. Failures during the making are
 * thrown, so a half-made folder gets no stamp and is made anew by the next attempt. Scratch homes
 * are removed only after their daemons have been told to stop.
 */
#include "test_material.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "patience.h"
#include "signature_check.h"

// Spawn copies the environment from here at each call, so what ScopedVariable sets or unsets
// reaches children started within its scope.
extern char** environ;

namespace testmaterial {

namespace {

namespace fs = std::filesystem;

// Bumped whenever the material changes, so that an older build folder's is made again.
constexpr const char* kStamp = "complete-v1";

// A file that holds a child's output; removed from the folder at once.
class OutputFile {
public:
    OutputFile() {
        // A writable array, since mkstemp puts the chosen name in place of the X's.
        char name[] = "/tmp/sumwise-test-output-XXXXXX";
        fd_ = mkstemp(name);
        if (fd_ >= 0) {
            // The open descriptor keeps the data alive without a name, so nothing is left in /tmp
            // even if the test process dies.
            unlink(name);
        }
    }
    ~OutputFile() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    int fd() const { return fd_; }
    std::string Text() const {
        std::string text;
        char block[65536];
        // The child writes through a duplicate of this descriptor and so moves the shared file
        // offset to the end. pread takes its own position and reads from 0 regardless. An error,
        // such as a descriptor of -1, ends the text like the end of the file does.
        for (off_t at = 0;;) {
            const ssize_t got = pread(fd_, block, sizeof block, at);
            if (got <= 0) {
                return text;
            }
            text.append(block, static_cast<std::size_t>(got));
            at += got;
        }
    }

private:
    int fd_ = -1;
};

// The end of the OpenPGP packet that starts at `at` (RFC 4880, 4.2).
std::size_t PacketEnd(const std::string& bytes, std::size_t at) {
    // at() throws on a truncated key instead of reading past it, and the cast through unsigned
    // char keeps bytes from 0x80 up from turning negative.
    const auto byte = [&](std::size_t index) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes.at(index)));
    };
    const std::size_t tag = byte(at);
    // Bit 0x40 marks the new packet format, where the first length byte decides how many more
    // follow. Each result is the start plus the header's size plus the body's length.
    if ((tag & 0x40) != 0) {
        const std::size_t first = byte(at + 1);
        if (first < 192) {
            return at + 2 + first;
        }
        if (first < 224) {
            // A two-byte length: 193 then 10 gives (1 << 8) + 10 + 192 = 458 bytes of body, so the
            // packet ends at `at` + 461.
            return at + 3 + ((first - 192) << 8) + byte(at + 2) + 192;
        }
        return at + 6 +
               (byte(at + 2) << 24 | byte(at + 3) << 16 | byte(at + 4) << 8 | byte(at + 5));
    }
    // In the old format the tag's two lowest bits give the size of the length field: 1, 2 or 4
    // bytes. For a tag of 0xB4 followed by 40, the case is 0 and the end is `at` + 42.
    switch (tag & 3) {
        case 0:
            return at + 2 + byte(at + 1);
        case 1:
            return at + 3 + (byte(at + 1) << 8 | byte(at + 2));
        case 2:
            return at + 5 +
                   (byte(at + 1) << 24 | byte(at + 2) << 16 | byte(at + 3) << 8 | byte(at + 4));
    }
    throw std::runtime_error("a packet of indeterminate length in an exported key");
}

// `key` (one exported key) with the user ID `uid` added before its own, carrying a copy of
// the self-signature of its own user ID: a signature that does not fit the added one.
std::string WithUnboundUserId(const std::string& key, const std::string& uid) {
    // Relies on the export starting with the primary key, its user ID and that ID's
    // self-signature, in this order.
    const std::size_t keyEnd = PacketEnd(key, 0);
    const std::size_t uidEnd = PacketEnd(key, keyEnd);
    const std::size_t signatureEnd = PacketEnd(key, uidEnd);
    // 0xB4 is an old-format user ID packet with a one-byte length, so `uid` can have at most 255
    // bytes.
    const std::string packet = std::string(1, '\xB4') + static_cast<char>(uid.size()) + uid;
    // The last part starts again at keyEnd, so the original user ID and its valid signature follow
    // the added pair and the key itself stays usable.
    return key.substr(0, keyEnd) + packet + key.substr(uidEnd, signatureEnd - uidEnd) +
           key.substr(keyEnd);
}

void Require(bool condition, const std::string& what) {
    if (!condition) {
        throw std::runtime_error(what);
    }
}

class Maker {
public:
    explicit Maker(std::string folder) : folder_(std::move(folder)) {
        char home[] = "/tmp/sumwise-keys-XXXXXX";
        Require(mkdtemp(home) != nullptr, "no scratch GnuPG home could be made");
        home_ = home;
        // Kept in the material because the path is still wanted after the home is gone;
        // Material::ScratchHome reads it.
        WriteFile(folder_ + "/scratch-home", home_);
    }

    // Stops the scratch home's agent and removes the home.
    ~Maker() {
        StopDaemons(home_);
        // The overload with an error code does not throw on a failed removal, which in a
        // destructor would end the program.
        std::error_code ignored;
        fs::remove_all(home_, ignored);
    }
    Maker(const Maker&) = delete;
    Maker& operator=(const Maker&) = delete;

    void MakeAll() {
        // First, because the signatures below are made over these files.
        MakeData();
        struct KeySpec {
            const char* name;
            const char* uid;
            const char* expiry;
            const char* fakedTime;  // when the key is made and signs
        };
        const KeySpec keys[] = {
            {"trusted", kTrustedUid, "never", nullptr},
            {"stranger", kStrangerUid, "never", nullptr},
            {"expired", kExpiredUid, "1y", "20200101T000000!"},
            {"revoked", kRevokedUid, "never", nullptr},
            {"user", kUserUid, "never", nullptr},
            {"mallory", kMalloryUid, "never", nullptr},
        };
        for (const KeySpec& key : keys) {
            std::vector<std::string> args = {"--quick-gen-key", key.uid, "future-default",
                                             "default", key.expiry};
            if (key.fakedTime != nullptr) {
                // Put in front, as gpg takes its options before the command. The "!" freezes the
                // clock at that moment, so the key dates from January 2020 and its one year is
                // long over.
                args.insert(args.begin(), {"--faked-system-time", key.fakedTime});
            }
            Gpg(args);
            const std::string fingerprint = FingerprintOf(key.uid);
            WriteFile(Path(std::string("fpr-") + key.name), fingerprint);
            std::vector<std::string> sign = {
                "--local-user",  fingerprint,
                "--output",      Path(std::string(key.name) + "-list.bin"),
                "--detach-sign", Path("list.txt")};
            if (key.fakedTime != nullptr) {
                // June 2020 lies within the expired key's year: the signature was made while the
                // key was valid, and only the key has expired since.
                sign.insert(sign.begin(), {"--faked-system-time", "20200601T000000!"});
            }
            Gpg(sign);
        }
        const std::string trusted = ReadFile(Path("fpr-trusted"));
        const auto signAs = [&](const char* form, const char* data, const char* output) {
            std::vector<std::string> args = {"--local-user", trusted, "--output", Path(output)};
            // Compared as a string_view, since == on two char pointers would compare addresses.
            // --armor only changes the output's form, so it needs --detach-sign beside it; the
            // other forms are commands by themselves.
            if (std::string_view(form) == "--armor") {
                args.insert(args.end(), {"--armor", "--detach-sign"});
            } else {
                args.emplace_back(form);
            }
            args.push_back(Path(data));
            Gpg(args);
        };
        signAs("--armor", "list.txt", "trusted-list.asc");
        signAs("--clearsign", "list.txt", "trusted-list.clear");
        signAs("--detach-sign", "other.txt", "trusted-other.bin");
        signAs("--sign", "other.txt", "trusted-other.inline");
        signAs("--detach-sign", "disk.iso", "trusted-disk.bin");
        signAs("--armor", "disk.iso", "trusted-disk.asc");

        // After the loop, since a revoked key could no longer sign its list, and before the
        // export, so that package.gpg carries the revocation.
        Revoke(ReadFile(Path("fpr-revoked")));
        // The stranger's key goes into none of the exported keyrings, which leaves its signature
        // without a known key.
        Gpg({"--output", Path("package.gpg"), "--export", trusted, ReadFile(Path("fpr-expired")),
             ReadFile(Path("fpr-revoked"))});
        Gpg({"--output", Path("user.gpg"), "--export", ReadFile(Path("fpr-user"))});
        Gpg({"--output", Path("mallory.gpg"), "--export", ReadFile(Path("fpr-mallory"))});
        MakeDerivedKeyrings();
        // Must stay last: Material::Get takes this file as proof that all the rest exists.
        WriteFile(Path(kStamp), "");
    }

private:
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    void Gpg(std::vector<std::string> args, const std::string& home = {}) {
        // These ten arguments come first, so args[10] in the message below is the caller's own
        // first argument, such as "--export".
        args.insert(args.begin(),
                    {"gpg", "--homedir", home.empty() ? home_ : home, "--batch", "--yes",
                     "--no-tty", "--pinentry-mode", "loopback", "--passphrase", ""});
        const Outcome outcome = Run(args);
        Require(outcome.status == 0, "gpg " + args[10] + " failed: " + outcome.err);
    }

    std::string FingerprintOf(const std::string& uid) {
        // The "=" asks for an exact match of the whole user ID. The trusted and Mallory's keys
        // share a mail address, so a looser search could find the wrong one.
        const Outcome listed =
            Run({"gpg", "--homedir", home_, "--batch", "--with-colons", "--list-keys", "=" + uid});
        std::istringstream lines(listed.out);
        // The primary key is listed before its subkeys, so the first "fpr" line is the one wanted.
        for (std::string line; std::getline(lines, line);) {
            // "fpr:::::::::FINGERPRINT:": the tenth field.
            if (line.starts_with("fpr:")) {
                std::istringstream fields(line);
                std::string field;
                for (int index = 0; index < 10; ++index) {
                    std::getline(fields, field, ':');
                }
                return field;
            }
        }
        throw std::runtime_error("no fingerprint listed for " + uid + ": " + listed.err);
    }

    void MakeData() {
        // A fixed seed, so that the image has the same bytes each time the material is made.
        std::mt19937 generator(19);
        std::string disk(300 * 1024, '\0');
        for (char& c : disk) {
            c = static_cast<char>(generator());
        }
        WriteFile(Path("disk.iso"), disk);
        WriteFile(Path("readme.txt"), "Read me first.\n");
        // Run inside the folder with bare names, so that the list says "disk.iso" and not a path
        // of this build.
        const Outcome sums = Run({"sha256sum", "disk.iso", "readme.txt"}, {}, folder_);
        Require(sums.status == 0, "sha256sum failed: " + sums.err);
        WriteFile(Path("list.txt"), sums.out);
        // A second list in the same format, for signatures that are genuine but belong to other
        // data than list.txt.
        WriteFile(Path("other.txt"), std::string(64, '0') + "  other.iso\n");
    }

    // Revokes the key with the revocation certificate gpg made with it.
    void Revoke(const std::string& fingerprint) {
        std::string certificate = ReadFile(home_ + "/openpgp-revocs.d/" + fingerprint + ".rev");
        // gpg writes it with the armour line disabled, so that it is not imported by accident.
        const std::size_t disabled = certificate.find(":-----BEGIN");
        Require(disabled != std::string::npos, "no revocation certificate for " + fingerprint);
        // Erasing the one colon turns ":-----BEGIN" back into a normal armour header, which gpg
        // can import.
        certificate.erase(disabled, 1);
        WriteFile(Path("revocation.asc"), certificate);
        Gpg({"--import", Path("revocation.asc")});
    }

    void MakeDerivedKeyrings() {
        const std::string user = ReadFile(Path("user.gpg"));
        WriteFile(Path("user-extra-uid.gpg"), WithUnboundUserId(user, kTrustedUid));
        std::string mallory = ReadFile(Path("mallory.gpg"));
        const std::size_t uid = mallory.find(kMalloryUid);
        Require(uid != std::string::npos, "Mallory's user ID is not in the exported key");
        // Both user IDs have 40 bytes, so the packet's length byte stays right and no later packet
        // moves. The self-signature still covers the old text and no longer fits.
        mallory.replace(uid, std::string_view(kMalloryUid).size(), kTrustedUid);
        WriteFile(Path("mallory-forged.gpg"), mallory);

        // The user's key as the keybox a fresh GnuPG home keeps.
        char keyboxHome[] = "/tmp/sumwise-kbx-XXXXXX";
        Require(mkdtemp(keyboxHome) != nullptr, "no keybox home could be made");
        // Importing into an empty home makes gpg create the keybox, which is then copied out
        // before the home is removed.
        Gpg({"--import", Path("user.gpg")}, keyboxHome);
        WriteFile(Path("user.kbx"), ReadFile(std::string(keyboxHome) + "/pubring.kbx"));
        StopDaemons(keyboxHome);
        fs::remove_all(keyboxHome);
    }

    static void StopDaemons(const std::string& home) {
        Run({"gpgconf", "--homedir", home, "--kill", "all"});
        // The kill only asks them to end. Waiting here keeps a daemon from still using the home
        // while it is being removed.
        ProcessesLeftUnder(home);
    }

    std::string folder_;
    std::string home_;
};

}  // namespace

namespace {

// Starts `argv` as Run does, its output going to `outFd` and `errFd`; its PID, or -1.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& folder, const std::string& input, int outFd, int errFd) {
    std::vector<std::string> settings;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view setting = *entry;
        // The name keeps its "=", so adding "HOME=/x" replaces HOME but leaves a variable such as
        // HOMEPAGE alone.
        const std::string_view name = setting.substr(0, setting.find('=') + 1);
        bool replaced = false;
        for (const std::string& added : environment) {
            replaced = replaced || added.starts_with(name);
        }
        if (!replaced) {
            settings.emplace_back(setting);
        }
    }
    settings.insert(settings.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    // Pointers are taken only once `settings` is complete: a later insertion could move the
    // strings and leave them dangling. The same holds for `arguments` below.
    for (std::string& setting : settings) {
        envp.push_back(setting.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> arguments = argv;
    std::vector<char*> args;
    for (std::string& argument : arguments) {
        args.push_back(argument.data());
    }
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order, so a relative `input` is opened from the caller's folder,
    // before the change to `folder`.
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    if (!folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }
    pid_t child = -1;
    const int failed = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? child : -1;
}

}  // namespace

Outcome Run(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
            const std::string& folder, const std::string& input) {
    const OutputFile out;
    const OutputFile err;
    const pid_t child = Spawn(argv, environment, folder, input, out.fd(), err.fd());
    Outcome outcome;
    if (child < 0) {
        outcome.err = "cannot start " + argv[0];
        return outcome;
    }
    // Waiting before reading cannot block the child, because its output goes to files and not to a
    // pipe that could fill up.
    outcome.status = WaitForExit(child);
    outcome.out = out.Text();
    outcome.err = err.Text();
    return outcome;
}

int Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
          const std::string& folder) {
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t child = Spawn(argv, environment, folder, "/dev/null", nowhere, nowhere);
    close(nowhere);
    // The caller owns the child and should pass its PID to WaitForExit, or it stays a zombie once
    // it ends.
    return child;
}

int WaitForExit(int pid) {
    int raw = 0;
    // Tries again when a signal interrupts the wait. `pid` must be a child that has not been
    // waited for yet.
    while (waitpid(pid, &raw, 0) < 0) {
    }
    // A child ended by SIGKILL (9) gives 137, as a shell would report it.
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as empty, so Fingerprint gives an empty string for an
    // unknown signer.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are written before
    // a child opens the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

const Material& Material::Get() {
    // Made once per process, also when several threads call. If the making throws, the static
    // stays unset and the next call tries again.
    static const Material material = [] {
        const std::string folder = SUMWISE_SIGNATURE_MATERIAL;
        fs::create_directories(folder);
        // Several test processes start at once: one makes the material, the others wait for it.
        const int lock = open((folder + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        Require(lock >= 0 && flock(lock, LOCK_EX) == 0, "the material's lock cannot be taken");
        try {
            // Looked at only under the lock: a process that had to wait finds the stamp here and
            // skips the making.
            if (!fs::exists(folder + "/" + kStamp)) {
                for (const auto& entry : fs::directory_iterator(folder)) {
                    fs::remove_all(entry.path());
                }
                // The temporary Maker is destroyed at the end of this statement, so the scratch
                // home is gone before the lock is released.
                Maker(folder).MakeAll();
            }
        } catch (...) {
            close(lock);
            throw;
        }
        close(lock);
        return Material(folder);
    }();
    return material;
}

std::string Material::Fingerprint(const std::string& signer) const {
    return Bytes("fpr-" + signer);
}

std::string Material::ScratchHome() const {
    return Bytes("scratch-home");
}

ScratchTree::ScratchTree(const std::vector<std::string>& folders) {
    char root[] = "/tmp/sumwise-sigtest-XXXXXX";
    Require(mkdtemp(root) != nullptr, "no scratch folder could be made");
    root_ = root;
    for (const std::string& folder : folders) {
        // Makes one level only, so a nested folder has to come after its parent: "a" before "a/b".
        fs::create_directory(Path(folder));
    }
}

ScratchTree::~ScratchTree() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void ScratchTree::ExpectNothingLeft() const {
    // Compared with an empty list rather than tested with empty(), so that a failure prints the
    // PIDs.
    EXPECT_EQ(ProcessesLeftUnder(root_), std::vector<int>());
    if (fs::exists(Path("tmp"))) {
        EXPECT_TRUE(fs::is_empty(Path("tmp")));
    }
}

ScopedVariable::ScopedVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    // Copied at once, because the setenv or unsetenv below may invalidate the pointer. saved_
    // stays empty for a variable that was not set, which the destructor tells apart from one set
    // to an empty value.
    if (const char* saved = std::getenv(name_.c_str())) {
        saved_ = saved;
    }
    if (value) {
        setenv(name_.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

ScopedVariable::~ScopedVariable() {
    if (saved_) {
        setenv(name_.c_str(), saved_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

std::vector<int> ProcessesLeftUnder(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + testsupport::kPatience;
    std::vector<int> left = signatures::ProcessesUnder(path);
    // Returns at once when nothing runs; otherwise it looks again every 20 ms and, at the
    // deadline, returns whatever is still there.
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        left = signatures::ProcessesUnder(path);
    }
    return left;
}

}  // namespace testmaterial
