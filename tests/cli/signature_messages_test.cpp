// sumwise-cli's words for each kind of signature report on a checksum file: the lines written
// on standard error, whole.
#include "signature_messages.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sample_signature_reports.h"

namespace cli {
namespace {

using Lines = std::vector<std::string>;

// The signer's words shared by six entries of the table: good, the three bad ones, expired and
// revoked. It opens with the quoted user ID because the entries put it straight after "by ", so a
// change to how a signer is written out is made here once. The entries for a signer without mail
// or without a user ID spell out their own text.
const std::string kAda =
    "'Ada Lovelace <ada@example.org>' (key AAAABBBBCCCCDDDDEEEEFFFF0123456789C614CF, from "
    "/usr/share/keyrings/example-keyring.gpg of package example-keyring)";
// Last line of each refusal in the table; the good entries leave it out.
const std::string kNoneChecked = "SHA256SUMS: no file was checked";
// Expected for two samples: a list with no signature at all, and one whose clear signature was not
// checked.
const std::string kUnsigned =
    "SHA256SUMS: no signature found: no SHA256SUMS.sign, .gpg, .asc, .sig or .minisig beside "
    "it, and it is not clear-signed";

// Maps a sample's name to the full lines expected for it, in order. The keys must match the sample
// names letter for letter. A sample without an entry fails the test, but an entry without a sample
// goes unnoticed, so a renamed sample needs its key renamed too. The map is returned by reference
// to one static object: the test takes find() and end() from separate calls, and those iterators
// can only be compared, and stay valid, if both come from the same map.
const std::map<std::string, Lines>& ExpectedLines() {
    static const std::map<std::string, Lines> expected = {
        {"unsigned", {kUnsigned, kNoneChecked}},
        {"clear-signed, not checked", {kUnsigned, kNoneChecked}},
        {"good", {"SHA256SUMS: good signature by " + kAda}},
        {"good, no user ID, user keyring",
         {"SHA256SUMS: good signature by (key AAAABBBBCCCCDDDDEEEEFFFF0123456789C614CF, from "
          "your GnuPG keyring /home/ada/.gnupg/pubring.kbx)"}},
        {"good, user ID without mail",
         {"SHA256SUMS: good signature by 'Release Signing' (key "
          "AAAABBBBCCCCDDDDEEEEFFFF0123456789C614CF, from "
          "/usr/share/keyrings/example-keyring.gpg)"}},
        {"good signify",
         {"SHA256SUMS: good signature by release.pub (signify key C73ED9B25D743584, from "
          "/etc/signify/release.pub)"}},
        {"good minisign",
         {"SHA256SUMS: good signature by mini.pub 'release key' (minisign key "
          "C73ED9B25D743584, from /etc/signify/mini.pub)",
          "SHA256SUMS: trusted comment: release 7.6"}},
        {"bad",
         {"SHA256SUMS: BAD signature in /srv/SHA256SUMS.gpg by " + kAda +
              ": the checksum file was changed after it was signed, or the signature is over "
              "other data",
          kNoneChecked}},
        {"bad, of the download",
         {"SHA256SUMS: BAD signature in /srv/disk.iso.asc by " + kAda +
              ": the checksum file was changed after it was signed, or the signature is over "
              "other data",
          kNoneChecked}},
        {"bad, clear-signed",
         {"SHA256SUMS: BAD signature in its clear signature by " + kAda +
              ": the checksum file was changed after it was signed, or the signature is over "
              "other data",
          kNoneChecked}},
        {"unknown key",
         {"SHA256SUMS: signed with key 0123456789C614CF, which is in no trusted keyring",
          "keys are read from the keyring files in /usr/share/keyrings (installed by keyring "
          "packages such as debian-keyring) and from your GnuPG keyring: install the keyring "
          "package of the distribution, or import the key with gpg --import once you have "
          "checked its fingerprint",
          kNoneChecked}},
        {"unknown signify key",
         {"SHA256SUMS: signed with signify key C73ED9B25D743584, which is in no trusted key "
          "folder",
          "signify and minisign keys are read from the .pub files in "
          "/usr/share/signify-openbsd-keys, /etc/signify, /cfg/sumwise/keys: once you have "
          "checked the key, put its .pub file in /home/ada/.config/sumwise/keys",
          kNoneChecked}},
        {"expired key",
         {"SHA256SUMS: signed by " + kAda + ", but the key or the signature has expired",
          kNoneChecked}},
        {"revoked key",
         {"SHA256SUMS: signed by " + kAda + ", but its owner has revoked the key", kNoneChecked}},
        {"unreadable, rejected by gpg",
         {"SHA256SUMS: the signature in /srv/SHA256SUMS.gpg could not be checked: gpg rejected "
          "it (invalid packet)",
          kNoneChecked}},
        {"unreadable minisign",
         {"SHA256SUMS: the signature in /srv/SHA256.minisig could not be checked: it is no "
          "signify or minisign signature that can be read (truncated base64)",
          kNoneChecked}},
        {"unreadable signify, no library",
         {"SHA256SUMS: the signature in /srv/SHA256.sig could not be checked: this build cannot "
          "check signify or minisign signatures (no libsodium)",
          kNoneChecked}},
        {"unreadable, too large",
         {"SHA256SUMS: the signature in /srv/SHA256SUMS.gpg could not be checked: the "
          "signature file is larger than 1 MiB",
          kNoneChecked}},
    };
    return expected;
}

// The key folders named in a hint follow XDG_CONFIG_HOME: one known value while a test runs.
class ConfigHome {
public:
    explicit ConfigHome(const char* value) {
        // The old value is copied into a string before setenv() runs, since the pointer from
        // getenv() may not outlive a change to the variable. A variable that is set but empty
        // gives a non-null pointer, so it is later restored as empty, not removed.
        if (const char* old = getenv("XDG_CONFIG_HOME")) {
            old_ = old;
        }
        setenv("XDG_CONFIG_HOME", value, 1);
    }
    ~ConfigHome() {
        if (old_) {
            setenv("XDG_CONFIG_HOME", old_->c_str(), 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
    }
    // A copy would restore the variable a second time, at the end of its own life, so copying is
    // ruled out.
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;

private:
    // Empty when the variable was not set before, which tells the destructor to unset it.
    std::optional<std::string> old_;
};

TEST(SignatureMessages, LinesOfEachReport) {
    // Gives the /cfg/sumwise/keys folder in the "unknown signify key" entry; the two values must
    // change together.
    const ConfigHome configHome("/cfg");
    for (const samplereports::Sample& sample : samplereports::All()) {
        SCOPED_TRACE(sample.name);
        const auto expected = ExpectedLines().find(sample.name);
        // ASSERT, not EXPECT: it leaves the test here, before expected->second would be read
        // through an end iterator. The samples after this one are then not run, whereas a mismatch
        // in the lines below lets the loop go on.
        ASSERT_NE(expected, ExpectedLines().end());
        const signatures::SignatureFinding finding =
            signatures::FindingOf(sample.report, sample.over, sample.clearSignedText);
        // Only a good finding has acceptance lines; all other kinds go through the refusal
        // wording. The false says that the list is not standard input.
        const Lines lines = finding.kind == signatures::FindingCase::Good
                                ? AcceptanceLines(finding, "SHA256SUMS")
                                : RefusalLines(finding, "SHA256SUMS", false);
        // Compares whole vectors, so a missing, extra or reordered line fails as well as a changed
        // word: "good minisign" must give the signature line and then its trusted comment.
        EXPECT_EQ(lines, expected->second);
    }
}

// A list on standard input can only carry a clear signature, and the message says so.
TEST(SignatureMessages, UnsignedStandardInput) {
    const signatures::SignatureFinding finding = signatures::FindingOf({});
    // The name is passed bare and comes back in single quotes, unlike SHA256SUMS in the table. No
    // ConfigHome is needed, as these lines name no key folder.
    EXPECT_EQ(RefusalLines(finding, "standard input", true),
              (Lines{"'standard input': no signature found: a list on standard input can only "
                     "be clear-signed",
                     "'standard input': no file was checked"}));
}

}  // namespace
}  // namespace cli
