// signify and minisign signatures of checksum lists and downloads, made by the tools themselves
// and checked with the keys of the trusted key folders only.
#include <gtest/gtest.h>

#include <string>

#include "ed25519_material.h"
#include "ed25519_text.h"
#include "scratch_folder.h"
#include "signature_check.h"

namespace {

using edmaterial::Ed25519Material;
using signatures::Problem;
using signatures::SignatureScheme;
using signatures::SignatureState;

// One line in the form sha256sum prints: the checksum, two spaces, the file name.
const std::string kList =
    "5891b5b522d5df086d0ff0b110fbd9d21bb4fc7163af34d08286a2e846f6be03  readme.txt\n";
// Differs from kList in the checksum alone, so comparing texts shows which of the two lists a
// check returned.
const std::string kOtherList =
    "0000000000000000000000000000000000000000000000000000000000000000  readme.txt\n";

const Ed25519Material& material() {
    return Ed25519Material::Get();
}

// The key number as minisign prints it in its public key's comment.
std::string MinisignKeyNumber(const std::string& key) {
    // Relies on the file starting with exactly this prefix; what follows it up to the first line
    // end is returned.
    const std::string text = material().PublicKey(key);
    const std::string prefix = "untrusted comment: minisign public key ";
    return text.substr(prefix.size(), text.find('\n') - prefix.size());
}

// Gives each test a scratch folder of its own, with lists and signatures under download/. The
// checks look for signature files beside the list there, while the trusted keys stay in the shared
// material folder outside it.
class Ed25519Signatures : public testing::Test {
protected:
    signatures::Settings Settings() const {
        signatures::Settings settings;
        // No test here creates "absent", so every check made with these settings also shows that a
        // missing key folder does not stop the next one from being searched.
        settings.keyFolders = {folder_ / "absent", material().trustedFolder()};
        settings.gpgProgram = "/nonexistent/gpg";  // nothing here may need gpg
        return settings;
    }
    std::string Put(const std::string& name, const std::string& bytes) const {
        return folder_.Write("download/" + name, bytes);
    }
    // The text is handed over separately from the path, as a caller does that has already read the
    // list.
    signatures::ListCheck CheckList(const std::string& name, const std::string& text) const {
        return signatures::CheckListSignature(folder_ / ("download/" + name), text, Settings());
    }

    testsupport::ScratchFolder folder_{"ed25519-signatures"};
};

TEST_F(Ed25519Signatures, GoodSignaturesOfAListNameTheirKeyFile) {
    struct Case {
        const char* name;
        const char* signatureName;
        std::string signature;
        SignatureScheme scheme;
        const char* key;
    };
    const Case cases[] = {
        {"signify", "SHA256.sig", material().Signify("release", kList, false),
         SignatureScheme::Signify, "release"},
        {"minisign prehashed", "SHA256.minisig",
         material().Minisign("mini", kList, false, "release 7.6"), SignatureScheme::Minisign,
         "mini"},
        {"minisign legacy", "SHA256.minisig",
         material().Minisign("mini", kList, true, "release 7.6"), SignatureScheme::Minisign,
         "mini"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // A new folder per case is needed because both minisign cases use the name SHA256.minisig,
        // and a signature left over from the case before would be found as well.
        const testsupport::ScratchFolder folder("ed25519-list");
        folder.Write("SHA256", kList);
        folder.Write(each.signatureName, each.signature);
        const signatures::ListCheck check =
            signatures::CheckListSignature(folder / "SHA256", kList, Settings());
        EXPECT_EQ(check.report.state, SignatureState::Good) << check.report.detail;
        EXPECT_EQ(check.report.scheme, each.scheme);
        EXPECT_EQ(check.report.signatureFile, folder / each.signatureName);
        EXPECT_EQ(check.report.source.kind, signatures::KeySource::Kind::KeyFile);
        // For signify and minisign keys, the keyring field holds the path of the single .pub file
        // that verified the signature.
        EXPECT_EQ(check.report.source.keyring, material().PublicKeyPath(each.key));
        EXPECT_EQ(check.text, kList);
        EXPECT_FALSE(check.textFromSignature);
        if (each.scheme == SignatureScheme::Minisign) {
            EXPECT_EQ(check.report.keyId, MinisignKeyNumber("mini"));
            // The expected comment is the key file's first line without its "untrusted comment: "
            // prefix.
            EXPECT_EQ(check.report.keyComment, "minisign public key " + MinisignKeyNumber("mini"));
            EXPECT_EQ(check.report.trustedComment, "release 7.6");
        }
    }
}

// OpenBSD's form: SHA256.sig holds the list after the signature. The entries come from there,
// whatever the SHA256 beside it says, and the same holds when SHA256.sig is named as the list.
TEST_F(Ed25519Signatures, AnEmbeddedListIsWhatTheEntriesComeFrom) {
    const std::string embedding = material().Signify("release", kList, true);
    Put("SHA256", kOtherList);
    Put("SHA256.sig", embedding);
    // The list on disk and the text passed in both carry the other checksum, yet the result must
    // be Good with kList as text, since the signature covers its embedded copy and not the file
    // beside it.
    const signatures::ListCheck beside = CheckList("SHA256", kOtherList);
    EXPECT_EQ(beside.report.state, SignatureState::Good) << beside.report.detail;
    EXPECT_EQ(beside.text, kList);
    EXPECT_TRUE(beside.textFromSignature);

    // Now the signature file is itself the list, which is what sets clearSigned.
    const signatures::ListCheck itself = CheckList("SHA256.sig", embedding);
    EXPECT_EQ(itself.report.state, SignatureState::Good) << itself.report.detail;
    EXPECT_TRUE(itself.report.clearSigned);
    EXPECT_EQ(itself.text, kList);
    EXPECT_TRUE(itself.textFromSignature);
    EXPECT_TRUE(signatures::IsSignifyEmbedded(embedding));
    EXPECT_FALSE(signatures::IsSignifyEmbedded(material().Signify("release", kList, false)));
}

TEST_F(Ed25519Signatures, GoodSignaturesOfADownload) {
    // 3 << 20 is 3145728 bytes, and the last line adds 17, so the signed data is 3145745 bytes
    // long.
    std::string download(3u << 20, 'x');
    download += "end of the image\n";
    const struct {
        const char* name;
        const char* signatureName;
        std::string signature;
    } cases[] = {
        {"signify", "disk.iso.sig", material().Signify("release", download, false)},
        {"minisign prehashed", "disk.iso.minisig",
         material().Minisign("mini", download, false, "disk image")},
        {"minisign legacy", "disk.iso.minisig",
         material().Minisign("mini", download, true, "disk image")},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const testsupport::ScratchFolder folder("ed25519-download");
        folder.Write("disk.iso", download);
        folder.Write(each.signatureName, each.signature);
        const signatures::SignatureReport report =
            signatures::CheckDownloadSignature(folder / "disk.iso", Settings());
        EXPECT_EQ(report.state, SignatureState::Good) << report.detail;
        EXPECT_EQ(report.signatureFile, folder / each.signatureName);

        // The signature file stays as it was while the download grows by 9 bytes, so the same
        // folder has to turn from Good to Bad.
        folder.Write("disk.iso", download + "appended\n");
        EXPECT_EQ(signatures::CheckDownloadSignature(folder / "disk.iso", Settings()).state,
                  SignatureState::Bad);
    }
}

// The base64 line of a signature file with its decoded bytes changed by `change`.
std::string Rewritten(const std::string& signatureFile, void (*change)(std::string&)) {
    // The first line is the untrusted comment and the second the base64 text. Whatever comes
    // after, such as minisign's trusted comment and its signature, is carried over unchanged.
    const std::size_t start = signatureFile.find('\n') + 1;
    const std::size_t end = signatureFile.find('\n', start);
    std::string line = signatureFile.substr(start, end - start);
    // Decoding and encoding here would restate the parser: the bytes are changed through
    // coreutils' base64 instead.
    const std::string scratch = material().trustedFolder() + "/../work/rewrite";
    // Every call reuses rewrite.b64 and rewrite.bin, so calls must not overlap.
    edmaterial::WriteAll(scratch + ".b64", line + "\n");
    edmaterial::RunTool({"sh", "-c", "base64 -d " + scratch + ".b64 > " + scratch + ".bin"});
    std::string bytes = edmaterial::ReadAll(scratch + ".bin");
    change(bytes);
    edmaterial::WriteAll(scratch + ".bin", bytes);
    // -w0 stops base64 from wrapping at 76 characters: a signify signature of 74 bytes takes 100.
    // It also writes no line end, which the tail taken from `end` supplies.
    edmaterial::RunTool({"sh", "-c", "base64 -w0 " + scratch + ".bin > " + scratch + ".b64"});
    return signatureFile.substr(0, start) + edmaterial::ReadAll(scratch + ".b64") +
           signatureFile.substr(end);
}

// One row of the table below. The list is written to SHA256 and passed to the check unchanged, so
// whatever is wrong lies in the signature or in how it fits that list.
struct Hostile {
    const char* name;
    const char* signatureName;
    std::string (*signature)();  // made when the test runs, not when tests are listed
    std::string listRead;        // the list as the caller read it
    SignatureState state;
    // Stays None for Bad and UnknownKey rows; the Unreadable rows name their reason.
    Problem problem = Problem::None;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// object's bytes.
void PrintTo(const Hostile& hostile, std::ostream* out) {
    *out << hostile.name;
}

class HostileSignatures : public Ed25519Signatures, public testing::WithParamInterface<Hostile> {};

TEST_P(HostileSignatures, AreNeverGood) {
    const Hostile& hostile = GetParam();
    Put("SHA256", hostile.listRead);
    Put(hostile.signatureName, hostile.signature());
    const signatures::ListCheck check = CheckList("SHA256", hostile.listRead);
    EXPECT_EQ(check.report.state, hostile.state) << check.report.detail;
    EXPECT_EQ(check.report.problem, hostile.problem);
    // An unknown key has to be reported with enough to act on: the key's ID and the folder
    // searched. That folder is the one that exists, not "absent".
    if (hostile.state == SignatureState::UnknownKey) {
        EXPECT_EQ(check.report.keyFolder, material().trustedFolder());
        EXPECT_FALSE(check.report.keyId.empty());
    }
}

std::string WithTrustedComment(const std::string& minisig, const std::string& comment) {
    // The leading line end matters: the first line's "untrusted comment: " contains "trusted
    // comment: " too, and a search without it would change the wrong line.
    const std::string marker = "\ntrusted comment: ";
    const std::size_t start = minisig.find(marker) + marker.size();
    const std::size_t end = minisig.find('\n', start);
    return minisig.substr(0, start) + comment + minisig.substr(end);
}

// The rows fall into three groups. Bad means the key is trusted but the signature does not fit the
// data, UnknownKey that no trusted key has the signature's key number, and Unreadable that the
// file was refused for its form or size. The two huge rows hold 6291456 and 2097152 base64
// characters and must be reported as TooLarge, not BadForm.
INSTANTIATE_TEST_SUITE_P(
    Lists, HostileSignatures,
    testing::Values(
        Hostile{"OverOtherData", "SHA256.sig",
                [] { return material().Signify("release", kOtherList, false); }, kList,
                SignatureState::Bad},
        Hostile{"ListChangedAfterSigning", "SHA256.minisig",
                [] { return material().Minisign("mini", kList, false, "c"); }, kOtherList,
                SignatureState::Bad},
        Hostile{"LegacyListChanged", "SHA256.minisig",
                [] { return material().Minisign("mini", kList, true, "c"); }, kOtherList,
                SignatureState::Bad},
        Hostile{"EmbeddedTextChanged", "SHA256.sig",
                [] {
                    std::string sig = material().Signify("release", kList, true);
                    // Replaces the embedded list's final line end, so one signed byte differs
                    // while the length and the signature stay the same.
                    sig.back() = ' ';
                    return sig;
                },
                kList, SignatureState::Bad},
        Hostile{"TrustedCommentChanged", "SHA256.minisig",
                [] {
                    // minisign's second signature covers the trusted comment, so changing one
                    // digit of it must fail although the list and its own signature still match.
                    return WithTrustedComment(
                        material().Minisign("mini", kList, false, "release 7.5"), "release 7.6");
                },
                kList, SignatureState::Bad},
        Hostile{"SignifyKeyNotTrusted", "SHA256.sig",
                [] { return material().Signify("stranger", kList, false); }, kList,
                SignatureState::UnknownKey},
        Hostile{"MinisignKeyNotTrusted", "SHA256.minisig",
                [] { return material().Minisign("ministranger", kList, false, "c"); }, kList,
                SignatureState::UnknownKey},
        Hostile{"KeyNumberChanged", "SHA256.sig",
                [] {
                    // Bytes 0 and 1 name the algorithm and bytes 2 to 9 hold the key number.
                    // Flipping a bit in byte 3 makes the number that of no trusted key, so the
                    // result is UnknownKey and not Bad.
                    return Rewritten(material().Signify("release", kList, false),
                                     [](std::string& bytes) { bytes[3] ^= 1; });
                },
                kList, SignatureState::UnknownKey},
        Hostile{"UnknownAlgorithm", "SHA256.minisig",
                [] {
                    // Byte 1 is the second letter of the algorithm name; the rest of the signature
                    // stays intact.
                    return Rewritten(material().Minisign("mini", kList, false, "c"),
                                     [](std::string& bytes) { bytes[1] = 'X'; });
                },
                kList, SignatureState::Unreadable, Problem::BadForm},
        Hostile{"SignatureTooShort", "SHA256.sig",
                [] {
                    // Leaves 73 of the 74 bytes; the base64 is made anew and valid, so the length
                    // alone is wrong.
                    return Rewritten(material().Signify("release", kList, false),
                                     [](std::string& bytes) { bytes.pop_back(); });
                },
                kList, SignatureState::Unreadable, Problem::BadForm},
        Hostile{"TruncatedBase64", "SHA256.sig",
                [] {
                    const std::string sig = material().Signify("release", kList, false);
                    // Cuts the line end and the last 8 of 100 base64 characters. The 92 left still
                    // form whole groups of four, but decode to 69 bytes instead of 74.
                    return sig.substr(0, sig.size() - 9) + "\n";
                },
                kList, SignatureState::Unreadable, Problem::BadForm},
        Hostile{"NoSecondLine", "SHA256.minisig",
                [] { return std::string("untrusted comment: nothing follows"); }, kList,
                SignatureState::Unreadable, Problem::BadForm},
        Hostile{"HugeSignify", "SHA256.sig",
                [] { return "untrusted comment: x\n" + std::string(6u << 20, 'A') + "\n"; }, kList,
                SignatureState::Unreadable, Problem::TooLarge},
        Hostile{"HugeMinisig", "SHA256.minisig",
                [] { return "untrusted comment: x\n" + std::string(2u << 20, 'A') + "\n"; }, kList,
                SignatureState::Unreadable, Problem::TooLarge}),
    [](const testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

// Keys come only from the key folders: a key file that is no key is passed over, and a key
// beside the signed list counts for nothing even when its folder is named as a key folder.
TEST_F(Ed25519Signatures, OnlyRealKeysOfOtherFoldersAreTrusted) {
    const std::string signature = material().Signify("stranger", kList, false);
    Put("SHA256", kList);
    Put("SHA256.sig", signature);
    // This is the real signing key, but it lies beside the list, and "download" is named as a key
    // folder below.
    Put("stranger.pub", material().PublicKey("stranger"));
    folder_.Write("keys/stranger.pub", "untrusted comment: no key\nRWQ=\n");
    signatures::Settings settings = Settings();
    settings.keyFolders = {folder_ / "download", folder_ / "keys"};
    const signatures::ListCheck check =
        signatures::CheckListSignature(folder_ / "download/SHA256", kList, settings);
    EXPECT_EQ(check.report.state, SignatureState::UnknownKey);
    // The folder reported is "keys", which shows that the list's own folder was left out of the
    // search.
    EXPECT_EQ(check.report.keyFolder, folder_ / "keys");

    // Nothing but this file changes before the second check, so its Good result proves that the
    // signature was sound and that the key's place decided the first result.
    folder_.Write("keys/stranger.pub", material().PublicKey("stranger"));
    EXPECT_EQ(
        signatures::CheckListSignature(folder_ / "download/SHA256", kList, settings).report.state,
        SignatureState::Good);
}

}  // namespace
