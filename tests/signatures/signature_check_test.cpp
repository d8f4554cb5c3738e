// Signatures of checksum files and downloads checked against the trusted keyrings, with keys
// made at test time: every state a signature can end in, hostile signature files, the user's
// keyring present or not, and nothing of the user's changed and no process left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "key_sources.h"
#include "patience.h"
#include "signature_check.h"
#include "signature_packets.h"
#include "test_material.h"

namespace {

namespace fs = std::filesystem;
using signatures::KeySource;
using signatures::Problem;
using signatures::SignatureReport;
using signatures::SignatureState;
using testmaterial::Material;
using testmaterial::ReadFile;
using testmaterial::WriteFile;

// Used twice: as the stem of the dpkg list file written in SetUp, and as the package a report must
// name for the keyring listed there.
constexpr const char* kPackage = "sumwise-test-keyring";

// A stand-in for dpkg-query at `path`: runs `body` when called with "-S" and one more argument,
// else fails.
void WriteQueryProgram(const std::string& path, const std::string& body) {
    WriteFile(path, "#!/bin/sh\n[ $# -eq 2 ] && [ \"$1\" = -S ] || exit 1\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
}

// An OpenPGP key ID of 16 hex digits is the tail of a version 4 fingerprint, so the expected ID is
// cut from the fingerprint. The fingerprint must have at least 16 characters: with fewer, the
// subtraction wraps round and substr throws.
std::string LastSixteen(const std::string& fingerprint) {
    return fingerprint.substr(fingerprint.size() - 16);
}

// A scratch tree per test: a keyring folder holding the trusted keys as a package installed
// them, dpkg's list of that package, the user's GnuPG home with their own key, a download
// folder, and the temporary folder the checks make their GnuPG homes in.
struct Tree : testmaterial::ScratchTree {
    // SetUp puts the keyring, package list and user key in these folders; each test adds its own
    // list, download and signatures.
    Tree() : ScratchTree({"keyrings", "dpkg", "gnupg", "download", "tmp"}) {}
    std::string PackageKeyring() const { return Path("keyrings/sumwise-test.gpg"); }
    std::string List() const { return Path("download/SHA256SUMS"); }
    // Writes over the pubring.gpg that SetUp put there, so a case can swap the user's key after
    // the fixture is ready.
    void UseUserKeyring(const std::string& materialName) const {
        WriteFile(Path("gnupg/pubring.gpg"), Material::Get().Bytes(materialName));
    }
};

class SignatureCheck : public testing::Test {
protected:
    static void SetUpTestSuite() { Material::Get(); }

    void SetUp() override {
        WriteFile(tree_.PackageKeyring(), material().Bytes("package.gpg"));
        WriteQueryProgram(tree_.Path("dpkg/dpkg-query"), "[ \"$2\" = '" + tree_.PackageKeyring() +
                                                             "' ] || exit 1\nprintf '" + kPackage +
                                                             ":amd64: %s\\n' \"$2\"");
        tree_.UseUserKeyring("user.gpg");
        settings_.keyringFolder = tree_.Path("keyrings");
        settings_.userGnupgHome = tree_.Path("gnupg");
        settings_.packageQueryProgram = tree_.Path("dpkg/dpkg-query");
    }

    // Runs after the test body but before the members are destroyed, so the tree still exists and
    // TMPDIR still names its folder when leftovers are looked for.
    void TearDown() override { tree_.ExpectNothingLeft(); }

    static const Material& material() { return Material::Get(); }
    std::string List() const { return tree_.List(); }
    void PutList(const std::string& bytes) const { WriteFile(List(), bytes); }
    // The suffix includes its dot and is appended to the whole list name: ".sig" gives
    // download/SHA256SUMS.sig. A second call with the same suffix writes the same file, which
    // tests use to try several signatures in turn.
    void PutSignature(const std::string& suffix, const std::string& bytes) const {
        WriteFile(List() + suffix, bytes);
    }
    // The path and the bytes are handed over separately: the path leads to the signature files
    // beside the list, the bytes are what gets checked. The list must therefore be written with
    // PutList first.
    signatures::ListCheck CheckList() const {
        return signatures::CheckListSignature(List(), ReadFile(List()), settings_);
    }

    // Must stay declared before tmpdir_, whose initialiser calls tree_.Path. Members are destroyed
    // in reverse order, so the changed TMPDIR also goes out of scope before the tree does.
    const Tree tree_;
    // The checks make their GnuPG homes in the tree.
    const testmaterial::ScopedVariable tmpdir_{"TMPDIR", tree_.Path("tmp")};
    // Tests that need another home, gpg program or time limit copy this and call the check
    // functions directly, since CheckList passes this one.
    signatures::Settings settings_;
};

// The signer a report names: its key ID always, its fingerprint, bound user ID and keyring
// when a trusted keyring holds the key.
void ExpectSigner(const SignatureReport& report, const std::string& signer,
                  const std::string& userId, KeySource::Kind kind) {
    const std::string fingerprint = Material::Get().Fingerprint(signer);
    // Checked for every kind of source, also for a key that no keyring holds: the key ID is then
    // all that identifies the signer.
    EXPECT_EQ(report.keyId, LastSixteen(fingerprint));
    EXPECT_EQ(report.userId, userId);
    EXPECT_EQ(report.source.kind, kind);
    // Without the key the report must leave the full fingerprint empty instead of offering one
    // that no keyring confirms.
    if (kind == KeySource::Kind::None) {
        EXPECT_EQ(report.fingerprint, "");
    } else {
        EXPECT_EQ(report.fingerprint, fingerprint);
    }
}

// Good detached signatures in every name and form they are published in.
class DetachedForms : public SignatureCheck,
                      public testing::WithParamInterface<std::tuple<const char*, const char*>> {};

TEST_P(DetachedForms, GoodSignatureNamesTheSignerAndTheKeyringPackage) {
    const auto [suffix, form] = GetParam();
    PutList(material().Bytes("list.txt"));
    PutSignature(suffix, material().Bytes(std::string("trusted-list.") + form));
    const signatures::ListCheck check = CheckList();
    EXPECT_EQ(check.report.state, SignatureState::Good);
    EXPECT_EQ(check.report.signatureFile, List() + suffix);
    EXPECT_FALSE(check.report.clearSigned);
    EXPECT_EQ(check.report.signatureCount, 1u);
    ExpectSigner(check.report, "trusted", testmaterial::kTrustedUid, KeySource::Kind::KeyringFile);
    EXPECT_EQ(check.report.source.keyring, tree_.PackageKeyring());
    EXPECT_EQ(check.report.source.package, kPackage);
    EXPECT_EQ(check.text, material().Bytes("list.txt"));
}

// Four suffixes times two forms make eight tests.
INSTANTIATE_TEST_SUITE_P(SuffixesAndForms, DetachedForms,
                         testing::Combine(testing::Values(".sign", ".gpg", ".asc", ".sig"),
                                          testing::Values("bin", "asc")));

// One list and its signature files, as a case arranges them; the fixture's keyrings may be
// changed too.
struct ListCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    // Called after SetUp and before anything is written to the download folder. It fills in the
    // list's bytes and a map from suffix to signature bytes; an empty map leaves the list without
    // signature files. The tree is passed so that a case can also swap or rename keyrings.
    std::function<void(const Tree&, std::string& list,
                       std::map<std::string, std::string>& signatureFiles)>
        arrange;
    SignatureState state;
    // In this table each Unreadable case has a problem that says why, and the other states have
    // Problem::None.
    Problem problem;
    // The signer named: material key name, expected user ID, where its key is; signer empty
    // for none.
    const char* signer;
    // Empty where no bound user ID may be named, which includes a key that is found but has no
    // usable one.
    const char* userId;
    KeySource::Kind source;
};

// GoogleTest calls this to show the parameter in its messages; without it the struct would be
// printed as raw bytes.
void PrintTo(const ListCase& listCase, std::ostream* out) {
    *out << listCase.name;
}

// Gives back a copy of the same length that surely differs in one byte: an 'a' becomes 'b' and
// anything else becomes 'a'. An index past the end throws, so the text must be longer than `at`.
std::string Changed(std::string text, std::size_t at) {
    text.at(at) = text.at(at) == 'a' ? 'b' : 'a';
    return text;
}

class ListSignatures : public SignatureCheck, public testing::WithParamInterface<ListCase> {};

// A list with detached signature bytes `signature` in LIST.sig.
auto Signed(const char* materialName) {
    // Only the pointer is captured, so the name must outlive the table, as string literals do.
    // Some cases below also call the returned function themselves after changing a keyring.
    return
        [materialName](const Tree&, std::string& list, std::map<std::string, std::string>& files) {
            list = Material::Get().Bytes("list.txt");
            files[".sig"] = Material::Get().Bytes(materialName);
        };
}

// A list with LIST.sig made by `change` from the trusted binary signature.
auto SignatureChanged(std::function<std::string(std::string)> change) {
    // The change is applied when the case runs, not when the table is built, so it can start from
    // a signature that exists only then.
    return [change](const Tree&, std::string& list, std::map<std::string, std::string>& files) {
        list = Material::Get().Bytes("list.txt");
        files[".sig"] = change(Material::Get().Bytes("trusted-list.bin"));
    };
}

const ListCase kListCases[] = {
    {"ClearSigned",
     [](const Tree&, std::string& list, auto&) {
         // The signature is inside the list itself, so no signature file is added.
         list = Material::Get().Bytes("trusted-list.clear");
     },
     SignatureState::Good, Problem::None, "trusted", testmaterial::kTrustedUid,
     KeySource::Kind::KeyringFile},
    {"OneByteOfTheListChanged",
     [](const Tree&, std::string& list, auto& files) {
         // The signature is untouched and its key is known, so the result is Bad and still names
         // the signer.
         list = Changed(Material::Get().Bytes("list.txt"), 10);
         files[".sign"] = Material::Get().Bytes("trusted-list.bin");
     },
     SignatureState::Bad, Problem::None, "trusted", testmaterial::kTrustedUid,
     KeySource::Kind::KeyringFile},
    {"OneByteOfTheClearSignedTextChanged",
     [](const Tree&, std::string& list, auto&) {
         std::string clear = Material::Get().Bytes("trusted-list.clear");
         // The headers of a clear-signed message end at the first blank line, so the signed text
         // starts two characters after the position found. Changing the byte 10 further on leaves
         // the headers and the signature block as they were.
         const std::size_t text = clear.find("\n\n") + 2;
         list = Changed(clear, text + 10);
     },
     SignatureState::Bad, Problem::None, "trusted", testmaterial::kTrustedUid,
     KeySource::Kind::KeyringFile},
    {"GoodSignatureOverAnotherFile", Signed("trusted-other.bin"), SignatureState::Bad,
     Problem::None, "trusted", testmaterial::kTrustedUid, KeySource::Kind::KeyringFile},
    {"SignedMessageOfOtherDataInPlaceOfADetachedSignature", Signed("trusted-other.inline"),
     SignatureState::Unreadable, Problem::NoSignature, "", "", KeySource::Kind::None},
    {"ClearSignedListInPlaceOfADetachedSignature", Signed("trusted-list.clear"),
     SignatureState::Unreadable, Problem::NoSignature, "", "", KeySource::Kind::None},
    {"KeyInNoTrustedKeyring", Signed("stranger-list.bin"), SignatureState::UnknownKey,
     Problem::None, "stranger", "", KeySource::Kind::None},
    {"ExpiredKey", Signed("expired-list.bin"), SignatureState::ExpiredKey, Problem::None, "expired",
     testmaterial::kExpiredUid, KeySource::Kind::KeyringFile},
    {"RevokedKey", Signed("revoked-list.bin"), SignatureState::RevokedKey, Problem::None, "revoked",
     testmaterial::kRevokedUid, KeySource::Kind::KeyringFile},
    {"KeyInTheUsersKeyring", Signed("user-list.bin"), SignatureState::Good, Problem::None, "user",
     testmaterial::kUserUid, KeySource::Kind::UserKeyring},
    {"UnboundUserIdAddedToTheUsersKey",
     [](const Tree& tree, std::string& list, auto& files) {
         tree.UseUserKeyring("user-extra-uid.gpg");
         Signed("user-list.bin")(tree, list, files);
     },
     SignatureState::Good, Problem::None, "user", testmaterial::kUserUid,
     KeySource::Kind::UserKeyring},
    {"KeyWhoseOnlyUserIdIsForged",
     [](const Tree& tree, std::string& list, auto& files) {
         tree.UseUserKeyring("mallory-forged.gpg");
         Signed("mallory-list.bin")(tree, list, files);
     },
     SignatureState::Unreadable, Problem::UnusableKey, "mallory", "", KeySource::Kind::UserKeyring},
    {"GoodAndUnknownSignatures",
     [](const Tree&, std::string& list, auto& files) {
         list = Material::Get().Bytes("list.txt");
         files[".sig"] =
             Material::Get().Bytes("trusted-list.bin") + Material::Get().Bytes("stranger-list.bin");
     },
     SignatureState::UnknownKey, Problem::None, "stranger", "", KeySource::Kind::None},
    {"GoodAndBadSignatures",
     [](const Tree&, std::string& list, auto& files) {
         list = Material::Get().Bytes("list.txt");
         files[".sig"] =
             Material::Get().Bytes("trusted-list.bin") + Material::Get().Bytes("trusted-other.bin");
     },
     SignatureState::Bad, Problem::None, "trusted", testmaterial::kTrustedUid,
     KeySource::Kind::KeyringFile},
    {"GoodSignatureFileAndBadSignatureFile",
     [](const Tree&, std::string& list, auto& files) {
         list = Material::Get().Bytes("list.txt");
         files[".sign"] = Material::Get().Bytes("trusted-list.bin");
         files[".asc"] = Material::Get().Bytes("trusted-other.bin");
     },
     SignatureState::Bad, Problem::None, "trusted", testmaterial::kTrustedUid,
     KeySource::Kind::KeyringFile},
    {"MoreSignaturesThanAllowed", SignatureChanged([](std::string signature) {
         std::string many;
         for (std::size_t copy = 0; copy <= signatures::kMaxSignatures; ++copy) {
             many += signature;
         }
         return many;
     }),
     // Refused before gpg verifies any: no signer is known.
     SignatureState::Unreadable, Problem::TooManySignatures, "", "", KeySource::Kind::None},
    {"HugeSignatureFile", SignatureChanged([](std::string signature) {
         return signature + std::string(signatures::kMaxSignatureBytes, 'x');
     }),
     SignatureState::Unreadable, Problem::TooLarge, "", "", KeySource::Kind::None},
    {"TruncatedSignature", SignatureChanged([](std::string signature) {
         return signature.substr(0, signature.size() / 2);
     }),
     SignatureState::Unreadable, Problem::NoSignature, "", "", KeySource::Kind::None},
    {"SignatureClaimingAnotherPublicKeyAlgorithm", SignatureChanged([](std::string signature) {
         signature.at(4) = 99;  // version, class, then the public key algorithm
         return signature;
     }),
     SignatureState::Unreadable, Problem::UnsupportedAlgorithm, "trusted",
     testmaterial::kTrustedUid, KeySource::Kind::KeyringFile},
    {"SignatureClaimingAnotherHashAlgorithm", SignatureChanged([](std::string signature) {
         signature.at(5) = 99;
         return signature;
     }),
     SignatureState::Unreadable, Problem::NoSignature, "", "", KeySource::Kind::None},
    {"RandomBytes", SignatureChanged([](std::string signature) {
         for (std::size_t at = 0; at < signature.size(); ++at) {
             signature[at] = static_cast<char>(at * 131 + 7);
         }
         return signature;
     }),
     SignatureState::Unreadable, Problem::NoSignature, "", "", KeySource::Kind::None},
    {"EmptySignatureFile", SignatureChanged([](std::string) { return std::string(); }),
     SignatureState::Unreadable, Problem::NoSignature, "", "", KeySource::Kind::None},
    {"BrokenArmour",
     [](const Tree&, std::string& list, auto& files) {
         list = Material::Get().Bytes("list.txt");
         std::string armoured = Material::Get().Bytes("trusted-list.asc");
         const std::size_t body = armoured.find("\n\n") + 2;
         armoured.replace(body + 4, 3, "!!!");
         files[".asc"] = armoured;
     },
     SignatureState::Unreadable, Problem::NoSignature, "", "", KeySource::Kind::None},
    {"ArmourCutShort",
     [](const Tree&, std::string& list, auto& files) {
         list = Material::Get().Bytes("list.txt");
         std::string armoured = Material::Get().Bytes("trusted-list.asc");
         files[".asc"] = armoured.substr(0, armoured.size() / 2);
     },
     SignatureState::Unreadable, Problem::NoSignature, "", "", KeySource::Kind::None},
    {"KeyringOfRemovedKeysIsNotTrusted",
     [](const Tree& tree, std::string& list, auto& files) {
         fs::rename(tree.PackageKeyring(), tree.Path("keyrings/sumwise-removed-keys.gpg"));
         Signed("trusted-list.bin")(tree, list, files);
     },
     SignatureState::UnknownKey, Problem::None, "trusted", "", KeySource::Kind::None},
};

TEST_P(ListSignatures, StateAndSigner) {
    const ListCase& listCase = GetParam();
    std::string list;
    std::map<std::string, std::string> signatureFiles;
    // Must come before the writes below, since it fills both variables and may change the keyrings
    // that the check will read.
    listCase.arrange(tree_, list, signatureFiles);
    PutList(list);
    for (const auto& [suffix, bytes] : signatureFiles) {
        PutSignature(suffix, bytes);
    }
    const SignatureReport report = CheckList().report;
    EXPECT_EQ(report.state, listCase.state);
    // The detail is printed on failure because the problem's number says little about what GnuPG
    // answered.
    EXPECT_EQ(report.problem, listCase.problem) << report.detail;
    // The key ID, fingerprint and source are compared only where the case names a signer; for the
    // others the user ID must be empty.
    if (*listCase.signer != '\0') {
        ExpectSigner(report, listCase.signer, listCase.userId, listCase.source);
    } else {
        EXPECT_EQ(report.userId, "");
    }
    // No user ID that its key does not bind is ever named.
    if (std::string_view(listCase.userId) != testmaterial::kTrustedUid) {
        // The string_view in the condition makes it compare the text; two plain pointers would be
        // compared by address.
        EXPECT_NE(report.userId, testmaterial::kTrustedUid);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ListSignatures, testing::ValuesIn(kListCases),
                         [](const testing::TestParamInfo<ListCase>& info) {
                             return std::string(info.param.name);
                         });

// Text around a clear-signed part is never returned as the list's text, whatever the state.
TEST_F(SignatureCheck, TextOutsideTheSignedPartIsNotReturned) {
    const std::string clear = material().Bytes("trusted-list.clear");
    // Shaped like a real line of a SHA-256 list, with 64 hex digits, two spaces and a name, so a
    // parser would accept it if it ever got through.
    const std::string evil = std::string(64, 'e') + "  disk.iso\n";
    // A second complete clear-signed block: its text is the added line, and its signature is
    // copied from the real message and so does not cover it.
    const std::string second = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA512\n\n" + evil +
                               clear.substr(clear.find("-----BEGIN PGP SIGNATURE-----"));
    struct Wrapping {
        std::string list;
        SignatureState state;
    };
    // Text before or after a single signed block is dropped and the list stays Good. Two blocks
    // are refused even when both are good, as in the last row, where the added line stands between
    // two copies of the real message.
    const Wrapping wrappings[] = {
        {evil + clear, SignatureState::Good},
        {clear + evil, SignatureState::Good},
        {evil + clear + evil, SignatureState::Good},
        {clear + second, SignatureState::Unreadable},
        {clear + evil + clear, SignatureState::Unreadable},
    };
    for (const Wrapping& wrapping : wrappings) {
        PutList(wrapping.list);
        const signatures::ListCheck check = CheckList();
        EXPECT_EQ(check.report.state, wrapping.state) << wrapping.list;
        // Holds for the refused lists as well: the form is recognised even where the signature
        // cannot be accepted.
        EXPECT_TRUE(check.report.clearSigned);
        EXPECT_EQ(check.text.find(evil), std::string::npos) << wrapping.list;
        // For a refused list, only the absence of the added line is required, not any particular
        // text.
        if (wrapping.state == SignatureState::Good) {
            EXPECT_EQ(check.text, material().Bytes("list.txt"));
        }
    }
}

TEST_F(SignatureCheck, ListWithoutSignatureIsGivenBackAsItIs) {
    PutList(material().Bytes("list.txt"));
    // A signature file beside another name does not count.
    WriteFile(tree_.Path("download/SHA512SUMS.sig"), material().Bytes("trusted-list.bin"));
    const signatures::ListCheck check = CheckList();
    EXPECT_EQ(check.report.state, SignatureState::None);
    EXPECT_EQ(check.report.signatureFile, "");
    // The whole text comes back although nothing vouches for it, so a caller has to look at the
    // state and not at whether there is text.
    EXPECT_EQ(check.text, material().Bytes("list.txt"));
}

// A list from standard input has no folder: only a clear signature can be checked.
TEST_F(SignatureCheck, ListFromNoFolderHasOnlyItsClearSignature) {
    PutList(material().Bytes("list.txt"));
    // This signature would make the list Good if its path were passed. The first check below
    // passes none and must end as None, so the file is not found by other means.
    PutSignature(".sig", material().Bytes("trusted-list.bin"));
    EXPECT_EQ(
        signatures::CheckListSignature("", material().Bytes("list.txt"), settings_).report.state,
        SignatureState::None);
    const signatures::ListCheck clear =
        signatures::CheckListSignature("", material().Bytes("trusted-list.clear"), settings_);
    EXPECT_EQ(clear.report.state, SignatureState::Good);
    EXPECT_EQ(clear.text, material().Bytes("list.txt"));
}

// Signature files are read by the rules of checksum files beside a download: never through a
// link, never a FIFO, device or folder.
TEST_F(SignatureCheck, SignatureFilesThatAreNoRegularFilesArePassedOver) {
    PutList(material().Bytes("list.txt"));
    const std::string elsewhere = tree_.Path("elsewhere.sig");
    WriteFile(elsewhere, material().Bytes("trusted-list.bin"));
    // The target of the ".sig" link is in the same folder as the link, while that of ".asc" is
    // outside it: neither may be followed. Its own name is not the list's name plus a suffix, so
    // it is not found by itself either.
    WriteFile(tree_.Path("download/real.sig"), material().Bytes("trusted-list.bin"));
    // Each of the four suffixes gets one kind of file that must be passed over. Opening a FIFO for
    // reading normally waits for a writer, so a check that opened it could hang here.
    ASSERT_EQ(mkfifo((List() + ".sign").c_str(), 0600), 0);
    fs::create_directory(List() + ".gpg");
    fs::create_symlink(elsewhere, List() + ".asc");
    fs::create_symlink("real.sig", List() + ".sig");
    EXPECT_EQ(signatures::FindSignatureFiles(List(), signatures::Signed::List),
              std::vector<std::string>());
    EXPECT_EQ(CheckList().report.state, SignatureState::None);
    // Removes the link and not its target, which frees the name for a link to a device.
    fs::remove(List() + ".asc");
    fs::create_symlink("/dev/null", List() + ".asc");
    EXPECT_EQ(CheckList().report.state, SignatureState::None);
}

TEST_F(SignatureCheck, SignatureFilesAreFoundByTheirPublishedNames) {
    PutList(material().Bytes("list.txt"));
    // The files are made in another order than the one expected below, so the result must follow a
    // fixed order of suffixes. The content does not matter to the search, and ".sha256" is there
    // to be ignored.
    for (const char* suffix : {".sig", ".asc", ".gpg", ".sign", ".sha256"}) {
        PutSignature(suffix, "x");
    }
    EXPECT_EQ(signatures::FindSignatureFiles(List(), signatures::Signed::List),
              (std::vector<std::string>{List() + ".sign", List() + ".gpg", List() + ".asc",
                                        List() + ".sig"}));
    // NAME.gpg beside a download may be an encrypted copy of it.
    EXPECT_EQ(signatures::FindSignatureFiles(List(), signatures::Signed::Download),
              (std::vector<std::string>{List() + ".sig", List() + ".asc"}));
}

// The user's keyring is optional: without it, keys of the keyring folder still count and
// the user's key counts no more.
TEST_F(SignatureCheck, UsersKeyringAbsent) {
    PutList(material().Bytes("list.txt"));
    // Where the user's home is not given, it is looked for by GNUPGHOME, else HOME.
    const testmaterial::ScopedVariable gnupgHome("GNUPGHOME", std::nullopt);
    // This folder exists but has no .gnupg in it, so the fallback to HOME finds no keyring. It
    // also keeps the real home of whoever runs the tests out of the result.
    const testmaterial::ScopedVariable homeFolder("HOME", tree_.Path("download"));
    struct Home {
        const char* name;
        // A missing value asks for the lookup in the environment; a given one is used in its
        // place.
        std::optional<std::string> userGnupgHome;
    };
    const Home homes[] = {
        {"no such folder", tree_.Path("no-gnupg")},
        {"none", std::string()},
        {"no GNUPGHOME, HOME without .gnupg", std::nullopt},
    };
    for (const Home& home : homes) {
        signatures::Settings settings = settings_;
        settings.userGnupgHome = home.userGnupgHome;
        // Each home is tried with both signatures, written one after the other to the same file.
        // The user's key must have become unknown, while the package's key still gives Good.
        PutSignature(".sig", material().Bytes("user-list.bin"));
        EXPECT_EQ(signatures::CheckListSignature(List(), ReadFile(List()), settings).report.state,
                  SignatureState::UnknownKey)
            << home.name;
        PutSignature(".sig", material().Bytes("trusted-list.bin"));
        EXPECT_EQ(signatures::CheckListSignature(List(), ReadFile(List()), settings).report.state,
                  SignatureState::Good)
            << home.name;
    }
}

TEST_F(SignatureCheck, UsersKeyringAsKeyboxAndFromGnupghome) {
    PutList(material().Bytes("list.txt"));
    PutSignature(".sig", material().Bytes("user-list.bin"));
    // Leaves the keybox as the only keyring in the user's home, so a Good result can only come
    // from it.
    fs::remove(tree_.Path("gnupg/pubring.gpg"));
    WriteFile(tree_.Path("gnupg/pubring.kbx"), material().Bytes("user.kbx"));
    const testmaterial::ScopedVariable gnupgHome("GNUPGHOME", tree_.Path("gnupg"));
    signatures::Settings settings = settings_;
    // Emptying the setting makes the check look at GNUPGHOME, set just above to the same folder.
    settings.userGnupgHome.reset();
    const SignatureReport report =
        signatures::CheckListSignature(List(), ReadFile(List()), settings).report;
    EXPECT_EQ(report.state, SignatureState::Good);
    ExpectSigner(report, "user", testmaterial::kUserUid, KeySource::Kind::UserKeyring);
    EXPECT_EQ(report.source.keyring, tree_.Path("gnupg/pubring.kbx"));
    // The dpkg list in the tree does not have this path, so no package is named.
    EXPECT_EQ(report.source.package, "");
}

// Every file under `folder` with its type, mode, time and content.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        // lstat describes a link itself, so a file replaced by a link to an equal one would show
        // in the mode.
        lstat(entry.path().c_str(), &info);
        files[entry.path()] = std::to_string(info.st_mode) + " " +
                              std::to_string(info.st_mtim.tv_sec) + "." +
                              std::to_string(info.st_mtim.tv_nsec) + " " + ReadFile(entry.path());
    }
    return files;
}

// gpg reads the user's keyring and the keyring folder and changes nothing in either: no lock,
// no trust database, no key imported.
TEST_F(SignatureCheck, NothingOfTheUsersChanges) {
    PutList(material().Bytes("list.txt"));
    // The home now has both pubring.gpg and pubring.kbx, so both formats are watched for changes.
    WriteFile(tree_.Path("gnupg/pubring.kbx"), material().Bytes("user.kbx"));
    // Taken after the last write of the test's own, or that write would count as a change.
    const auto userBefore = Snapshot(tree_.Path("gnupg"));
    const auto keyringsBefore = Snapshot(tree_.Path("keyrings"));
    // One key from the user's keyring, one from the package's and one from neither, so that a
    // failed search for a key is covered too.
    for (const char* signature : {"user-list.bin", "trusted-list.bin", "stranger-list.bin"}) {
        PutSignature(".sig", material().Bytes(signature));
        // The result is dropped on purpose: only what the check leaves behind matters here.
        CheckList();
    }
    EXPECT_EQ(Snapshot(tree_.Path("gnupg")), userBefore);
    EXPECT_EQ(Snapshot(tree_.Path("keyrings")), keyringsBefore);
}

// gpg says which key signed, never which keyring holds it: the report names the first keyring
// in order that does, among several.
TEST_F(SignatureCheck, KeyringThatHoldsTheKeyIsNamed) {
    fs::remove(tree_.PackageKeyring());
    // The prefixes fix the order of the names. The user's key is in a- and d-, and mallory's in b-
    // and e-, so naming a later holder would fail. The package's key is only in c-, which is
    // neither first nor last.
    const std::pair<const char*, const char*> keyrings[] = {
        {"a-user.gpg", "user.gpg"},       {"b-mallory.gpg", "mallory.gpg"},
        {"c-package.gpg", "package.gpg"}, {"d-user.gpg", "user.gpg"},
        {"e-mallory.gpg", "mallory.gpg"},
    };
    for (const auto& [name, materialName] : keyrings) {
        WriteFile(tree_.Path(std::string("keyrings/") + name), material().Bytes(materialName));
    }
    PutList(material().Bytes("list.txt"));
    // The user's key is also in the user's own keyring from SetUp, yet a-user.gpg is expected: the
    // keyring folder comes before the user's home.
    const std::pair<const char*, std::string> signers[] = {
        {"trusted-list.bin", tree_.Path("keyrings/c-package.gpg")},
        {"user-list.bin", tree_.Path("keyrings/a-user.gpg")},
        {"mallory-list.bin", tree_.Path("keyrings/b-mallory.gpg")},
    };
    for (const auto& [signature, keyring] : signers) {
        PutSignature(".sig", material().Bytes(signature));
        const SignatureReport report = CheckList().report;
        EXPECT_EQ(report.state, SignatureState::Good) << signature;
        EXPECT_EQ(report.source.kind, KeySource::Kind::KeyringFile) << signature;
        EXPECT_EQ(report.source.keyring, keyring) << signature;
    }
}

// A file in the keyring folder that is no binary keyring (armoured, empty, anything else)
// keeps the others usable.
TEST_F(SignatureCheck, KeyringFilesThatAreNoKeyringsAreBorne) {
    // The names of these three files sort before sumwise-test.gpg, so a search in name order meets
    // them first and must go on to the real keyring.
    WriteFile(tree_.Path("keyrings/a-empty.gpg"), "");
    WriteFile(tree_.Path("keyrings/b-armoured.gpg"), material().Bytes("trusted-list.asc"));
    WriteFile(tree_.Path("keyrings/c-text.gpg"), "not a keyring\n");
    PutList(material().Bytes("list.txt"));
    PutSignature(".sig", material().Bytes("trusted-list.bin"));
    const SignatureReport report = CheckList().report;
    EXPECT_EQ(report.state, SignatureState::Good) << report.detail;
    EXPECT_EQ(report.source.keyring, tree_.PackageKeyring());
}

TEST_F(SignatureCheck, KeyringOfNoKnownPackageIsNamedByItsPathAlone) {
    WriteQueryProgram(tree_.Path("dpkg/dpkg-query"),
                      "echo \"dpkg-query: no path found matching pattern $2\" >&2; exit 1");
    PutList(material().Bytes("list.txt"));
    PutSignature(".sig", material().Bytes("trusted-list.bin"));
    const SignatureReport report = CheckList().report;
    EXPECT_EQ(report.state, SignatureState::Good);
    EXPECT_EQ(report.source.keyring, tree_.PackageKeyring());
    EXPECT_EQ(report.source.package, "");
}

// A detached signature over the download itself.
struct DownloadCase {
    const char* name;
    // Empty where no signature file is to be written; `signature` is then not used.
    const char* suffix;
    const char* signature;
    bool changeTheDownload;
    SignatureState state;
};

class DownloadSignatures : public SignatureCheck,
                           public testing::WithParamInterface<DownloadCase> {};

TEST_P(DownloadSignatures, State) {
    const DownloadCase& download = GetParam();
    const std::string disk = tree_.Path("download/disk.iso");
    // One changed byte at index 1000 keeps the size the same, so only the content can give it
    // away. The material must be longer than 1000 bytes, or Changed throws.
    WriteFile(disk, download.changeTheDownload ? Changed(material().Bytes("disk.iso"), 1000)
                                               : material().Bytes("disk.iso"));
    if (*download.suffix != '\0') {
        WriteFile(disk + download.suffix, material().Bytes(download.signature));
    }
    const SignatureReport report = signatures::CheckDownloadSignature(disk, settings_);
    EXPECT_EQ(report.state, download.state);
    // The signature file and the signer are compared for good signatures only; the other cases
    // settle the state alone.
    if (download.state == SignatureState::Good) {
        EXPECT_EQ(report.signatureFile, disk + download.suffix);
        ExpectSigner(report, "trusted", testmaterial::kTrustedUid, KeySource::Kind::KeyringFile);
    }
}

void PrintTo(const DownloadCase& download, std::ostream* out) {
    *out << download.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadSignatures,
    testing::Values(
        DownloadCase{"BinaryBeside", ".sig", "trusted-disk.bin", false, SignatureState::Good},
        DownloadCase{"ArmouredBeside", ".asc", "trusted-disk.asc", false, SignatureState::Good},
        DownloadCase{"DownloadChanged", ".sig", "trusted-disk.bin", true, SignatureState::Bad},
        DownloadCase{"SignatureOfAnotherFile", ".sig", "trusted-list.bin", false,
                     SignatureState::Bad},
        DownloadCase{"NoSignature", "", "", false, SignatureState::None}),
    [](const testing::TestParamInfo<DownloadCase>& info) { return std::string(info.param.name); });

// A program in place of gpg that answers GPGME's question for its version and then runs the
// Perl statements `action`.
std::string FakeGpg(const Tree& tree, const std::string& action) {
    const std::string path = tree.Path("fake-gpg");
    WriteFile(path,
              "#!/usr/bin/perl\n"
              "if (grep { $_ eq '--version' } @ARGV) {\n"
              "    print \"gpg (GnuPG) 2.2.40\\nlibgcrypt 1.10.1\\n\";\n"
              "    exit 0;\n"
              "}\n" +
                  action + "\n");
    // The file is run as a program, so it needs the execute bit.
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// Checks run at once on several threads, each with its own GnuPG home.
TEST_F(SignatureCheck, ChecksRunAtOnceOnSeveralThreads) {
    PutList(material().Bytes("list.txt"));
    PutSignature(".sig", material().Bytes("trusted-list.bin"));
    const std::string disk = tree_.Path("download/disk.iso");
    WriteFile(disk, material().Bytes("disk.iso"));
    WriteFile(disk + ".sig", material().Bytes("trusted-disk.bin"));
    // Sized before the threads start and never resized, so each thread can write its own element
    // without a lock. The starting value None makes an element that was never set fail the
    // comparison at the end.
    std::vector<SignatureState> states(4, SignatureState::None);
    std::vector<std::thread> threads;
    for (std::size_t index = 0; index < states.size(); ++index) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run; the rest is shared by reference and only read, apart from `states`.
        threads.emplace_back([&, index] {
            // Threads 0 and 2 check the list, and threads 1 and 3 the download, so both kinds of
            // check overlap.
            states[index] = index % 2 == 0
                                ? CheckList().report.state
                                : signatures::CheckDownloadSignature(disk, settings_).state;
        });
    }
    // All threads must be joined before `states` is read, and before the locals they refer to go
    // out of scope.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(states, std::vector<SignatureState>(4, SignatureState::Good));
}

// gpg may end before it has read all of a large download (here after 64 KiB, once the pipe of
// signed data is full again); GPGME's next write to it then fails. That must end the check,
// neither kill the program with SIGPIPE nor leave SIGPIPE ignored or blocked.
TEST_F(SignatureCheck, GpgEndingEarlyRaisesNoSigpipe) {
    struct sigaction before {};
    sigaction(SIGPIPE, nullptr, &before);
    // If SIGPIPE were already ignored, the failing write could not kill the program and the test
    // would prove nothing, so it stops here.
    ASSERT_EQ(before.sa_handler, SIG_DFL);
    const std::string disk = tree_.Path("download/disk.iso");
    // 8 MiB is far more than the 64 KiB the program reads plus what a pipe holds, so there is
    // still data to write when it ends.
    WriteFile(disk, std::string(8u << 20, 'd'));
    WriteFile(disk + ".sig", material().Bytes("trusted-disk.bin"));
    // The program below reads 65536 bytes, then asks every 10 ms how much waits in the pipe, and
    // ends once that is 65536 again. By then the writer has filled the pipe a second time and has
    // more to send, so its next write meets a closed pipe, whatever the timing.
    signatures::Settings settings = settings_;
    // The signed data comes last, as "-&FD".
    settings.gpgProgram = FakeGpg(tree_,
                                  "my ($fd) = $ARGV[-1] =~ /^-&(\\d+)$/;\n"
                                  "open(my $data, '<&=', $fd) or exit 3;\n"
                                  "sysread($data, my $part, 65536);\n"
                                  "my $held = pack('L', 0);\n"
                                  "do {\n"
                                  "    select(undef, undef, undef, 0.01);\n"
                                  "    ioctl($data, 0x541B, $held);  # FIONREAD\n"
                                  "} until unpack('L', $held) >= 65536;\n"
                                  "exit 2;");
    const SignatureReport report = signatures::CheckDownloadSignature(disk, settings);
    // Getting here at all shows that the signal did not end the process; what follows looks at the
    // state left behind.
    EXPECT_EQ(report.state, SignatureState::Unreadable);
    struct sigaction after {};
    sigaction(SIGPIPE, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_DFL);
    sigset_t blocked;
    // With no new set given, this only reads the calling thread's mask and changes nothing,
    // whatever the first argument.
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    EXPECT_EQ(sigismember(&blocked, SIGPIPE), 0);
}

// GPGME waits for gpg without a limit: a gpg that hangs is stopped once it has made no
// progress for the stall limit, and the check ends as timed out; also while the pipe of a
// download's data to it is full.
TEST_F(SignatureCheck, StalledGpgIsStopped) {
    signatures::Settings settings = settings_;
    // In Perl, sleep without a number never ends by itself, so only the stall limit can end the
    // check.
    settings.gpgProgram = FakeGpg(tree_, "sleep;");
    // Short, so the test does not take long; it is set in the copy and applies to both checks
    // below.
    settings.stallLimit = std::chrono::milliseconds(200);
    PutList(material().Bytes("list.txt"));
    PutSignature(".sig", material().Bytes("trusted-list.bin"));
    const SignatureReport list =
        signatures::CheckListSignature(List(), ReadFile(List()), settings).report;
    EXPECT_EQ(list.state, SignatureState::Unreadable);
    EXPECT_EQ(list.problem, Problem::TimedOut);

    const std::string disk = tree_.Path("download/disk.iso");
    // 1 MiB does not fit into a pipe that nobody reads, so this time the hang comes while data is
    // still being written, whereas the short list above can fit as a whole.
    WriteFile(disk, std::string(1u << 20, 'd'));
    WriteFile(disk + ".sig", material().Bytes("trusted-disk.bin"));
    const SignatureReport download = signatures::CheckDownloadSignature(disk, settings);
    EXPECT_EQ(download.state, SignatureState::Unreadable);
    EXPECT_EQ(download.problem, Problem::TimedOut);
}

// `copies` of the trusted binary signature over list.txt, one after the other.
std::string ManySignatures(std::size_t copies) {
    std::string many;
    for (std::size_t copy = 0; copy < copies; ++copy) {
        many += Material::Get().Bytes("trusted-list.bin");
    }
    return many;
}

// `bytes` armoured as a signature, with a header line and a checksum line (not checked here).
std::string Armoured(const std::string& bytes) {
    constexpr std::string_view kDigits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string base64;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        std::uint32_t group = 0;
        for (std::size_t index = 0; index < 3; ++index) {
            group = (group << 8) |
                    (at + index < bytes.size() ? static_cast<unsigned char>(bytes[at + index]) : 0);
        }
        const std::size_t digits = std::min<std::size_t>(bytes.size() - at, 3) + 1;
        for (std::size_t index = 0; index < 4; ++index) {
            base64 += index < digits ? kDigits[(group >> (18 - 6 * index)) & 0x3f] : '=';
        }
    }
    std::string armoured = "-----BEGIN PGP SIGNATURE-----\nComment: many\n\n";
    for (std::size_t at = 0; at < base64.size(); at += 64) {
        armoured += base64.substr(at, 64) + "\n";
    }
    return armoured + "=AAAA\n-----END PGP SIGNATURE-----\n";
}

// The trusted binary signature with its header rewritten: `header` in place of the old-format
// one-byte header, and `padding` zero bytes after the body (a length gpg would refuse, but
// counted all the same).
std::string Reheaded(const std::string& header, std::size_t padding = 0) {
    const std::string signature = Material::Get().Bytes("trusted-list.bin");
    return header + signature.substr(2) + std::string(padding, '\0');
}

struct PacketCase {
    const char* name;
    std::function<std::string()> file;
    std::size_t signatures;
    bool compressed;
};

void PrintTo(const PacketCase& packetCase, std::ostream* out) {
    *out << packetCase.name;
}

class SignaturePackets : public testing::TestWithParam<PacketCase> {
protected:
    static void SetUpTestSuite() { Material::Get(); }
};

TEST_P(SignaturePackets, AreCounted) {
    const signatures::PacketCount count = signatures::CountSignaturePackets(GetParam().file());
    EXPECT_EQ(count.signatures, GetParam().signatures);
    EXPECT_EQ(count.compressed, GetParam().compressed);
}

// The material's signature packet has an old-format header with a one-byte length of 0x75.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignaturePackets,
    testing::Values(
        PacketCase{"OldFormatOneByteLength", [] { return Reheaded("\x88\x75"); }, 1, false},
        PacketCase{"OldFormatFourByteLength",
                   [] { return Reheaded(std::string("\x8a\0\0\0\x75", 5)); }, 1, false},
        PacketCase{"NewFormatOneByteLength", [] { return Reheaded("\xc2\x75"); }, 1, false},
        // 0x75 + 83 = 200 bytes: (0xc0 - 192) * 256 + 0x08 + 192.
        PacketCase{"NewFormatTwoByteLength", [] { return Reheaded("\xc2\xc0\x08", 83); }, 1, false},
        PacketCase{"NewFormatFiveByteLength",
                   [] { return Reheaded(std::string("\xc2\xff\0\0\0\x75", 6)); }, 1, false},
        PacketCase{"MixedHeaders",
                   [] {
                       return Reheaded("\x88\x75") + Reheaded("\xc2\xc0\x08", 83) +
                              Reheaded("\xc2\x75");
                   },
                   3, false},
        PacketCase{"EightThousand", [] { return ManySignatures(8000); }, 8000, false},
        PacketCase{"CutShort", [] { return ManySignatures(3).substr(0, 200); }, 2, false},
        PacketCase{"Armoured", [] { return Material::Get().Bytes("trusted-list.asc"); }, 1, false},
        PacketCase{"ManyInOneArmour", [] { return Armoured(ManySignatures(100)); }, 100, false},
        PacketCase{"ArmourAfterAByteOrderMark",
                   [] { return "\xef\xbb\xbf" + Armoured(ManySignatures(100)); }, 100, false},
        PacketCase{"ClearSigned", [] { return Material::Get().Bytes("trusted-list.clear"); }, 1,
                   false},
        PacketCase{"SignedMessage", [] { return Material::Get().Bytes("trusted-other.inline"); }, 0,
                   true},
        PacketCase{"Text", [] { return Material::Get().Bytes("list.txt"); }, 0, false}),
    [](const testing::TestParamInfo<PacketCase>& info) { return std::string(info.param.name); });

// More than kMaxSignatures signatures are refused before gpg is started to verify any (this
// gpg only notes that it was started), however they are written.
struct ManyCase {
    const char* name;
    const char* suffix;  // of the signature file beside the list; empty: the list is clear-signed
    std::function<std::string()> bytes;
    std::size_t signatures;
};

void PrintTo(const ManyCase& manyCase, std::ostream* out) {
    *out << manyCase.name;
}

class TooManySignatures : public SignatureCheck, public testing::WithParamInterface<ManyCase> {};

TEST_P(TooManySignatures, AreRefusedBeforeGpgRuns) {
    const ManyCase& manyCase = GetParam();
    if (*manyCase.suffix == '\0') {
        PutList(manyCase.bytes());
    } else {
        PutList(material().Bytes("list.txt"));
        PutSignature(manyCase.suffix, manyCase.bytes());
    }
    const std::string started = tree_.Path("gpg-started");
    signatures::Settings settings = settings_;
    settings.gpgProgram = FakeGpg(tree_, "open(my $note, '>', '" + started + "'); exit 2;");
    const SignatureReport report =
        signatures::CheckListSignature(List(), ReadFile(List()), settings).report;
    EXPECT_EQ(report.state, SignatureState::Unreadable);
    EXPECT_EQ(report.problem, Problem::TooManySignatures);
    EXPECT_EQ(report.signatureCount, manyCase.signatures);
    EXPECT_FALSE(fs::exists(started)) << "gpg was started";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TooManySignatures,
    testing::Values(ManyCase{"Binary", ".sig", [] { return ManySignatures(8000); }, 8000},
                    ManyCase{"Armoured", ".asc", [] { return Armoured(ManySignatures(100)); }, 100},
                    ManyCase{"ClearSigned", "",
                             [] {
                                 const std::string clear =
                                     Material::Get().Bytes("trusted-list.clear");
                                 return clear.substr(0,
                                                     clear.find("-----BEGIN PGP SIGNATURE-----")) +
                                        Armoured(ManySignatures(signatures::kMaxSignatures + 1));
                             },
                             signatures::kMaxSignatures + 1}),
    [](const testing::TestParamInfo<ManyCase>& info) { return std::string(info.param.name); });

// A check is cancelled while gpg runs (this one never ends by itself): gpg is stopped at once,
// not at the stall limit, and the check ends as cancelled with its home removed.
TEST_F(SignatureCheck, CancelledCheckStopsGpg) {
    PutList(material().Bytes("list.txt"));
    PutSignature(".sig", material().Bytes("trusted-list.bin"));
    signatures::Settings settings = settings_;
    settings.gpgProgram = FakeGpg(tree_, "sleep;");
    settings.stallLimit = std::chrono::hours(1);
    std::atomic<bool> cancel{false};
    settings.cancelled = [&cancel] { return cancel.load(); };
    SignatureReport report;
    std::thread check([&] {
        report = signatures::CheckListSignature(List(), ReadFile(List()), settings).report;
    });
    const auto deadline = std::chrono::steady_clock::now() + testsupport::kPatience;
    while (signatures::ProcessesUnder(tree_.Path("tmp")).empty() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    cancel.store(true);
    check.join();
    EXPECT_EQ(report.state, SignatureState::Unreadable);
    EXPECT_EQ(report.problem, Problem::NotAvailable);
    EXPECT_EQ(report.detail, signatures::kCancelledDetail);
}

// The home of a process that died without removing it is removed by the next check; the home
// of a live process, a link of that name and what it names are left alone.
TEST_F(SignatureCheck, HomesOfDeadProcessesAreRemoved) {
    const pid_t dead = fork();
    if (dead == 0) {
        _exit(0);
    }
    ASSERT_GT(dead, 0);
    ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
    const std::string deadHome = tree_.Path("tmp/sumwise-gpg-" + std::to_string(dead) + "-Ab12Cd");
    const std::string liveHome =
        tree_.Path("tmp/sumwise-gpg-" + std::to_string(getppid()) + "-Ef34Gh");
    const std::string link = tree_.Path("tmp/sumwise-gpg-" + std::to_string(dead) + "-Ij56Kl");
    for (const std::string& home : {deadHome, liveHome, tree_.Path("elsewhere")}) {
        fs::create_directory(home);
        WriteFile(home + "/pubring.gpg", "keys");
    }
    fs::create_directory_symlink(tree_.Path("elsewhere"), link);

    PutList(material().Bytes("list.txt"));
    PutSignature(".sig", material().Bytes("trusted-list.bin"));
    EXPECT_EQ(CheckList().report.state, SignatureState::Good);
    EXPECT_FALSE(fs::exists(deadHome));
    EXPECT_EQ(ReadFile(liveHome + "/pubring.gpg"), "keys");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(tree_.Path("elsewhere/pubring.gpg")), "keys");
    fs::remove_all(liveHome);
    fs::remove(link);
}

// Uses no fixture, as it looks at the folder where the keys were made and not at a test's tree.
// Material::Get() is called here too, so the test also works when it is run alone.
TEST(ScratchHome, NoDaemonIsLeftWhereTheKeysWereMade) {
    EXPECT_EQ(testmaterial::ProcessesLeftUnder(Material::Get().ScratchHome()), std::vector<int>());
    EXPECT_FALSE(fs::exists(Material::Get().ScratchHome()));
}

// Which package installed a keyring, as a stand-in for dpkg-query answers: only one well-formed
// line for the very path asked about names one; the path goes as one argument, never to a shell.
TEST(PackageQuery, OnlyOneWellFormedAnswerNamesThePackage) {
    struct Case {
        const char* label;
        std::string path;
        std::string answer;  // the stand-in's script; "$2" is the path asked about
        const char* package;
        std::chrono::milliseconds limit = std::chrono::seconds(60);
    };
    const std::string keyring = "/usr/share/keyrings/a b;$(exit 3)'x.gpg";
    const std::string answer = "printf 'debian-keyring: %s\\n' \"$2\"";
    const Case cases[] = {
        {"Plain", keyring, answer, "debian-keyring"},
        {"WithArchitecture", keyring, "printf 'g++-keyring:amd64: %s\\n' \"$2\"", "g++-keyring"},
        {"SeveralPackages", keyring, "printf 'a-keyring, b-keyring: %s\\n' \"$2\"", ""},
        {"AnotherPath", keyring, "echo 'debian-keyring: /usr/share/keyrings/other.gpg'", ""},
        {"TwoLines", keyring, answer + "; " + answer, ""},
        {"Diversion", keyring, "printf 'diversion by x from: %s\\n' \"$2\"; " + answer, ""},
        {"NoLineEnd", keyring, "printf 'debian-keyring: %s' \"$2\"", ""},
        {"NotAPackageName", keyring, "printf 'Debian Keyring: %s\\n' \"$2\"", ""},
        {"FailingStatus", keyring, answer + "; exit 1", ""},
        {"PatternNotAsked", "/usr/share/keyrings/*.gpg", answer, ""},
        {"RelativeNotAsked", "keyrings/debian.gpg", answer, ""},
        // The answer never comes: the query and what it started are ended at the limit.
        {"NeverAnswers", keyring, "sleep 600; " + answer, "", std::chrono::milliseconds(200)},
    };
    const testmaterial::ScratchTree tree({"bin", "tmp"});
    const std::string program = tree.Path("bin/dpkg-query");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteQueryProgram(program, c.answer);
        EXPECT_EQ(signatures::PackageOfFile(c.path, program, c.limit), c.package);
    }
    EXPECT_EQ(signatures::PackageOfFile(keyring, "", std::chrono::seconds(60)), "");
    EXPECT_EQ(
        signatures::PackageOfFile(keyring, tree.Path("bin/missing"), std::chrono::seconds(60)), "");
    tree.ExpectNothingLeft();
}

}  // namespace
