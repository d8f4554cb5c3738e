// sumwise-cli -c --signed with signify and minisign signatures: the files of a list are checked
// only after its signature was found good with a key of the user's key folder, and only those of
// the signed bytes, read once.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ed25519_material.h"
#include "scratch_folder.h"

namespace {

using edmaterial::Ed25519Material;

const std::string kCli = SUMWISE_CLI;

const Ed25519Material& material() {
    return Ed25519Material::Get();
}

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// A download folder with readme.txt, and a user key folder (under XDG_CONFIG_HOME) holding the
// trusted keys.
class CliEd25519 : public testing::Test {
protected:
    void SetUp() override {
        Put("readme.txt", "the genuine readme\n");
        // Copies the public keys of release and mini only; the key named stranger stays out of the
        // folder, which is what makes it unknown to the program.
        for (const char* key : {"release", "mini"}) {
            folder_.Write(std::string("config/sumwise/keys/") + key + ".pub",
                          material().PublicKey(key));
        }
        // Taken last because it hashes the readme just written. Tests that change the readme later
        // still hold the list of the genuine bytes.
        genuineList_ = Sha256Line();
    }

    std::string Put(const std::string& name, const std::string& bytes) const {
        return folder_.Write("download/" + name, bytes);
    }
    // OpenBSD's form of a list: "SHA256 (readme.txt) = ...".
    std::string Sha256Line() const {
        // Run works inside the download folder, so the list holds the bare name, which the program
        // later finds from the same folder.
        const Outcome outcome = Run({"sha256sum", "--tag", "readme.txt"}, {});
        EXPECT_EQ(outcome.status, 0);
        return outcome.out;
    }
    std::string KeyFolder() const { return folder_ / "config/sumwise/keys"; }

    // Builds one shell line: enter the download folder, set the variables through env, run the
    // program, and send its two output streams to files outside that folder, which are read back
    // afterwards. Each variable and argument is wrapped in single quotes, so spaces are fine but
    // none may hold a single quote itself.
    Outcome Run(const std::vector<std::string>& argv, const std::vector<std::string>& extra) const {
        std::string command = "cd '" + (folder_ / "download") + "' && env XDG_CONFIG_HOME='" +
                              (folder_ / "config") + "'";
        // Given to env rather than exported by the shell, so a preloaded library is loaded into
        // the started program and not into sh.
        for (const std::string& variable : extra) {
            command += " '" + variable + "'";
        }
        for (const std::string& argument : argv) {
            command += " '" + argument + "'";
        }
        command += " >'" + (folder_ / "out") + "' 2>'" + (folder_ / "err") + "'";
        Outcome outcome;
        outcome.status = edmaterial::RunTool({"sh", "-c", command});
        outcome.out = edmaterial::ReadAll(folder_ / "out");
        outcome.err = edmaterial::ReadAll(folder_ / "err");
        return outcome;
    }
    Outcome Cli(const std::vector<std::string>& arguments,
                const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> argv = {kCli};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return Run(argv, extra);
    }

    testsupport::ScratchFolder folder_{"cli-ed25519"};
    std::string genuineList_;
};

struct GoodForm {
    const char* name;
    const char* named;  // the list named on the command line
    // Where the signature is written; equal to the named list when the signature file itself is
    // given to the program.
    const char* signatureName;
    // The signature file also carries the list, and SHA256 then gets a false digest.
    bool embedded;
    bool minisign;
    bool legacy;
};

void PrintTo(const GoodForm& form, std::ostream* out) {
    *out << form.name;
}

class CliEd25519Good : public CliEd25519, public testing::WithParamInterface<GoodForm> {};

// A good signature names its key file, then the files are checked. The SHA256 beside an
// embedding SHA256.sig says otherwise: the entries come from the signature file.
TEST_P(CliEd25519Good, NamesTheKeyFileThenChecksTheFiles) {
    const GoodForm& form = GetParam();
    const std::string signature =
        form.minisign ? material().Minisign("mini", genuineList_, form.legacy, "release 7.6")
                      : material().Signify("release", genuineList_, form.embedded);
    // Sixty-four zeros form a well-shaped digest that does not fit the readme, so taking the entry
    // from SHA256 would give FAILED where OK is expected.
    Put("SHA256", form.embedded
                      ? std::string("SHA256 (readme.txt) = ") + std::string(64, '0') + "\n"
                      : genuineList_);
    Put(form.signatureName, signature);
    const Outcome outcome = Cli({"-c", "--signed", form.named});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "readme.txt: OK\n");
    const std::string key = form.minisign ? "mini" : "release";
    EXPECT_NE(outcome.err.find(std::string(form.named) + ": good signature by " + key + ".pub"),
              std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("from " + KeyFolder() + "/" + key + ".pub)"), std::string::npos)
        << outcome.err;
    if (form.minisign) {
        EXPECT_NE(outcome.err.find(": trusted comment: release 7.6\n"), std::string::npos)
            << outcome.err;
    }

    // A file changed after the list was signed still fails as a file.
    Put("readme.txt", "changed\n");
    // List and signature are untouched, so the signature still holds; only the digest of the
    // readme differs, and that alone gives status 1.
    const Outcome changed = Cli({"-c", "--signed", form.named});
    EXPECT_EQ(changed.status, 1);
    EXPECT_EQ(changed.out, "readme.txt: FAILED\n");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CliEd25519Good,
    testing::Values(
        GoodForm{"SignifyDetached", "SHA256", "SHA256.sig", false, false, false},
        GoodForm{"SignifyEmbeddedBesideTheList", "SHA256", "SHA256.sig", true, false, false},
        GoodForm{"SignifyEmbeddedNamed", "SHA256.sig", "SHA256.sig", true, false, false},
        GoodForm{"MinisignPrehashed", "SHA256", "SHA256.minisig", false, true, false},
        GoodForm{"MinisignLegacy", "SHA256", "SHA256.minisig", false, true, true}),
    [](const testing::TestParamInfo<GoodForm>& info) { return std::string(info.param.name); });

TEST_F(CliEd25519, UnknownKeySaysItsNumberAndWhereToPutIt) {
    Put("SHA256", genuineList_);
    Put("SHA256.sig", material().Signify("stranger", genuineList_, false));
    const Outcome outcome = Cli({"-c", "--signed", "SHA256"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    // The key number between these two pieces of text is not compared, only what stands around it.
    EXPECT_NE(outcome.err.find("SHA256: signed with signify key "), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find(", which is in no trusted key folder\n"), std::string::npos);
    EXPECT_NE(outcome.err.find("put its .pub file in " + KeyFolder() + "\n"), std::string::npos)
        << outcome.err;
    EXPECT_NE(outcome.err.find("SHA256: no file was checked\n"), std::string::npos);
}

TEST_F(CliEd25519, BrokenSignaturesCheckNoFile) {
    // The tampered case signs the list plus one line while the plain list is put in place, so the
    // signature is whole but covers other bytes. The truncated one has three base64 characters
    // where a signature belongs, too few to hold any.
    const struct {
        const char* name;
        const char* signatureName;
        std::string signature;
        const char* says;
    } cases[] = {
        {"tampered", "SHA256.minisig",
         material().Minisign("mini", genuineList_ + "extra\n", false, "c"), "BAD signature"},
        {"truncated", "SHA256.sig", "untrusted comment: x\nRWQ\n",
         "could not be checked: it is no signify or minisign signature"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        Put("SHA256", genuineList_);
        Put(each.signatureName, each.signature);
        const Outcome outcome = Cli({"-c", "--signed", "SHA256"});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(each.says), std::string::npos) << outcome.err;
        // Each case uses another signature name, so a file left behind would still lie beside the
        // list in the next round.
        std::remove((folder_ / ("download/" + std::string(each.signatureName))).c_str());
    }
}

// The list is swapped for one that fits a forged readme once it has been read: a second read
// would check the forged readme against the swapped list.
TEST_F(CliEd25519, AListSwappedAfterItsReadIsCheckedAsRead) {
    const struct {
        const char* name;
        const char* signatureName;
        bool minisign;
    } cases[] = {{"signify", "SHA256.sig", false}, {"minisign", "SHA256.minisig", true}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        // Written before Sha256Line, which hashes whatever readme.txt holds now; genuineList_
        // keeps the digest from SetUp.
        Put("readme.txt", "forged readme\n");
        const std::string forgedList = Sha256Line();
        Put(".swapped", forgedList);
        // Put back in every round, since the swap of the round before left the forged list here.
        Put("SHA256", genuineList_);
        Put(each.signatureName, each.minisign
                                    ? material().Minisign("mini", genuineList_, false, "c")
                                    : material().Signify("release", genuineList_, false));
        const Outcome outcome =
            Cli({"-c", "--signed", "SHA256"},
                {"LD_PRELOAD=" SWAP_SHIM, "SUMWISE_SWAP_FILE=" + (folder_ / "download/SHA256"),
                 "SUMWISE_SWAP_WITH=" + (folder_ / "download/.swapped")});
        // Shows that the swap took place; without it the FAILED below would come out just the same
        // and prove nothing about a second read.
        EXPECT_EQ(edmaterial::ReadAll(folder_ / "download/SHA256"), forgedList)
            << "the forged list was not put in place after the read";
        // The genuine list against the forged readme gives FAILED and status 1; entries from a
        // second read would match and give OK with status 0.
        EXPECT_EQ(outcome.status, 1) << outcome.err;
        EXPECT_EQ(outcome.out, "readme.txt: FAILED\n") << outcome.err;
        std::remove((folder_ / ("download/" + std::string(each.signatureName))).c_str());
    }
}

}  // namespace
