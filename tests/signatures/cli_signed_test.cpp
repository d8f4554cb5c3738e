// sumwise-cli -c --signed: a checksum file's files are checked only after its signature was
// found good, and only those of its signed text; without the option nothing changes.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "patience.h"
#include "signature_check.h"
#include "test_material.h"

namespace {

using testmaterial::Material;
using testmaterial::Outcome;
using testmaterial::WriteFile;

const std::string kCli = SUMWISE_CLI;

// A download folder with disk.iso and readme.txt, and a GnuPG home whose keyring holds the
// material's trusted, expired and revoked keys (the program reads the user's keyring from
// GNUPGHOME).
class CliSigned : public testing::Test {
protected:
    static void SetUpTestSuite() { Material::Get(); }

    void SetUp() override {
        WriteFile(Path("gnupg/pubring.gpg"), material().Bytes("package.gpg"));
        for (const char* name : {"disk.iso", "readme.txt"}) {
            WriteFile(Path(std::string("download/") + name), material().Bytes(name));
        }
    }

    void TearDown() override { tree_.ExpectNothingLeft(); }

    static const Material& material() { return Material::Get(); }
    std::string Path(const std::string& name) const { return tree_.Path(name); }
    void Put(const std::string& name, const std::string& bytes) const {
        WriteFile(Path("download/" + name), bytes);
    }

    Outcome Cli(const std::vector<std::string>& arguments,
                const std::string& input = "/dev/null") const {
        std::vector<std::string> argv = {kCli};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return testmaterial::Run(argv, {"GNUPGHOME=" + Path("gnupg"), "TMPDIR=" + Path("tmp")},
                                 Path("download"), input);
    }

    std::string Signer() const {
        return "'" + std::string(testmaterial::kTrustedUid) + "' (key " +
               material().Fingerprint("trusted") + ", from your GnuPG keyring " +
               Path("gnupg/pubring.gpg") + ")";
    }

    const testmaterial::ScratchTree tree_{{"gnupg", "download", "tmp"}};
};

constexpr const char* kAllGood = "disk.iso: OK\nreadme.txt: OK\n";

TEST_F(CliSigned, GoodSignatureNamesTheSignerThenChecksTheFiles) {
    Put("SHA256SUMS", material().Bytes("list.txt"));
    Put("SHA256SUMS.sign", material().Bytes("trusted-list.asc"));
    const Outcome outcome = Cli({"-c", "--signed", "SHA256SUMS"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, kAllGood);
    EXPECT_EQ(outcome.err, "sumwise-cli: SHA256SUMS: good signature by " + Signer() + "\n");

    // A file changed after the list was signed still fails as a file.
    Put("readme.txt", "changed\n");
    const Outcome changed = Cli({"-c", "--signed", "SHA256SUMS"});
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(changed.out, "disk.iso: OK\nreadme.txt: FAILED\n");
}

// A list that reads differently the second time (a network mount, a rename between two reads):
// the signature is checked over the bytes the entries come from, so the forged first read fails
// although the genuine list would pass.
TEST_F(CliSigned, AListSwappedAfterItsReadIsCheckedAsRead) {
    Put("disk.iso", "forged download\n");
    const Outcome forged = testmaterial::Run({"sha256sum", "disk.iso"}, {}, Path("download"));
    ASSERT_EQ(forged.status, 0);
    Put("SHA256SUMS", forged.out);
    Put("SHA256SUMS.sign", material().Bytes("trusted-list.asc"));
    Put(".genuine", material().Bytes("list.txt"));
    std::vector<std::string> argv = {kCli, "-c", "--signed", "SHA256SUMS"};
    const Outcome outcome = testmaterial::Run(
        argv,
        {"GNUPGHOME=" + Path("gnupg"), "TMPDIR=" + Path("tmp"), "LD_PRELOAD=" SWAP_SHIM,
         "SUMWISE_SWAP_FILE=" + Path("download/SHA256SUMS"),
         "SUMWISE_SWAP_WITH=" + Path("download/.genuine")},
        Path("download"));
    EXPECT_EQ(testmaterial::ReadFile(Path("download/SHA256SUMS")), material().Bytes("list.txt"))
        << "the genuine list was not put in place after the read";
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("BAD signature"), std::string::npos) << outcome.err;
}

// Only the signed text of a clear-signed list counts: a line put before it is never read.
TEST_F(CliSigned, ClearSignedListIsReadFromItsSignedTextOnly) {
    const std::string forged = std::string(64, 'f') + "  disk.iso\n";
    Put("SHA256SUMS", forged + material().Bytes("trusted-list.clear"));
    const Outcome outcome = Cli({"-c", "--signed", "SHA256SUMS"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, kAllGood);
    EXPECT_EQ(outcome.err, "sumwise-cli: SHA256SUMS: good signature by " + Signer() + "\n");
    // Without the option the unsigned line is read as before, and fails.
    EXPECT_EQ(Cli({"-c", "SHA256SUMS"}).out, "disk.iso: FAILED\n" + std::string(kAllGood));

    // From standard input too.
    const Outcome piped = Cli({"-c", "--signed", "-"}, Path("download/SHA256SUMS"));
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, kAllGood);
}

// A signature that is not good fails the list, says why, and checks no file.
struct Refusal {
    const char* name;
    const char* list;       // material file of the list, or changed: "list.txt" with a byte changed
    const char* signature;  // material file put in SHA256SUMS.sig, or none
    const char* says;       // in what standard error holds
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

class CliSignedRefusals : public CliSigned, public testing::WithParamInterface<Refusal> {};

TEST_P(CliSignedRefusals, NoFileIsChecked) {
    const Refusal& refusal = GetParam();
    std::string list = material().Bytes("list.txt");
    if (std::string_view(refusal.list) == "changed") {
        list[3] = list[3] == 'a' ? 'b' : 'a';
    }
    Put("SHA256SUMS", list);
    if (*refusal.signature != '\0') {
        Put("SHA256SUMS.sig", material().Bytes(refusal.signature));
    }
    for (const bool status : {false, true}) {
        std::vector<std::string> arguments = {"-c", "--signed", "SHA256SUMS"};
        if (status) {
            arguments.insert(arguments.begin(), "--status");
        }
        const Outcome outcome = Cli(arguments);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(refusal.says), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("sumwise-cli: SHA256SUMS: no file was checked\n"),
                  std::string::npos)
            << outcome.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CliSignedRefusals,
    testing::Values(
        Refusal{"ListChanged", "changed", "trusted-list.bin",
                ": BAD signature in SHA256SUMS.sig by"},
        Refusal{"SignatureOverOtherData", "", "trusted-other.bin", ": BAD signature"},
        Refusal{"UnknownKey", "", "stranger-list.bin", ", which is in no trusted keyring"},
        Refusal{"ExpiredKey", "", "expired-list.bin", "but the key or the signature has expired"},
        Refusal{"RevokedKey", "", "revoked-list.bin", "but its owner has revoked the key"},
        Refusal{"BrokenSignature", "", "list.txt",
                "could not be checked: it holds no signature over this file"},
        Refusal{"NoSignature", "", "",
                ": no signature found: no SHA256SUMS.sign, .gpg, .asc, .sig or "
                ".minisig beside it, and it is not clear-signed"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(CliSigned, UnknownKeySaysWhereKeysComeFrom) {
    Put("SHA256SUMS", material().Bytes("list.txt"));
    Put("SHA256SUMS.sig", material().Bytes("stranger-list.bin"));
    const std::string keyId = material().Fingerprint("stranger").substr(24);
    EXPECT_EQ(Cli({"-c", "--signed", "SHA256SUMS"}).err,
              "sumwise-cli: SHA256SUMS: signed with key " + keyId +
                  ", which is in no trusted keyring\n"
                  "sumwise-cli: keys are read from the keyring files in /usr/share/keyrings "
                  "(installed by keyring packages such as debian-keyring) and from your GnuPG "
                  "keyring: install the keyring package of the distribution, or import the key "
                  "with gpg --import once you have checked its fingerprint\n"
                  "sumwise-cli: SHA256SUMS: no file was checked\n");
}

TEST_F(CliSigned, QuietWithStatusOnAGoodSignature) {
    Put("SHA256SUMS", material().Bytes("list.txt"));
    Put("SHA256SUMS.sig", material().Bytes("trusted-list.bin"));
    const Outcome outcome = Cli({"-c", "--status", "--signed", "SHA256SUMS"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
}

// Without --signed a signature beside the list changes nothing: the output is sha256sum's.
TEST_F(CliSigned, WithoutTheOptionTheOutputIsSha256sums) {
    Put("SHA256SUMS", material().Bytes("list.txt"));
    Put("SHA256SUMS.sig", material().Bytes("stranger-list.bin"));
    const Outcome ours = Cli({"-c", "SHA256SUMS"});
    const Outcome theirs =
        testmaterial::Run({"sha256sum", "-c", "SHA256SUMS"}, {}, Path("download"));
    EXPECT_EQ(ours.status, theirs.status);
    EXPECT_EQ(ours.out, theirs.out);
    EXPECT_EQ(ours.err, theirs.err);
}

// As the other options that only go with -c: status 1 and the coreutils tools' message.
TEST_F(CliSigned, SignedIsForCheckingOnly) {
    const Outcome outcome = Cli({"--signed", "disk.iso"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err,
              "sumwise-cli: the --signed option is meaningful only when verifying checksums\n"
              "Try 'sumwise-cli --help' for more information.\n");
}

// Many signatures are refused before gpg sees them, with the signature file named.
TEST_F(CliSigned, EightThousandSignaturesAreRefused) {
    Put("SHA256SUMS", material().Bytes("list.txt"));
    std::string many;
    for (int copy = 0; copy < 8000; ++copy) {
        many += material().Bytes("trusted-list.bin");
    }
    Put("SHA256SUMS.sig", many);
    const Outcome outcome = Cli({"-c", "--signed", "SHA256SUMS"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err,
              "sumwise-cli: SHA256SUMS: the signature in SHA256SUMS.sig could not be checked: it "
              "holds more than 8 signatures\n"
              "sumwise-cli: SHA256SUMS: no file was checked\n");
}

// A signal that comes while gpg checks the signature (gpg is held until stopped) stops gpg and
// removes the private GnuPG home before the program ends: Ctrl+C with status 130 as elsewhere,
// SIGTERM and SIGHUP by the signal itself.
struct SignalCase {
    const char* name;
    int signal;
    int status;
};

void PrintTo(const SignalCase& signalCase, std::ostream* out) {
    *out << signalCase.name;
}

class CliSignedSignals : public CliSigned, public testing::WithParamInterface<SignalCase> {};

TEST_P(CliSignedSignals, StopGpgAndRemoveItsHome) {
    Put("SHA256SUMS", material().Bytes("list.txt"));
    Put("SHA256SUMS.sig", material().Bytes("trusted-list.bin"));
    const int pid = testmaterial::Start(
        {kCli, "-c", "--signed", "SHA256SUMS"},
        {"GNUPGHOME=" + Path("gnupg"), "TMPDIR=" + Path("tmp"), "LD_PRELOAD=" HOLD_SHIM},
        Path("download"));
    ASSERT_GT(pid, 0);
    // Until a gpg runs for a home in tmp.
    const auto deadline = std::chrono::steady_clock::now() + testsupport::kPatience;
    bool gpgRuns = false;
    while (!gpgRuns && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const auto& home : std::filesystem::directory_iterator(Path("tmp"))) {
            gpgRuns = gpgRuns || !signatures::ProcessesUnder(home.path().string()).empty();
        }
    }
    EXPECT_TRUE(gpgRuns) << "no gpg was started";
    kill(pid, GetParam().signal);
    EXPECT_EQ(testmaterial::WaitForExit(pid), GetParam().status);
    // TearDown: no gpg left, and tmp is empty.
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSignedSignals,
                         testing::Values(SignalCase{"Interrupt", SIGINT, 130},
                                         SignalCase{"Terminate", SIGTERM, 128 + SIGTERM},
                                         SignalCase{"HangUp", SIGHUP, 128 + SIGHUP}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
