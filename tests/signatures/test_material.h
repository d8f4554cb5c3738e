// Keys and signatures for the signature tests, made with gpg at test time in a scratch GnuPG
// home (no passphrase; no private key is ever committed). Made once per build folder and shared
// by the test programs and their processes; the scratch home's agent is stopped and the home
// removed once everything is signed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace testmaterial {

struct Outcome {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Runs `argv` (the program is looked up in PATH) with `environment` (NAME=VALUE) added, in
// `folder` when given, reading standard input from the file `input` (else /dev/null).
Outcome Run(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
            const std::string& folder = {}, const std::string& input = "/dev/null");

// Starts `argv` as Run does, with no input and its output thrown away: its PID, or -1.
int Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
          const std::string& folder = {});
// Waits for the process `pid` started by Start to end: its status, as Outcome::status.
int WaitForExit(int pid);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// The keys made: their user IDs.
inline constexpr const char* kTrustedUid = "Sumwise Test Signer <signer@example.org>";
inline constexpr const char* kStrangerUid = "Unknown Signer <stranger@example.org>";
inline constexpr const char* kExpiredUid = "Expired Signer <expired@example.org>";
inline constexpr const char* kRevokedUid = "Revoked Signer <revoked@example.org>";
inline constexpr const char* kUserUid = "User Chosen Signer <user@example.org>";
// Made with this user ID, then given kTrustedUid in its place (same length) without a new
// self-signature: a user ID nobody bound to the key.
inline constexpr const char* kMalloryUid = "Mallory Test Signer <signer@example.org>";

class Material {
public:
    // Makes the material on first use in the build folder; later calls and processes reuse it.
    static const Material& Get();

    // A file of the material by name:
    //   package.gpg        binary keyring of the trusted, expired and revoked keys
    //   user.gpg           binary keyring of the user's key; user.kbx the same as a keybox
    //   user-extra-uid.gpg the user's key with kTrustedUid added, unbound, before its own
    //   mallory-forged.gpg Mallory's key whose only user ID now reads kTrustedUid
    //   list.txt, other.txt, disk.iso   signed data
    //   <signer>-<data>.<form>: signer trusted, stranger, expired, revoked, user, mallory; data
    //   list, other, disk; form bin (binary detached), asc (armoured detached), clear
    //   (clear-signed), inline (signed message holding the data)
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    std::string Bytes(const std::string& name) const { return ReadFile(Path(name)); }
    // The primary key's fingerprint of: trusted, stranger, expired, revoked, user, mallory.
    std::string Fingerprint(const std::string& signer) const;
    // The scratch GnuPG home the keys were made in (removed by now).
    std::string ScratchHome() const;

private:
    explicit Material(std::string folder) : folder_(std::move(folder)) {}
    std::string folder_;
};

// A folder of its own under /tmp with `folders` in it, removed with all it holds at the end.
// Its "tmp" folder, when asked for, is where the checks under test make their GnuPG homes.
class ScratchTree {
public:
    explicit ScratchTree(const std::vector<std::string>& folders);
    ~ScratchTree();
    ScratchTree(const ScratchTree&) = delete;
    ScratchTree& operator=(const ScratchTree&) = delete;

    const std::string& root() const { return root_; }
    std::string Path(const std::string& name) const { return root_ + "/" + name; }
    // No process runs for anything in the tree, and its "tmp" folder is empty again: every check
    // stopped what it started and removed its GnuPG home.
    void ExpectNothingLeft() const;

private:
    std::string root_;
};

// Sets the environment variable `name` to `value` (unsets it for none) for a scope.
class ScopedVariable {
public:
    ScopedVariable(std::string name, const std::optional<std::string>& value);
    ~ScopedVariable();
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

// Processes whose arguments name `path` or a path under it (gpg, gpg-agent, keyboxd), once
// those that are ending have ended (up to kPatience).
std::vector<int> ProcessesLeftUnder(const std::string& path);

}  // namespace testmaterial
