// What each kind of signature report means for the user: its case, how much it weighs, and how
// its signer is named, once for the main window, the verify window and sumwise-cli.
#include "signature_finding.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "sample_signature_reports.h"

namespace {

using signatures::FindingCase;
using signatures::FindingTone;

// The table fills these fields by position, so their order must stay as it is: three of them are
// strings, and swapping two would still compile.
struct Expected {
    FindingCase kind;
    FindingTone tone;
    // The fullest naming a report allows: the whole user ID, else a fingerprint, a key ID or the
    // name of a key file.
    std::string signer;
    std::string signerName;
    // Empty in each row but "good minisign", which expects "release key".
    std::string signerComment;
};

// Rows are keyed by sample name, so a new sample needs a row here under exactly the same name. In
// the table FindingTone::Bad goes with FindingCase::Bad alone; a signature that could not be
// confirmed either way weighs as a Warning, and an unsigned list as Good with no signer.
const std::map<std::string, Expected>& ExpectedFindings() {
    // Static, so that separate calls return the same map: the test compares an iterator from one
    // call with end() from another.
    static const std::map<std::string, Expected> expected = {
        {"unsigned", {FindingCase::Unsigned, FindingTone::Good, "", "", ""}},
        {"clear-signed, not checked", {FindingCase::NotChecked, FindingTone::Warning, "", "", ""}},
        {"good",
         {FindingCase::Good, FindingTone::Good, "Ada Lovelace <ada@example.org>", "Ada Lovelace",
          ""}},
        {"good, no user ID, user keyring",
         {FindingCase::Good, FindingTone::Good, "AAAABBBBCCCCDDDDEEEEFFFF0123456789C614CF",
          "0123456789C614CF", ""}},
        {"good, user ID without mail",
         {FindingCase::Good, FindingTone::Good, "Release Signing", "Release Signing", ""}},
        {"good signify", {FindingCase::Good, FindingTone::Good, "release.pub", "release.pub", ""}},
        {"good minisign",
         {FindingCase::Good, FindingTone::Good, "mini.pub", "mini.pub", "release key"}},
        {"bad",
         {FindingCase::Bad, FindingTone::Bad, "Ada Lovelace <ada@example.org>", "Ada Lovelace",
          ""}},
        {"bad, of the download",
         {FindingCase::Bad, FindingTone::Bad, "Ada Lovelace <ada@example.org>", "Ada Lovelace",
          ""}},
        {"bad, clear-signed",
         {FindingCase::Bad, FindingTone::Bad, "Ada Lovelace <ada@example.org>", "Ada Lovelace",
          ""}},
        {"unknown key",
         {FindingCase::UnknownKey, FindingTone::Warning, "0123456789C614CF", "0123456789C614CF",
          ""}},
        {"unknown signify key",
         {FindingCase::UnknownKeyFile, FindingTone::Warning, "C73ED9B25D743584", "C73ED9B25D743584",
          ""}},
        {"expired key",
         {FindingCase::ExpiredKey, FindingTone::Warning, "Ada Lovelace <ada@example.org>",
          "Ada Lovelace", ""}},
        {"revoked key",
         {FindingCase::RevokedKey, FindingTone::Warning, "Ada Lovelace <ada@example.org>",
          "Ada Lovelace", ""}},
        {"unreadable, rejected by gpg",
         {FindingCase::Unreadable, FindingTone::Warning, "Ada Lovelace <ada@example.org>",
          "Ada Lovelace", ""}},
        {"unreadable minisign",
         {FindingCase::Unreadable, FindingTone::Warning, "C73ED9B25D743584", "C73ED9B25D743584",
          ""}},
        {"unreadable signify, no library",
         {FindingCase::Unreadable, FindingTone::Warning, "C73ED9B25D743584", "C73ED9B25D743584",
          ""}},
        {"unreadable, too large",
         {FindingCase::Unreadable, FindingTone::Warning, "Ada Lovelace <ada@example.org>",
          "Ada Lovelace", ""}},
    };
    return expected;
}

TEST(SignatureFinding, CaseToneAndSignerOfEachReport) {
    for (const samplereports::Sample& sample : samplereports::All()) {
        // One test covers all samples, so a failure would not say which one it concerns without
        // this trace.
        SCOPED_TRACE(sample.name);
        const auto expected = ExpectedFindings().find(sample.name);
        // An assertion, not an expectation: without a row the lines below would dereference end().
        // It ends the whole test, so later samples are not checked in that run.
        ASSERT_NE(expected, ExpectedFindings().end());
        const signatures::SignatureFinding finding =
            signatures::FindingOf(sample.report, sample.over, sample.clearSignedText);
        EXPECT_EQ(finding.kind, expected->second.kind);
        EXPECT_EQ(finding.tone, expected->second.tone);
        EXPECT_EQ(finding.signer, expected->second.signer);
        EXPECT_EQ(finding.signerName, expected->second.signerName);
        EXPECT_EQ(finding.signerComment, expected->second.signerComment);
        // Not in the table, because the finding must hand on the sample's own value unchanged.
        EXPECT_EQ(finding.over, sample.over);
    }
}

// The signature file is named by its last part, the list itself for a clear-signed one.
TEST(SignatureFinding, NamesTheSignatureFileByItsName) {
    // Only the state and the path are set; the rest of the report keeps its defaults, and
    // FindingOf is called without its two further arguments.
    signatures::SignatureReport report;
    report.state = signatures::SignatureState::Bad;
    report.signatureFile = "/srv/releases/SHA256SUMS.sign";
    EXPECT_EQ(signatures::FindingOf(report).signatureFileName, "SHA256SUMS.sign");
}

}  // namespace
