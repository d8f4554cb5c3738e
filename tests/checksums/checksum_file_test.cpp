// Whole checksum files: which names are checksum files, loading one (and refusing what is no
// checksum file), and finding the lines that list a file among the checksum files beside it.
#include <fcntl.h>
#include <fnmatch.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "checksum_file.h"
#include "file_reading.h"
#include "sample_results.h"
#include "scratch_folder.h"
#include "visible_text.h"

namespace checksums {
namespace {

namespace fs = std::filesystem;

const std::string kSignedHead = "-----BEGIN PGP SIGNED MESSAGE-----\nHash: SHA256\n\n";
// The shape cases that end with this block expect no improper lines, so the loader must leave out
// the armour as well as the text between its two markers. If the reader took these lines for list
// lines, they would turn up among the improper ones.
const std::string kSignature =
    "-----BEGIN PGP SIGNATURE-----\n\niQEzBAEBCAAdFiEE0123456789abcdef+/=\n=AbCd\n"
    "-----END PGP SIGNATURE-----\n";

using testsupport::ScratchFolder;

// ---------------------------------------------------------------------------------------------
// Names

struct NameCase {
    const char* name;
    // The tag does not depend on this: "SHA256SUMS.asc" has false here and still implies SHA256,
    // while "CHECKSUM" has true here and implies no method.
    bool checksumFile;
    const char* tag;               // implied method, null for none
    bool clearSignedList = false;  // a list when clear-signed, else a signature
};

// Two tests share this table. One holds each row against the name functions, the other holds the
// rows that are no checksum file against the MIME globs. A new row with checksumFile false
// therefore also demands that no installed glob match the name, unless it starts with a dot, an
// underscore or a hyphen.
std::vector<NameCase> NameCases() {
    return {
        {"SHA256SUMS", true, "SHA256"},
        // The bare names the BSDs publish beside a release, only as they write them.
        {"SHA256", true, "SHA256"},
        {"SHA512", true, "SHA512"},
        {"MD5", true, "MD5"},
        {"sha256", false, nullptr},
        {"SHA256.sig", false, nullptr},
        {"sha256sums", true, "SHA256"},
        {"Sha512Sums", true, "SHA512"},
        {"SHA1SUMS", true, "SHA1"},
        {"MD5SUMS", true, "MD5"},
        {"CRC16SUMS", true, "CRC16"},
        {"CRC32SUMS", true, "CRC32"},
        {"CHECKSUM", true, nullptr},
        {"checksums", true, nullptr},
        {"Fedora-Workstation-40-x86_64-CHECKSUM", true, nullptr},
        {"release.sfv", true, nullptr},
        {"RELEASE.SFV", true, nullptr},
        {"x.iso.DIGESTS", true, nullptr},
        {"x.iso.sha256", true, "SHA256"},
        {"x.iso.SHA256SUM", true, "SHA256"},
        {"x.iso.md5", true, "MD5"},
        {"x.md5sum", true, "MD5"},
        {"x.Sha1", true, "SHA1"},
        {"x.sha512sum", true, "SHA512"},
        {"x.crc32", true, "CRC32"},
        {"downloads/SHA256SUMS", true, "SHA256"},
        {"b2sums.txt", true, "BLAKE2b"},
        {"B2SUMS", true, "BLAKE2b"},
        {"BLAKE2BSUMS", true, "BLAKE2b"},
        {"BLAKE2B512SUMS", true, "BLAKE2b"},
        {"BLAKE2B-512SUMS", true, "BLAKE2b"},
        {"x.iso.b2", true, "BLAKE2b"},
        {"x.iso.blake2b", true, "BLAKE2b"},
        // The newer methods' lists and one file's values, as their tools and projects name them.
        {"B3SUMS", true, "BLAKE3"},
        {"BLAKE3SUMS", true, "BLAKE3"},
        {"b3sums.txt", true, "BLAKE3"},
        {"release.B3SUMS", true, "BLAKE3"},
        {"x.iso.b3", true, "BLAKE3"},
        {"x.iso.blake3", true, "BLAKE3"},
        {"x.b3sum", true, "BLAKE3"},
        {"SHA224SUMS", true, "SHA224"},
        {"SHA384SUMS", true, "SHA384"},
        {"x.iso.sha224", true, "SHA224"},
        {"x.iso.sha384", true, "SHA384"},
        {"SHA3-224SUMS", true, "SHA3-224"},
        {"SHA3-256SUMS", true, "SHA3-256"},
        {"sha3-384sums.txt", true, "SHA3-384"},
        {"release-SHA3-512SUMS", true, "SHA3-512"},
        {"x.iso.sha3-256", true, "SHA3-256"},
        {"x.iso.SHA3-512", true, "SHA3-512"},
        {"XXH3SUMS", true, "XXH3"},
        {"XXH128SUMS", true, "XXH128"},
        {"x_xxh128sums.txt", true, "XXH128"},
        {"x.iso.xxh3", true, "XXH3"},
        {"x.iso.xxh128", true, "XXH128"},
        {"SHA256SUMS.txt", true, "SHA256"},
        {"checksums.txt", true, nullptr},
        {"CHECKSUMS.TXT", true, nullptr},
        {"SHA512SUMS.txt", true, "SHA512"},
        {"sha256sum.txt", true, "SHA256"},
        {"sha256sums.txt", true, "SHA256"},
        {"MD5SUM.TXT", true, "MD5"},
        {"x.iso.DIGEST", true, nullptr},
        {"x.iso.digests", true, nullptr},
        // A list name after a prefix and a separator.
        {"release.SHA256SUMS", true, "SHA256"},
        {"release-SHA256SUMS", true, "SHA256"},
        {"release_sha256sums", true, "SHA256"},
        {"x.iso.sha256sums", true, "SHA256"},
        {"Release.SHA512SUMS.txt", true, "SHA512"},
        {"x-b2sums", true, "BLAKE2b"},
        {"x-BLAKE2B-512SUMS", true, "BLAKE2b"},
        {"x.blake2b512sums", true, "BLAKE2b"},
        {"x.sha1sums", true, "SHA1"},
        {"x_MD5SUMS", true, "MD5"},
        {"x.crc16sums", true, "CRC16"},
        {"x-CRC32SUMS", true, "CRC32"},
        {"CRC32SUMS", true, "CRC32"},
        {"release-CHECKSUMS", true, nullptr},
        {"release_checksums.txt", true, nullptr},
        {"x.iso.CHECKSUM", true, nullptr},
        {"x.iso-CHECKSUM", true, nullptr},
        {"release.SHA256SUMS.asc", false, "SHA256", true},
        {"SHA256SUMS.asc", false, "SHA256", true},
        {"sha512sums.ASC", false, "SHA512", true},
        // Signatures beside checksum files, and near misses.
        {"SHA256SUMS.txt.asc", false, nullptr},
        {"x.iso.sha256.asc", false, nullptr},
        {"CHECKSUM.asc", false, nullptr},
        {"sum.txt", false, nullptr},
        {"x.sha256sum.txt", false, nullptr},
        {".digest", false, nullptr},
        {"SHA256SUMS.gpg", false, nullptr},
        {"x.iso.sha256.sig", false, nullptr},
        {"CHECKSUM.sign", false, nullptr},
        {"readme.txt", false, nullptr},
        {"x.iso", false, nullptr},
        {".sha256", false, nullptr},
        {"sha256", false, nullptr},
        {"x.sha-256", false, nullptr},
        {"x.sha3", false, nullptr},
        {"SHA3SUMS", false, nullptr},
        {"SHA-3-256SUMS", false, nullptr},
        {"SHA3-SUMS", false, nullptr},
        {"x.sha3-", false, nullptr},
        {"x.sha3-256-x", false, nullptr},
        {"x.blake3-256", false, nullptr},
        {"sums.txt", false, nullptr},
        {"BLAKE2B-256SUMS", false, nullptr},
        {"b2sums.txt.sig", false, nullptr},
        {"sums", false, nullptr},
        {".sfv", false, nullptr},
        {"-CHECKSUM", false, nullptr},
        // Names that merely end like a list name, with no separator or no method before it.
        {"NOTSUMS", false, nullptr},
        {"xSHA256SUMS", false, nullptr},
        {"release.SUMS", false, nullptr},
        {"my-sums.txt", false, nullptr},
        {"release.sha-256sums", false, nullptr},
        {"x-BLAKE2B-256SUMS", false, nullptr},
        {".SHA256SUMS", false, nullptr},
        {"mychecksums", false, nullptr},
        {"release.checksums.pdf", false, nullptr},
        {"release-SHA256SUMS.gpg", false, nullptr},
    };
}

// The three name functions are asked independently for each row, so a name can be refused as a
// checksum file and still be a clear-signed list with a method. SCOPED_TRACE adds the name to a
// failure, as the expectations themselves print only booleans, pointers and tags.
TEST(ChecksumFileNames, RecognisedInAnyCaseWithTheMethodTheyImply) {
    for (const NameCase& c : NameCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsChecksumFileName(c.name), c.checksumFile);
        EXPECT_EQ(IsClearSignedListName(c.name), c.clearSignedList);
        const MethodInfo* method = MethodOfChecksumFileName(c.name);
        // No tag covers two situations: a list of no particular method, such as "checksums.txt",
        // and a name that is no checksum file at all. Both must give a null method.
        if (c.tag == nullptr) {
            EXPECT_EQ(method, nullptr);
        } else {
            // This has to be an ASSERT because the next line dereferences the pointer. It leaves
            // the whole test, so the rows after a failing one are not checked in that run.
            ASSERT_NE(method, nullptr);
            EXPECT_EQ(method->tag, c.tag);
        }
    }
}

struct MimeGlob {
    std::string pattern;
    // Matching ignores case unless this is set. It matters for the bare names: "SHA256" is a
    // checksum file and "sha256" is not, so a glob for the first that ignored case would also
    // match the second and fail the test.
    bool caseSensitive = false;
};

// The globs of the MIME data installed for file managers, read with just enough of XML for it.
std::vector<MimeGlob> MimeGlobs() {
    // The path is a macro that has to be defined when this file is compiled. A file that cannot be
    // opened raises no error here: getline fails at once and the result is empty, which the caller
    // catches by its check on the number of globs.
    std::ifstream in(SUMWISE_MIME_DATA);
    std::vector<MimeGlob> globs;
    const std::string start = "<glob pattern=\"";
    // The data is taken line by line, so a glob element has to stand on one line together with its
    // case-sensitive attribute, and only the first glob on a line is seen. A layout that wraps or
    // joins these elements would need a change here.
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(start);
        if (at == std::string::npos) {
            continue;
        }
        // The pattern runs from just after the opening quote to the next quote. For a line holding
        // <glob pattern="*.sfv"/> the substring is *.sfv, its length being the position of the
        // closing quote less that of the star.
        const std::size_t from = at + start.size();
        globs.push_back({line.substr(from, line.find('"', from) - from),
                         line.find("case-sensitive=\"true\"") != std::string::npos});
    }
    return globs;
}

// fnmatch returns 0 for a match, hence the comparison. FNM_PERIOD is not passed, so a leading "*"
// also matches a leading dot, and since "*" can match nothing, "*.sfv" matches ".sfv" too.
bool MatchesAnyGlob(const std::vector<MimeGlob>& globs, const std::string& name) {
    return std::any_of(globs.begin(), globs.end(), [&name](const MimeGlob& glob) {
        return fnmatch(glob.pattern.c_str(), name.c_str(), glob.caseSensitive ? 0 : FNM_CASEFOLD) ==
               0;
    });
}

// File managers offer the program for what it takes as a checksum file, and for nothing else.
TEST(ChecksumFileNames, MimeGlobsFollowTheSameRule) {
    const std::vector<MimeGlob> globs = MimeGlobs();
    // Without a lower bound the test could pass on nothing: with an empty vector the next loop has
    // no rounds and the loop over the names finds no match to complain about.
    ASSERT_GT(globs.size(), 20u);
    for (const MimeGlob& glob : globs) {
        SCOPED_TRACE(glob.pattern);
        // First direction: a name that fits a glob must be a checksum file name. The glob is
        // turned into a sample by replacing a leading star, so "*.sfv" becomes "release.sfv", and
        // a glob without one is tried as it stands. A wildcard further on in a pattern would stay
        // in the sample unchanged.
        std::string sample = glob.pattern;
        if (sample.starts_with('*')) {
            sample.replace(0, 1, "release");
        }
        EXPECT_TRUE(IsChecksumFileName(sample));
    }
    // Second direction: names that are no checksum files must match no glob. This takes in the
    // clear-signed ".asc" names, whose checksumFile is false although they can be lists.
    for (const NameCase& c : NameCases()) {
        SCOPED_TRACE(c.name);
        // A glob's "*" also stands for nothing: ".sfv" and "-CHECKSUM" are left to the rule.
        const bool emptyPrefix = std::string_view("._-").find(c.name[0]) != std::string_view::npos;
        if (!c.checksumFile && !emptyPrefix) {
            EXPECT_FALSE(MatchesAnyGlob(globs, c.name));
        }
    }
    // The table is used above only for names that must not match, so globs that matched too little
    // would go unnoticed. These names pin what has to match, with at least one for each of the
    // separators dot, hyphen and underscore.
    for (const char* name :
         {"SHA256SUMS", "release.SHA256SUMS", "x.iso.sha256sums", "release-SHA512SUMS",
          "release_b2sums.txt", "x-BLAKE2B-512SUMS", "x.CRC32SUMS", "release-CHECKSUMS", "tree.sfv",
          "x.iso.sha256", "B3SUMS", "x-SHA3-256SUMS", "XXH128SUMS", "x.iso.b3", "x.iso.sha3-256",
          "x.iso.xxh3"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(MatchesAnyGlob(globs, name));
    }
}

// ---------------------------------------------------------------------------------------------
// Loading

struct Entry {
    // Counted from 1 over the whole file, including comments, headers and the armour of a signed
    // message, so that it is the number an editor shows.
    std::size_t line;
    // The tag's text stands in for the method pointer, which makes the entries comparable and lets
    // a failure show a readable name.
    std::string tag;
    // The digits as the file writes them: the Sfv case expects "1A2B3C4D" back in upper case.
    std::string expected;
    std::string name;
    bool operator==(const Entry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Entry. Without it a failed comparison of two vectors would show raw bytes instead of fields.
void PrintTo(const Entry& e, std::ostream* out) {
    *out << "{" << e.line << ", " << e.tag << ", " << e.expected << ", '" << Visible(e.name)
         << "'}";
}

struct ShapeCase {
    // The label becomes the last part of the test's name. GoogleTest requires it to be unique
    // within the suite and made of letters, digits and underscores.
    const char* label;
    // Part of the input and not just a place to store the content: the same digits are SHA256 in
    // "SHA256SUMS" and BLAKE3 in "B3SUMS", and a line with a bare value is an entry in
    // "x.iso.sha256" but improper in "SHA256SUMS".
    const char* fileName;
    std::string content;
    std::vector<Entry> entries;
    std::vector<std::size_t> improper;  // line numbers
    bool clearSigned = false;
};

std::vector<ShapeCase> ShapeCases() {
    return {
        {"GnuLines",
         "SHA256SUMS",
         kSha256 + "  a.iso\n" + kSha256 + " *b.img\nnot a line\n" + kMd5 + "  short.txt\n",
         {{1, "SHA256", kSha256, "a.iso"}, {2, "SHA256", kSha256, "b.img"}},
         {3, 4}},
        {"BsdTags",
         "CHECKSUM",
         "SHA256 (a.iso) = " + kSha256 + "\nMD5 (b) = " + kMd5 + "\nSHA512 (c d) = " + kSha512 +
             "\n",
         {{1, "SHA256", kSha256, "a.iso"}, {2, "MD5", kMd5, "b"}, {3, "SHA512", kSha512, "c d"}},
         {}},
        {"ClearSignedBsdTags",
         "Fedora-40-x86_64-CHECKSUM",
         kSignedHead + "# Fedora-40.iso: 2048 bytes\nSHA256 (Fedora-40.iso) = " + kSha256 + "\n" +
             kSignature,
         {{5, "SHA256", kSha256, "Fedora-40.iso"}},
         {},
         true},
        {"Sfv",
         "release.SFV",
         "; made by hand\nrelease.r00 " + kCrc32 + "\n" + kCrc32 + " 1A2B3C4D\n",
         {{2, "CRC32", kCrc32, "release.r00"}, {3, "CRC32", "1A2B3C4D", kCrc32}},
         {}},
        {"HashOnlyStandsForTheName",
         "x.iso.sha256",
         kSha256 + "\n",
         {{1, "SHA256", kSha256, "x.iso"}},
         {}},
        {"HashOnlyWithBlanksAndUpperCase",
         "x.iso.MD5SUM",
         "  " + kMd5 + " \r\n",
         {{1, "MD5", kMd5, "x.iso"}},
         {}},
        {"HashOnlyOfAnotherLength", "x.iso.sha256", kMd5 + "\n", {}, {1}},
        {"HashOnlyInAListIsNoLine", "SHA256SUMS", kSha256 + "\n", {}, {1}},
        {"NamedFileOfOneMethod",
         "x.iso.sha1",
         kSha1 + "  x.iso\n" + kSha256 + "  x.iso\n",
         {{1, "SHA1", kSha1, "x.iso"}},
         {2}},
        {"StarredNames", "MD5SUMS", kMd5 + " *x.iso\n", {{1, "MD5", kMd5, "x.iso"}}, {}},
        {"ByteOrderMarkDropped",
         "SHA1SUMS",
         "\xEF\xBB\xBF" + kSha1 + "  日本語.txt\n",
         {{1, "SHA1", kSha1, "日本語.txt"}},
         {}},
        {"ByteOrderMarkBeforeSignedMessage",
         "SHA256SUMS",
         "\xEF\xBB\xBF" + kSignedHead + kSha256 + "  a\n" + kSignature,
         {{4, "SHA256", kSha256, "a"}},
         {},
         true},
        {"MethodHeadersSayWhatTheLinesBelowAre",
         "x.iso.DIGESTS",
         "# BLAKE2B HASH\n" + kBlake2b + "  x.iso\n# SHA512 HASH\n" + kSha512 + "  x.iso\n" +
             "# MD5 HASH\n" + kSha256 + "  y\n" + kMd5 + "  y\n# WHIRLPOOL HASH\n" + kSha512 +
             "  x.iso\n",
         {{2, "BLAKE2b", kBlake2b, "x.iso"},
          {4, "SHA512", kSha512, "x.iso"},
          {7, "MD5", kMd5, "y"}},
         {6, 9}},
        {"BsdTagUnderAnotherMethodsHeader",
         "x.iso.DIGESTS",
         "# SHA512 HASH\nBLAKE2b (x.iso) = " + kBlake2b + "\nSHA512 (x.iso) = " + kSha512 + "\n",
         {{3, "SHA512", kSha512, "x.iso"}},
         {2}},
        {"ArchB2sums",
         "b2sums.txt",
         kBlake2b + "  archlinux-2026.12.01-x86_64.iso\n" + kBlake2b +
             "  archlinux-bootstrap-x86_64.tar.zst\n",
         {{1, "BLAKE2b", kBlake2b, "archlinux-2026.12.01-x86_64.iso"},
          {2, "BLAKE2b", kBlake2b, "archlinux-bootstrap-x86_64.tar.zst"}},
         {}},
        {"B2sumTagged",
         "CHECKSUMS",
         "BLAKE2b (a b) = " + kBlake2b + "\n" + kSha512 + "  c\n",
         {{1, "BLAKE2b", kBlake2b, "a b"}, {2, "SHA512", kSha512, "c"}},
         {}},
        {"OtherCommentsAreNoHeaders",
         "CHECKSUMS",
         "# BLAKE2B HASH below\n# hash\n#\n" + kSha512 + "  x.iso\n",
         {{4, "SHA512", kSha512, "x.iso"}},
         {}},
        // Lengths that several methods share: a bare value is the classic method's unless the
        // list's name, a tag or a header says otherwise.
        {"SharedLengthsByName",
         "B3SUMS",
         kSha256 + "  a\nSHA256 (b) = " + kSha256 + "\n",
         {{1, "BLAKE3", kSha256, "a"}},
         {2}},
        {"Sha3ByName", "SHA3-512SUMS", kSha512 + "  a\n", {{1, "SHA3-512", kSha512, "a"}}, {}},
        {"Xxh128ByName", "x.iso.xxh128", kMd5 + "\n", {{1, "XXH128", kMd5, "x.iso"}}, {}},
        {"SharedLengthsByTag",
         "CHECKSUMS",
         "BLAKE3 (a) = " + kSha256 + "\nSHA3-256(b)= " + kSha256 + "\nXXH128 (c) = " + kMd5 +
             "\nSHA3-224 (d) = " + std::string(56, 'e') + "\n" + kSha256 + "  e\n" + kMd5 +
             "  f\n" + std::string(56, 'e') + "  g\n" + std::string(96, 'f') + "  h\n",
         {{1, "BLAKE3", kSha256, "a"},
          {2, "SHA3-256", kSha256, "b"},
          {3, "XXH128", kMd5, "c"},
          {4, "SHA3-224", std::string(56, 'e'), "d"},
          {5, "SHA256", kSha256, "e"},
          {6, "MD5", kMd5, "f"},
          {7, "SHA224", std::string(56, 'e'), "g"},
          {8, "SHA384", std::string(96, 'f'), "h"}},
         {}},
        {"SharedLengthsByHeader",
         "x.iso.DIGESTS",
         "# SHA3-256 HASH\n" + kSha256 + "  x.iso\n# BLAKE3 HASH\n" + kSha256 +
             "  x.iso\n# SHA256 HASH\n" + kSha256 + "  x.iso\n# XXH128 HASH\n" + kMd5 +
             "  x.iso\n# SHA3-384 HASH\n" + std::string(96, 'a') + "  x.iso\n",
         {{2, "SHA3-256", kSha256, "x.iso"},
          {4, "BLAKE3", kSha256, "x.iso"},
          {6, "SHA256", kSha256, "x.iso"},
          {8, "XXH128", kMd5, "x.iso"},
          {10, "SHA3-384", std::string(96, 'a'), "x.iso"}},
         {}},
        {"Empty", "SHA256SUMS", "", {}, {}},
    };
}

// Keeps the report of a failing case to its label; otherwise GoogleTest would print the
// parameter's raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* out) {
    *out << c.label;
}

// Both parameterised tests below hang on this fixture, so each shape is loaded whole and also
// streamed, against the same expectations. The two ways of reading cannot drift apart on a shape
// listed in the table.
class ChecksumFileShapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(ChecksumFileShapes, LoadAsEntriesAndImproperLines) {
    const ShapeCase& c = GetParam();
    const ScratchFolder folder;
    const LoadResult loaded = LoadChecksumFile(folder.Write(c.fileName, c.content));
    // Nothing after this means much if the load failed, and the error says more than a mismatch of
    // empty vectors would.
    ASSERT_EQ(loaded.error, LoadError::None);
    // The loaded entries are copied into the test's own type so that one comparison checks their
    // number, order and fields together.
    std::vector<Entry> entries;
    for (const ChecksumEntry& e : loaded.file.entries) {
        ASSERT_NE(e.method, nullptr);
        entries.push_back({e.lineNumber, std::string(e.method->tag), e.expected, e.name});
    }
    EXPECT_EQ(entries, c.entries);
    // Only the numbers of the improper lines are compared, not their text, which keeps the table
    // short.
    std::vector<std::size_t> improper;
    for (const NumberedLine& line : loaded.file.improper) {
        improper.push_back(line.number);
    }
    EXPECT_EQ(improper, c.improper);
    EXPECT_EQ(loaded.file.clearSigned, c.clearSigned);
}

// Streamed from the open file after a head that ends inside a line (and after its byte-order
// mark, which the reader of the head drops), the lines come apart as the whole file's do.
TEST_P(ChecksumFileShapes, StreamAsLoaded) {
    const ShapeCase& c = GetParam();
    const ScratchFolder folder;
    const std::string path = folder.Write(c.fileName, c.content);
    LoadError error = LoadError::None;
    int errnoValue = 0;
    // Opening reports its outcome through error and errnoValue and hands back a descriptor. That
    // one descriptor then serves both the reader of the head and the line reader, so the head has
    // to be read first.
    const UniqueFd fd(OpenChecksumFileToRead(path, error, errnoValue));
    ASSERT_EQ(error, LoadError::None);
    ASSERT_GE(fd.get(), 0);
    std::string head;
    bool whole = true;
    // Five bytes is less than the first line of any sample that has content, so the cut falls
    // inside a line each time. Raising it past a sample's first line would lose that.
    ASSERT_EQ(ReadChecksumFileHead(fd.get(), 5, head, whole, errnoValue), LoadError::None);
    // The head is the whole file only if the file ends before the limit is reached. Among the
    // shapes that holds for Empty alone, with 0 bytes against 5.
    EXPECT_EQ(whole, c.content.size() < 5);
    // The mark takes three of the five bytes, so just two bytes of text go on to the line reader.
    // With a head of fewer than three bytes the mark would not be recognised here.
    if (head.starts_with("\xEF\xBB\xBF")) {
        head.erase(0, 3);
    }
    // The reader gets the bytes already taken together with the descriptor for the rest, so the
    // line that was cut comes out in one piece. The path is needed for its name, which supplies
    // the method and, for "x.iso.sha256" with a bare value, the entry's name "x.iso". The head is
    // moved from and must not be used afterwards.
    ChecksumEntryReader reader(ChecksumFileReader(fd.get(), std::move(head)), path);
    std::vector<Entry> entries;
    std::vector<std::size_t> improper;
    // Both objects are reused for each call of Next. Which of them holds the result depends on the
    // value returned, so the loop reads entry after Entry and line after Improper, and copies what
    // it wants to keep before the next call.
    ChecksumEntry entry;
    NumberedLine line;
    // The assignment sits in the condition so that End leaves the loop before either object is
    // looked at.
    for (ChecksumEntryReader::Got got;
         (got = reader.Next(entry, line)) != ChecksumEntryReader::Got::End;) {
        if (got == ChecksumEntryReader::Got::Entry) {
            ASSERT_NE(entry.method, nullptr);
            entries.push_back(
                {entry.lineNumber, std::string(entry.method->tag), entry.expected, entry.name});
        } else {
            improper.push_back(line.number);
        }
    }
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(improper, c.improper);
    // Asked only once the loop has reached End, when the whole text has passed through the reader.
    EXPECT_EQ(reader.ClearSigned(), c.clearSigned);
    EXPECT_EQ(reader.Error(), 0);
}

// A whole file with a NUL is refused; streamed, only the line that holds it names no file.
TEST(ChecksumFileStream, ALineWithANulIsImproper) {
    // The value needs 64 digits, since the name "SHA256SUMS" makes SHA256 the method of all three
    // lines and a shorter value would be improper for its length instead of for the NUL.
    const std::string hash(64, 'a');
    // The explicit length 6 counts two blanks, "b", the NUL, "c" and the newline. Without it the
    // string would end at the NUL, and the second line would run into the third.
    ChecksumEntryReader reader(
        ChecksumFileReader(hash + "  a\n" + hash + std::string("  b\0c\n", 6) + hash + "  d\n"),
        "SHA256SUMS");
    ChecksumEntry entry;
    NumberedLine line;
    EXPECT_EQ(reader.Next(entry, line), ChecksumEntryReader::Got::Entry);
    EXPECT_EQ(entry.name, "a");
    EXPECT_EQ(reader.Next(entry, line), ChecksumEntryReader::Got::Improper);
    EXPECT_EQ(line.number, 2u);
    // The entry after the improper line shows that the stream goes on: one bad line costs only
    // itself, and the numbering has already counted it.
    EXPECT_EQ(reader.Next(entry, line), ChecksumEntryReader::Got::Entry);
    EXPECT_EQ(entry.name, "d");
    EXPECT_EQ(reader.Next(entry, line), ChecksumEntryReader::Got::End);
}

// Each case runs as a test of its own for both tests of the fixture, under names such as
// "Shapes/ChecksumFileShapes.StreamAsLoaded/Sfv", which can be used to filter for a single shape.
INSTANTIATE_TEST_SUITE_P(Shapes, ChecksumFileShapes, testing::ValuesIn(ShapeCases()),
                         [](const auto& info) { return std::string(info.param.label); });

struct RefusalCase {
    const char* label;
    // Makes the thing to load in `folder` and returns its path.
    std::function<std::string(const ScratchFolder&)> make;
    LoadError error;
    // Cases about the limit lower this so that a few bytes are enough to pass it; the others run
    // with the default.
    std::size_t maxBytes = kMaxChecksumFileBytes;
};

// Also used by the search tests further down. A failure is reported with EXPECT because
// GoogleTest's ASSERT macros return without a value and so do not compile in a function that
// returns a string; the path is returned in either case.
std::string MakeFifo(const ScratchFolder& folder, const std::string& name) {
    const std::string path = folder / name;
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << std::strerror(errno);
    return path;
}

// Each case makes its thing only when its test runs, inside that test's own folder. OverTheLimit
// allows one byte less than the file has. UnderAFile puts "/x" behind a regular file, for which
// the system reports ENOTDIR instead of ENOENT, and both must come out as NotFound. The encoding
// cases cover different ways to break UTF-8: PastTheLastCodePoint encodes U+110000, one above the
// highest code point, and CutShort ends after two bytes of a three-byte sequence.
std::vector<RefusalCase> RefusalCases() {
    // The lambdas capture this string by value because they are called after this function has
    // returned; a reference would dangle by then.
    const std::string line = kSha256 + "  a.iso\n";
    return {
        // Nobody writes to it: opening or reading it in blocking mode would hang the test.
        {"Fifo", [](const ScratchFolder& f) { return MakeFifo(f, "SHA256SUMS"); },
         LoadError::NotRegular},
        {"Folder",
         [](const ScratchFolder& f) {
             fs::create_directory(f / "MD5SUMS");
             return f / "MD5SUMS";
         },
         LoadError::NotRegular},
        {"Device", [](const ScratchFolder&) { return std::string("/dev/null"); },
         LoadError::NotRegular},
        {"OverTheLimit", [line](const ScratchFolder& f) { return f.Write("SHA256SUMS", line); },
         LoadError::TooLarge, line.size() - 1},
        {"HugeAgainstTheDefaultLimit",
         [](const ScratchFolder& f) {
             const std::string path = f.Write("SHA256SUMS", "");
             // Growing the file this way gives it the size without writing the data, and the added
             // bytes read as zeros. A check of the text would call it Binary, so the expected
             // TooLarge shows that the limit is judged first.
             fs::resize_file(path, kMaxChecksumFileBytes + 1);
             return path;
         },
         LoadError::TooLarge},
        // Its size says 0 and its text is longer: reading stops at the limit.
        {"GrowsPastTheLimitWhileRead",
         [](const ScratchFolder&) { return std::string("/proc/self/maps"); }, LoadError::TooLarge,
         16},
        {"NulByte",
         [line](const ScratchFolder& f) { return f.Write("SHA256SUMS", line + '\0' + line); },
         LoadError::Binary},
        {"Latin1",
         [line](const ScratchFolder& f) { return f.Write("CHECKSUM", line + "caf\xE9\n"); },
         LoadError::NotUtf8},
        {"LoneContinuation", [](const ScratchFolder& f) { return f.Write("x.md5", "\x80"); },
         LoadError::NotUtf8},
        {"Overlong", [](const ScratchFolder& f) { return f.Write("x.md5", "\xC0\xAF"); },
         LoadError::NotUtf8},
        {"Surrogate", [](const ScratchFolder& f) { return f.Write("x.md5", "\xED\xA0\x80"); },
         LoadError::NotUtf8},
        {"PastTheLastCodePoint",
         [](const ScratchFolder& f) { return f.Write("x.md5", "\xF4\x90\x80\x80"); },
         LoadError::NotUtf8},
        {"CutShort", [](const ScratchFolder& f) { return f.Write("x.md5", "ok \xE3\x81"); },
         LoadError::NotUtf8},
        {"Missing", [](const ScratchFolder& f) { return f / "SHA256SUMS"; }, LoadError::NotFound},
        {"UnderAFile",
         [line](const ScratchFolder& f) { return f.Write("SHA256SUMS", line) + "/x"; },
         LoadError::NotFound},
    };
}

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.label;
}

class ChecksumFileRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(ChecksumFileRefusals, GiveTheirErrorAndNoEntries) {
    const RefusalCase& c = GetParam();
    const ScratchFolder folder;
    const LoadResult loaded = LoadChecksumFile(c.make(folder), c.maxBytes);
    EXPECT_EQ(loaded.error, c.error);
    // A refusal must not leave part of the result behind. NulByte and Latin1 both start with a
    // proper line, and even that line must not appear as an entry.
    EXPECT_TRUE(loaded.file.entries.empty());
    EXPECT_TRUE(loaded.file.improper.empty());
}

INSTANTIATE_TEST_SUITE_P(Refusals, ChecksumFileRefusals, testing::ValuesIn(RefusalCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ChecksumFileLoad, TheLimitItselfIsAllowed) {
    const ScratchFolder folder;
    const std::string line = kSha256 + "  a.iso\n";
    // The limit equals the file's size to the byte. Together with the OverTheLimit case, which
    // sets it one lower, this fixes the boundary: a file is too large only when it exceeds the
    // limit.
    const LoadResult loaded = LoadChecksumFile(folder.Write("SHA256SUMS", line), line.size());
    EXPECT_EQ(loaded.error, LoadError::None);
    EXPECT_EQ(loaded.file.entries.size(), 1u);
}

// A list written where names are in another encoding: its names are kept byte for byte when
// asked for, and NUL bytes are refused all the same.
TEST(ChecksumFileLoad, AnyBytesKeepsNamesOfAnotherEncoding) {
    const ScratchFolder folder;
    // The byte 0xE9 followed by a dot is no UTF-8 sequence, so the file depends on the text rule.
    // The dot also ends the hex escape; a hex digit in its place would be read as part of it.
    const std::string latin1 = folder.Write("SHA256SUMS", kSha256 + "  caf\xE9.iso\n");
    const LoadResult loaded = LoadChecksumFile(latin1, kMaxChecksumFileBytes, TextRule::AnyBytes);
    ASSERT_EQ(loaded.error, LoadError::None);
    ASSERT_EQ(loaded.file.entries.size(), 1u);
    EXPECT_EQ(loaded.file.entries[0].name, "caf\xE9.iso");
    // The same file under the default rule: AnyBytes has to be asked for, and a plain load keeps
    // refusing other encodings.
    EXPECT_EQ(LoadChecksumFile(latin1).error, LoadError::NotUtf8);

    // The length 5 carries the string past its NUL: "a", the NUL, "b", 0xE9 and the newline. It
    // has both faults at once, so under AnyBytes only the NUL is left to refuse it.
    const std::string nul = folder.Write("MD5SUMS", std::string("a\0b\xE9\n", 5));
    EXPECT_EQ(LoadChecksumFile(nul, kMaxChecksumFileBytes, TextRule::AnyBytes).error,
              LoadError::Binary);

    // The text alone gives what the whole load gives.
    const LoadResult parsed =
        ParseChecksumFile(kSha256 + "  caf\xE9.iso\n", latin1, TextRule::AnyBytes);
    // The text is handed over directly here, and the path serves for its name, which makes SHA256
    // the method of the line. The size is asserted because the next line indexes the vector.
    ASSERT_EQ(parsed.file.entries.size(), 1u);
    EXPECT_EQ(parsed.file.entries[0].name, loaded.file.entries[0].name);
}

// The superuser reads every file, so then the load runs in a child process as "nobody".
TEST(ChecksumFileLoad, UnreadableFileSaysNoPermission) {
    const ScratchFolder folder;
    const std::string path = folder.Write("SHA256SUMS", kSha256 + "  a.iso\n");
    fs::permissions(path, fs::perms::none);
    // The child that runs as another user must be able to pass through the folder, which takes the
    // execute bit for others. Without it the access would already fail at the folder, with the
    // same EACCES, and the file's own permissions would not be tested.
    fs::permissions(fs::path(path).parent_path(), fs::perms::owner_all | fs::perms::others_exec);
    // The result is a single bool because the child process can hand back no more than an exit
    // status. The same check serves the direct run and the child.
    const auto load = [&path] {
        const LoadResult loaded = LoadChecksumFile(path);
        return loaded.error == LoadError::NoPermission && loaded.errnoValue == EACCES;
    };
    // An ordinary user is refused by the file's permissions directly, so no second process is
    // needed.
    if (geteuid() != 0) {
        EXPECT_TRUE(load());
        return;
    }
    constexpr uid_t kNobody = 65534;
    const pid_t child = fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
        // The group has to change first: once setuid has given up the superuser's rights, setgid
        // would no longer be permitted. If either call fails the load is not tried.
        const bool asNobody = setgid(kNobody) == 0 && setuid(kNobody) == 0;
        // The child must not return into GoogleTest, where it would go on running tests as a
        // second copy. _exit also skips exit handlers and the flushing of buffers copied from the
        // parent, so no output appears twice. The status is 2 if the change of user failed, 0 if
        // the load behaved as wanted and 1 if it did not.
        _exit(!asNobody ? 2 : load() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only for a child that exited by itself; one killed by a signal has
    // to be caught here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not become nobody; 1: not NoPermission";
}

// ---------------------------------------------------------------------------------------------
// Finding the listings of a file

struct Found {
    std::string checksumFileName;
    std::string tag;
    std::string expected;
    bool clearSigned;
    bool operator==(const Found&) const = default;
};

void PrintTo(const Found& f, std::ostream* out) {
    *out << "{" << f.checksumFileName << ", " << f.tag << ", " << f.expected << ", "
         << f.clearSigned << "}";
}

// Flattens the listings into comparable values and keeps the order in which FindListings returns
// them, since that order is part of what the tests check. A listing without a method gets an empty
// tag instead of a null dereference.
std::vector<Found> ListingsOf(const std::string& filePath) {
    std::vector<Found> found;
    for (const Listing& l : FindListings(filePath)) {
        found.push_back({l.checksumFileName, l.method == nullptr ? "" : std::string(l.method->tag),
                         l.expected, l.clearSigned});
    }
    return found;
}

struct BesideCase {
    const char* label;
    // These are written in the order given, which in several cases differs from the order expected
    // back, so the result cannot owe its order to the time of creation.
    std::vector<std::pair<std::string, std::string>> files;  // checksum files beside "x.iso"
    std::vector<Found> listings;
};

// Listings are expected by the strength of their method first, and within one method in the order
// of reading. StrongestFirstThenByName writes MD5SUMS first and expects it last: SHA512SUMS leads,
// then the two SHA256 listings with the general list ahead of the file's own "x.iso.sha256". A
// leading "./" before the name still lists the file, as LowerCaseName shows, while ".//x.iso" and
// "X.ISO" in OtherNamesOnly do not.
std::vector<BesideCase> BesideCases() {
    const std::string other = "other.iso";
    return {
        {"GnuList",
         {{"SHA256SUMS", kSha256 + "  " + other + "\n" + kSha256 + "  x.iso\n"}},
         {{"SHA256SUMS", "SHA256", kSha256, false}}},
        {"LowerCaseName",
         {{"sha256sums", kSha256 + "  ./x.iso\n"}},
         {{"sha256sums", "SHA256", kSha256, false}}},
        {"MixedCaseName", {{"Md5Sums", kMd5 + " *x.iso\n"}}, {{"Md5Sums", "MD5", kMd5, false}}},
        {"BsdTags",
         {{"x-CHECKSUM", "SHA512 (x.iso) = " + kSha512 + "\n"}},
         {{"x-CHECKSUM", "SHA512", kSha512, false}}},
        {"ClearSigned",
         {{"CHECKSUM", kSignedHead + "SHA256 (x.iso) = " + kSha256 + "\n" + kSignature}},
         {{"CHECKSUM", "SHA256", kSha256, true}}},
        {"Sfv", {{"disc.sfv", "x.iso " + kCrc32 + "\n"}}, {{"disc.sfv", "CRC32", kCrc32, false}}},
        {"Digests",
         {{"x.iso.DIGESTS", "# SHA1 HASH\n" + kSha1 + "  x.iso\n"}},
         {{"x.iso.DIGESTS", "SHA1", kSha1, false}}},
        {"DigestsUnderMethodHeaders",
         {{"x.iso.DIGESTS", kSignedHead + "# BLAKE2B HASH\n" + kBlake2b + "  x.iso\n" +
                                "# SHA512 HASH\n" + kSha512 + "  x.iso\n" + kSignature}},
         {{"x.iso.DIGESTS", "BLAKE2b", kBlake2b, true},
          {"x.iso.DIGESTS", "SHA512", kSha512, true}}},
        {"ArchB2sumsBesideSha256sums",
         {{"sha256sums.txt", kSha256 + "  x.iso\n"}, {"b2sums.txt", kBlake2b + "  x.iso\n"}},
         {{"b2sums.txt", "BLAKE2b", kBlake2b, false},
          {"sha256sums.txt", "SHA256", kSha256, false}}},
        {"HashOnly",
         {{"x.iso.sha256", kSha256 + "\n"}},
         {{"x.iso.sha256", "SHA256", kSha256, false}}},
        {"HashOnlyMethodSum",
         {{"x.iso.SHA1SUM", kSha1 + "\n"}},
         {{"x.iso.SHA1SUM", "SHA1", kSha1, false}}},
        {"NamedFileWithItsName",
         {{"x.iso.md5", kMd5 + "  x.iso\n"}},
         {{"x.iso.md5", "MD5", kMd5, false}}},
        {"StrongestFirstThenByName",
         {{"MD5SUMS", kMd5 + "  x.iso\n"},
          {"SHA512SUMS", kSha512 + "  x.iso\n"},
          {"x.iso.sha256", kSha256 + "\n"},
          {"SHA256SUMS", kSha256 + "  x.iso\n"}},
         {{"SHA512SUMS", "SHA512", kSha512, false},
          {"SHA256SUMS", "SHA256", kSha256, false},
          {"x.iso.sha256", "SHA256", kSha256, false},
          {"MD5SUMS", "MD5", kMd5, false}}},
        // Lines naming another file, or this name in another folder, list nothing.
        {"OtherNamesOnly",
         {{"SHA256SUMS", kSha256 + "  sub/x.iso\n" + kSha256 + "  /tmp/x.iso\n" + kSha256 +
                             "  ../x.iso\n" + kSha256 + "  X.ISO\n" + kSha256 + "  x.iso.part\n" +
                             kSha256 + "  .//x.iso\n"},
          {"CHECKSUM", "SHA256 (./sub/x.iso) = " + kSha256 + "\n"},
          {"other.iso.sha256", kSha256 + "\n"},
          {"x.sha256", kSha256 + "\n"}},
         {}},
        // Two blanks, then a star: the star is part of the name, as sha256sum -c reads it.
        {"StarAfterTwoBlanksBelongsToTheName", {{"SHA256SUMS", kSha256 + "  *x.iso\n"}}, {}},
        {"NotAChecksumFileName", {{"notes.txt", kSha256 + "  x.iso\n"}}, {}},
        // Another file's own checksum file is not read, even when it names this one.
        {"AnotherFilesOwn", {{"other.md5", kMd5 + "  x.iso\n"}}, {}},
        {"OwnWithoutExtension",
         {{"x.sha1", kSha1 + "  x.iso\n"}},
         {{"x.sha1", "SHA1", kSha1, false}}},
        {"NothingBeside", {}, {}},
        // A list name after a prefix reads as the list name alone: its method (the 128 digits
        // of a b2sums list are BLAKE2b's) and its place before a file's own.
        {"PrefixedListNames",
         {{"release.b2sums", kBlake2b + "  x.iso\n"},
          {"x.iso.sha256", kSha256 + "\n"},
          {"release-SHA256SUMS", kSha256 + "  x.iso\n"},
          {"release_CHECKSUMS", "SHA1 (x.iso) = " + kSha1 + "\n"}},
         {{"release.b2sums", "BLAKE2b", kBlake2b, false},
          {"release-SHA256SUMS", "SHA256", kSha256, false},
          {"x.iso.sha256", "SHA256", kSha256, false},
          {"release_CHECKSUMS", "SHA1", kSha1, false}}},
        {"ChecksumsTxt",
         {{"checksums.txt", kSha256 + "  x.iso\n"}},
         {{"checksums.txt", "SHA256", kSha256, false}}},
        {"MethodSumTxt",
         {{"sha1sum.txt", kSha1 + "  x.iso\n"}},
         {{"sha1sum.txt", "SHA1", kSha1, false}}},
        {"OwnDigest",
         {{"x.iso.DIGEST", "MD5 (x.iso) = " + kMd5 + "\n"}},
         {{"x.iso.DIGEST", "MD5", kMd5, false}}},
        {"ClearSignedAsc",
         {{"SHA256SUMS.asc", kSignedHead + kSha256 + "  x.iso\n" + kSignature}},
         {{"SHA256SUMS.asc", "SHA256", kSha256, true}}},
        // A detached armoured signature is never read as a list, whatever it holds.
        {"DetachedAscBesideItsList",
         {{"SHA256SUMS", kSha256 + "  x.iso\n"},
          {"SHA256SUMS.asc", kSha256 + "  x.iso\n" + kSignature}},
         {{"SHA256SUMS", "SHA256", kSha256, false}}},
        // One method's lists in the order of reading: "*SUMS", the file's own, then generic.
        {"ReadingOrderWithinAMethod",
         {{"a.sfv", "x.iso " + kCrc32 + "\n"},
          {"CHECKSUM", "SHA256 (x.iso) = " + kSha256 + "\n"},
          {"x.iso.sha256sum", kSha256 + "\n"},
          {"x.iso.sha256", kSha256 + "\n"},
          {"sha256sums.txt", kSha256 + "  x.iso\n"},
          {"SHA256SUMS", kSha256 + "  x.iso\n"}},
         {{"SHA256SUMS", "SHA256", kSha256, false},
          {"x.iso.sha256", "SHA256", kSha256, false},
          {"x.iso.sha256sum", "SHA256", kSha256, false},
          {"sha256sums.txt", "SHA256", kSha256, false},
          {"CHECKSUM", "SHA256", kSha256, false},
          {"a.sfv", "CRC32", kCrc32, false}}},
    };
}

void PrintTo(const BesideCase& c, std::ostream* out) {
    *out << c.label;
}

class ListingsBeside : public testing::TestWithParam<BesideCase> {};

TEST_P(ListingsBeside, AreFoundInTheirOrder) {
    const BesideCase& c = GetParam();
    const ScratchFolder folder;
    // The file is left empty because the cases vary only the names and lines beside it; the listed
    // values need not fit its content.
    const std::string file = folder.Write("x.iso", "");
    for (const auto& [name, content] : c.files) {
        folder.Write(name, content);
    }
    // Comparing whole vectors checks the order and the number of listings as well as their
    // content, so an extra or repeated listing fails too.
    EXPECT_EQ(ListingsOf(file), c.listings);
}

INSTANTIATE_TEST_SUITE_P(Listings, ListingsBeside, testing::ValuesIn(BesideCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// Checksum files that must not be read; a readable SHA1SUMS beside them shows the search ran.
TEST(ListingsBesideRefused, LinksFifosFoldersAndBadFilesArePassedOver) {
    const ScratchFolder folder;
    // The file sits in a subfolder so that the targets of the links can lie outside the folder
    // being searched yet still inside the scratch folder.
    const std::string file = folder.Write("dl/x.iso", "");
    folder.Write("dl/SHA1SUMS", kSha1 + "  x.iso\n");
    // A link to a checksum file out of the folder, which lists the file.
    const std::string outside = folder.Write("elsewhere/SHA256SUMS", kSha256 + "  x.iso\n");
    fs::create_symlink(outside, folder / "dl/SHA256SUMS");
    // A relative target is resolved from the folder that holds the link, so this leads from "dl"
    // to the same outside list as the absolute link above. Both kinds have to be passed over.
    fs::create_symlink("../elsewhere/SHA256SUMS", folder / "dl/x.iso.sha256");
    // Nothing ever writes to it, so a search that opened it in blocking mode would hang instead of
    // failing.
    MakeFifo(folder, "dl/SHA512SUMS");
    fs::create_directory(folder / "dl/MD5SUMS");
    const std::string huge = folder.Write("dl/CHECKSUM", "SHA512 (x.iso) = " + kSha512 + "\n");
    // The first line stays a proper SHA512 listing and the size goes one byte over the limit. If
    // the file were read in spite of its size, or only its beginning were, that listing could show
    // up in the result.
    fs::resize_file(huge, kMaxChecksumFileBytes + 1);
    // The listing line is in order and the NUL comes after it, so the file must be refused as a
    // whole and not line by line.
    folder.Write("dl/x.iso.sha512", kSha512 + "  x.iso\n" + std::string(1, '\0'));
    // The byte that is not UTF-8 stands in a comment, away from the listing. The search is
    // expected to drop the MD5 listing all the same, since it drops the whole file.
    folder.Write("dl/x.iso.md5", kMd5 + "  x.iso\n# caf\xE9\n");

    const std::vector<Found> expected = {{"SHA1SUMS", "SHA1", kSha1, false}};
    EXPECT_EQ(ListingsOf(file), expected);
}

// 64 look-alikes at the size limit that sort before it by name do not hide a SHA256SUMS: the
// standard names are read first.
TEST(ListingsBesideBudget, JunkListsDoNotHideTheStandardOne) {
    const ScratchFolder folder;
    const std::string file = folder.Write("x.iso", "");
    // Each lists the file once, then pads up to the size limit.
    const std::string junk = "x.iso " + kCrc32 + "\n";
    // Starting at 100 gives each name three digits, "A100.sfv" to "A163.sfv", so sorting by name
    // equals sorting by number and all of them come before "SHA256SUMS".
    for (int i = 0; i < 64; ++i) {
        const std::string name = "A" + std::to_string(100 + i) + ".sfv";
        const std::string path = folder.Write(name, junk);
        fs::resize_file(path, kMaxChecksumFileBytes);  // NUL padding: Binary, refused when read
    }
    folder.Write("SHA256SUMS", kSha256 + "  x.iso\n");
    // No CRC32 listing is expected: the junk files name "x.iso" on their first line, but the
    // padding gets them refused. What the test shows is that their bulk does not use up the
    // reading before the standard list has its turn.
    const std::vector<Found> expected = {{"SHA256SUMS", "SHA256", kSha256, false}};
    EXPECT_EQ(ListingsOf(file), expected);
}

TEST(ListingsBesideBudget, ListsPastTheBudgetAreNotRead) {
    const ScratchFolder folder;
    const std::string file = folder.Write("x.iso", "");
    // Three generic lists of 3 MiB each: the third would take the bytes read past 8 MiB.
    const std::string line = "x.iso " + kCrc32 + "\n";
    std::string padding;
    // The padding ends at the first multiple of its 26-byte line that reaches 3 MiB, which is
    // 3,145,740 bytes. Two such files stay below 8 MiB and three go above it. Lines starting with
    // a semicolon are comments in an SFV file, so the padding adds no entries.
    while (padding.size() < (3u << 20)) {
        padding += "; padding of a large list\n";
    }
    folder.Write("a.sfv", padding + line);
    folder.Write("b.sfv", padding + line);
    folder.Write("c.sfv", padding + line);
    // The listing is the last line of each file, so finding it shows that the first two were read
    // to their end. They are taken in the order of their names, which leaves "c.sfv" as the one
    // that no longer fits.
    const std::vector<Found> expected = {{"a.sfv", "CRC32", kCrc32, false},
                                         {"b.sfv", "CRC32", kCrc32, false}};
    EXPECT_EQ(ListingsOf(file), expected);
}

// ---------------------------------------------------------------------------------------------
// Lists that disagree

struct DisagreeCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> files;  // checksum files beside "x.iso"
    // Names of checksum files, not of listings: a file that contradicts itself on two lines is
    // expected once.
    std::vector<std::string> disagreeing;
};

void PrintTo(const DisagreeCase& c, std::ostream* out) {
    *out << c.label;
}

std::vector<DisagreeCase> DisagreeCases() {
    // As long as a real SHA-256 value, so it counts as a listing and differs from kSha256 only in
    // its digits.
    const std::string otherSha256(64, 'a');
    std::string upper = kSha256;
    for (char& c : upper) {
        // std::toupper is defined only for values of unsigned char and EOF, so the character is
        // converted first; a negative char would be undefined behaviour.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Only listings of the strongest method found are held against each other. In
    // WeakerMethodDisagreesAlone the two MD5 lines differ, but SHA512 is the strongest and has a
    // single value, so nothing is reported. TwoFiles names both files, as the values alone do not
    // tell which one is wrong. SameValueTwice differs in upper and lower case only, which is no
    // disagreement.
    return {
        {"TwoLinesInOneFile",
         {{"SHA256SUMS", kSha256 + "  x.iso\n" + otherSha256 + "  x.iso\n"}},
         {"SHA256SUMS"}},
        {"TwoFiles",
         {{"SHA256SUMS", kSha256 + "  x.iso\n"}, {"x.iso.sha256", otherSha256 + "\n"}},
         {"SHA256SUMS", "x.iso.sha256"}},
        {"SameValueTwice",
         {{"SHA256SUMS", kSha256 + "  x.iso\n"}, {"x.iso.sha256", upper + "\n"}},
         {}},
        // A wrong MD5 beside a SHA-256: only the strongest method's listings count.
        {"OtherMethodsNeverDisagree",
         {{"SHA256SUMS", kSha256 + "  x.iso\n"},
          {"MD5SUMS", kMd5 + "  x.iso\n"},
          {"x.iso.md5", std::string(32, 'b') + "\n"}},
         {}},
        {"WeakerMethodDisagreesAlone",
         {{"SHA512SUMS", kSha512 + "  x.iso\n"},
          {"MD5SUMS", kMd5 + "  x.iso\n" + std::string(32, 'b') + "  x.iso\n"}},
         {}},
    };
}

class ListingsThatDisagree : public testing::TestWithParam<DisagreeCase> {};

TEST_P(ListingsThatDisagree, NameTheirFiles) {
    const DisagreeCase& c = GetParam();
    const ScratchFolder folder;
    const std::string file = folder.Write("x.iso", "");
    for (const auto& [name, content] : c.files) {
        folder.Write(name, content);
    }
    // Runs the real search first and not on listings made up by hand, so the cases cover the two
    // functions as they are used together.
    EXPECT_EQ(DisagreeingLists(FindListings(file)), c.disagreeing);
}

INSTANTIATE_TEST_SUITE_P(Listings, ListingsThatDisagree, testing::ValuesIn(DisagreeCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// The signed text of a clear-signed list, read alone: lines outside it are not there.
TEST(ListingsInText, ReadsTheGivenTextOfAList) {
    const std::string text = kSha256 + "  x.iso\n" + kMd5 + "  x.iso\n";
    // Neither the list nor "/dl/x.iso" has to exist: the text is passed in, the first argument
    // supplies the list's name and implied method, and the last part of the path is what the lines
    // are matched with.
    const std::vector<Listing> listings = ListingsInText("SHA256SUMS.asc", text, "/dl/x.iso");
    ASSERT_EQ(listings.size(), 1u);  // the name implies SHA-256: the MD5 line is no line of it
    EXPECT_EQ(listings[0].expected, kSha256);
    EXPECT_EQ(listings[0].checksumFileName, "SHA256SUMS.asc");
    // The same text with a NUL in front yields no listing at all, although without it the first
    // line is found. A path without a folder is accepted as well.
    EXPECT_TRUE(ListingsInText("SHA256SUMS", std::string(1, '\0') + text, "x.iso").empty());
}

TEST(ListingsBesideRefused, FileNamesWithoutAFileFindNothing) {
    const ScratchFolder folder;
    // The second line lists "." on purpose. A search that took the last part of a path such as
    // "folder/." for a file name would find it here, so an empty result is not owed to the list's
    // content.
    folder.Write("SHA256SUMS", kSha256 + "  x.iso\n" + kSha256 + "  .\n");
    // The last path has a proper file name, but its folder does not exist. The search must then
    // come back empty and not throw, and must not fall back on the list one folder up, which does
    // name "x.iso".
    for (const std::string& path :
         {folder / "", folder / ".", folder / "..", folder / "none/x.iso"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(FindListings(path).empty());
    }
}

}  // namespace
}  // namespace checksums
