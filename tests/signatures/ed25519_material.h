// signify and minisign keys made at test time by the tools themselves (no secret key is ever
// committed), once per test program, and signatures they make over given bytes.
#pragma once

#include <string>
#include <vector>

namespace edmaterial {

// The keys: "release" (signify) and "mini" (minisign) are in trustedFolder(); "stranger"
// (signify) and "ministranger" (minisign) are not.
class Ed25519Material {
public:
    static const Ed25519Material& Get();

    // Holds release.pub and mini.pub.
    std::string trustedFolder() const { return root_ + "/keys"; }
    // A public key file by key name, wherever it is.
    std::string PublicKeyPath(const std::string& key) const;
    std::string PublicKey(const std::string& key) const;

    // signify's signature by `key` over `data`: detached, or with `data` embedded after it.
    std::string Signify(const std::string& key, const std::string& data, bool embedded) const;
    // minisign's signature by `key` over `data`: prehashed unless `legacy`.
    std::string Minisign(const std::string& key, const std::string& data, bool legacy,
                         const std::string& trustedComment) const;

private:
    explicit Ed25519Material(std::string root) : root_(std::move(root)) {}
    std::string root_;
};

// Runs `argv` (looked up in PATH) with no input and its output thrown away: its exit status.
int RunTool(const std::vector<std::string>& argv);

std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& bytes);

}  // namespace edmaterial
