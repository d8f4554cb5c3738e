// The checksums library one piece at a time: method names, name escaping, the forms of checksum
// lines, and checksum files read as a stream (line ends, comments, clear-signed messages).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "checksum_lines.h"
#include "methods.h"
#include "name_escape.h"
#include "sample_results.h"
#include "visible_text.h"

namespace checksums {
namespace {

// Works on its own copy, so the shared sample hashes passed in stay as they are. The cast to
// unsigned char is needed because std::toupper is undefined for negative values other than EOF,
// and a plain char may be signed.
std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The counterpart of Upper, with the same cast for the same reason. The line cases use both to
// show that a hash comes back in the letter case it was written in.
std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Method names

TEST(MethodNames, AcceptedSpellingsGiveTheirMethod) {
    struct Case {
        const char* spelling;
        const char* tag;
        // Counted in hex digits of four bits each, so the 256 bits of SHA-256 make 64.
        std::size_t hexLength;
        Method id;
    };
    const Case cases[] = {
        {"crc16", "CRC16", 4, Method::Crc16},
        {"CRC32", "CRC32", 8, Method::Crc32},
        {"md5", "MD5", 32, Method::Md5},
        {"sha1", "SHA1", 40, Method::Sha1},
        {"SHA-1", "SHA1", 40, Method::Sha1},
        {"sha256", "SHA256", 64, Method::Sha256},
        {"Sha-256", "SHA256", 64, Method::Sha256},
        {"sha512", "SHA512", 128, Method::Sha512},
        {"sha-512", "SHA512", 128, Method::Sha512},
        {"BLAKE2b", "BLAKE2b", 128, Method::Blake2b},
        {"blake2b-512", "BLAKE2b", 128, Method::Blake2b},
        {"Blake2B512", "BLAKE2b", 128, Method::Blake2b},
        {"b2", "BLAKE2b", 128, Method::Blake2b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spelling);
        const MethodInfo* method = MethodByName(c.spelling);
        // An assertion that ends the test, because the next checks go through the pointer.
        // Spellings further down the table are then not tried.
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(method->tag, c.tag);
        EXPECT_EQ(method->hexLength, c.hexLength);
        EXPECT_EQ(method->id, c.id);
    }
}

// These pin down how far the loose spelling goes. Letter case is free, but a hyphen counts only
// where a known spelling has one: "sha-256" is a method, "sha2-56" and "sha--256" are not. Blanks
// are not trimmed, so a caller holding "sha256 " must trim it first. A name cut short, such as
// "sha-" or "blake2", must not be completed to a likely method.
TEST(MethodNames, NearMissesAreRejected) {
    for (const char* spelling :
         {"sha3", "sha-", "crc", "", "md-5", "sha2-56", "sha256 ", " sha256", "crc-32", "sha--256",
          "sha5120", "md", "blake2", "blake2s", "blake2b-256", "blake2b256", "b2b", "b-2"}) {
        EXPECT_EQ(MethodByName(spelling), nullptr) << "'" << spelling << "'";
    }
}

TEST(MethodNames, ByHexLength) {
    struct Case {
        std::size_t digits;
        const char* tag;  // null: no method has that length
    };
    // Of lengths several methods share, the classic method.
    const Case cases[] = {{4, "CRC16"},    {8, "CRC32"},   {16, "XXH3"},   {32, "MD5"},
                          {40, "SHA1"},    {56, "SHA224"}, {64, "SHA256"}, {96, "SHA384"},
                          {128, "SHA512"}, {0, nullptr},   {65, nullptr},  {20, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digits);
        // The lookup is by exact length, so 65 digits must give null rather than the nearest
        // method, which has 64. The zero case covers an empty hash.
        const MethodInfo* method = MethodByHexLength(c.digits);
        if (c.tag == nullptr) {
            EXPECT_EQ(method, nullptr);
        } else {
            ASSERT_NE(method, nullptr);
            EXPECT_EQ(method->tag, c.tag);
            EXPECT_EQ(method->hexLength, c.digits);
        }
    }
    // The list holds each method once, from the weakest to the strongest, each engine number once.
    const std::span<const MethodInfo> all = Methods();
    // Adding a method means changing this count, and with it the number 17 used below as one that
    // no method has.
    ASSERT_EQ(all.size(), 16u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].tag);
        // The enum value doubles as the index into the list, so a new method has to take the same
        // place in both. Inserting it in one alone shifts every later entry and fails here.
        EXPECT_EQ(static_cast<std::size_t>(all[i].id), i);
        // Addresses are compared, not contents: each lookup has to return the entry of this one
        // list. That also finds duplicates, since if two entries shared an engine number, the
        // lookup could return only one of them and the other would fail.
        EXPECT_EQ(MethodByEngineNumber(all[i].engineNumber), &all[i]);
        EXPECT_EQ(MethodByName(all[i].tag), &all[i]);
        EXPECT_EQ(MethodByName(all[i].displayName), &all[i]);
        if (i > 0) {
            // Equal neighbours are allowed because methods share lengths: SHA512 and BLAKE2b both
            // have 128 digits.
            EXPECT_GE(all[i].hexLength, all[i - 1].hexLength);
        }
    }
    // The loop above tries only numbers that belong to a method, so numbers that must give nothing
    // need checks of their own.
    EXPECT_EQ(MethodByEngineNumber(0), nullptr);
    EXPECT_EQ(MethodByEngineNumber(17), nullptr);
    // Spellings that are accepted besides the tag and display name, which the loop has already
    // tried. Here it only matters that they are known, not which method they give.
    for (const char* other : {"b3", "b2", "blake2b-512", "xxh3-64", "sha3-256", "SHA-384"}) {
        EXPECT_NE(MethodByName(other), nullptr) << other;
    }
    EXPECT_EQ(MethodByName("xxh64"), nullptr);  // another method, not XXH3
}

// ---------------------------------------------------------------------------------------------
// Name escaping

TEST(NameEscape, RoundTripsEveryName) {
    struct Case {
        const char* label;
        std::string name;
        // The expected answer of NeedsEscape, true exactly for the names here that hold a
        // backslash, a line feed or a carriage return. Bytes outside ASCII do not count.
        bool needsEscape;
        std::string escaped;
    };
    // The "all together" name has seven characters: backslash, line feed, carriage return, two
    // backslashes, x, line feed. Each one but the x becomes two, so the escaped text has thirteen.
    // The backslash itself has to be escaped, or a name holding a backslash and an n would come
    // back as a line feed.
    const Case cases[] = {
        {"plain", "report 2024.txt", false, "report 2024.txt"},
        {"backslash", "a\\b", true, "a\\\\b"},
        {"line feed", "line\nbreak", true, "line\\nbreak"},
        {"carriage return", "cr\rhere", true, "cr\\rhere"},
        {"all together", "\\\n\r\\\\x\n", true, "\\\\\\n\\r\\\\\\\\x\\n"},
        // A backslash and an n are two characters, not a line feed.
        {"backslash then n", "\\n", true, "\\\\n"},
        {"non-ASCII", "Grüße/日本語 ファイル.txt", false, "Grüße/日本語 ファイル.txt"},
        {"empty", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(NeedsEscape(c.name), c.needsEscape);
        const std::string escaped = EscapeName(c.name);
        EXPECT_EQ(escaped, c.escaped);
        // Checked apart from the exact text because checksum files are read line by line: a raw
        // line feed left in a name would split its entry in two.
        EXPECT_EQ(escaped.find_first_of("\n\r"), std::string::npos) << "fits on one line";
        // The way back starts from what EscapeName really returned, not from the table's text, so
        // the two functions are tested as a pair.
        const std::optional<std::string> back = UnescapeName(escaped);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, c.name);
    }
}

// After a backslash only a second backslash, n or r is expected, in lower case. Everything else
// must fail as a whole instead of being passed through, since a guess would name a different file.
// In the third text the first two backslashes form a pair and the third has no partner.
TEST(NameEscape, UnescapeRejectsBrokenSequences) {
    for (const std::string escaped :
         {"name\\", "\\", "a\\\\\\", "tab\\there", "\\x41", "\\N", "a\\ b"}) {
        EXPECT_FALSE(UnescapeName(escaped).has_value()) << Visible(escaped);
    }
}

// ---------------------------------------------------------------------------------------------
// Checksum lines

struct LineCase {
    // Becomes the last part of the test's name, so it must be unique in the list and made of ASCII
    // letters, digits or underscores; GoogleTest refuses other names.
    const char* label;
    std::string line;
    const char* onlyMethod;  // a method's name, or null for any
    // Tries the name-then-hash form before the hash-then-name form. It matters only for a line
    // that fits both.
    bool sfvFirst;
    const char* tag;  // the method read; null: the line is rejected
    // The hash exactly as it stands in the line, letter case included. Left empty for a rejected
    // line.
    std::string hash;
    // The name after unescaping, so it may hold real line feeds where the line has a backslash and
    // an n.
    std::string name;
};

// The line in quotes: test discovery reads these texts, and one that ends in a backslash would
// swallow the next test's name.
void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.label << ": '" << Visible(c.line) << "'";
}

// Builds a case for the default rules, any method and no SFV preference. Cases that need other
// rules pass the result through withRules.
LineCase Reads(const char* label, std::string line, const char* tag, std::string hash,
               std::string name) {
    return LineCase{label, std::move(line), nullptr, false, tag, std::move(hash), std::move(name)};
}

// The null tag is what marks a rejection. Hash and name stay empty because the test returns before
// it compares them.
LineCase Rejects(const char* label, std::string line) {
    return LineCase{label, std::move(line), nullptr, false, nullptr, {}, {}};
}

// The table of line forms under the lenient rules. Many entries come in pairs that differ in one
// detail and must come out differently, so a change to the parser that mends one entry should be
// checked against its neighbours.
std::vector<LineCase> LineCases() {
    // A bare hash gets its method from its length, a tagged one from its tag, and then the length
    // must fit the tag. Of the blanks after a bare hash at most two separate: with three spaces
    // before "lead" the name is " lead". A tagged name runs to the last parenthesis before the
    // equals sign, so "SHA1 (a) = b) = HASH" names "a) = b". Escapes are undone only when the line
    // starts with a backslash; otherwise "dir\name" keeps its own. A known tag with a hash of the
    // wrong length must not fall back to the SFV form.
    std::vector<LineCase> cases = {
        // GNU lines
        Reads("GnuTwoSpaces", kSha256 + "  file.txt", "SHA256", kSha256, "file.txt"),
        Reads("GnuBinaryMarker", kMd5 + " *image.bin", "MD5", kMd5, "image.bin"),
        // Two blanks, then a star: the star is the name's, as sha256sum -c reads it.
        Reads("GnuStarAfterTwoBlanks", kMd5 + "  *image.bin", "MD5", kMd5, "*image.bin"),
        Reads("GnuSingleSpace", kSha1 + " notes", "SHA1", kSha1, "notes"),
        Reads("GnuLeadingBlanks", " \t " + kSha512 + "  deep/file", "SHA512", kSha512, "deep/file"),
        Reads("GnuUpperCaseKeptAsWritten", Upper(kSha256) + "  File", "SHA256", Upper(kSha256),
              "File"),
        Reads("GnuCrc16ByLength", kCrc16 + "  a", "CRC16", kCrc16, "a"),
        Reads("GnuCrc32ByLength", Lower(kCrc32) + "  b", "CRC32", Lower(kCrc32), "b"),
        Reads("GnuEscaped", "\\" + kSha256 + "  a\\\\b\\nc", "SHA256", kSha256, "a\\b\nc"),
        Reads("GnuEscapedBinary", "\\" + kMd5 + " *x\\ry", "MD5", kMd5, "x\ry"),
        Reads("GnuUnescapedBackslashKept", kMd5 + "  dir\\name", "MD5", kMd5, "dir\\name"),
        Reads("GnuNameWithSpaces", kSha256 + "  my holiday photos.zip", "SHA256", kSha256,
              "my holiday photos.zip"),
        Reads("GnuNameWithBsdCloser", kSha256 + "  odd) = name", "SHA256", kSha256, "odd) = name"),
        Reads("GnuNameOfTaggedShape", kSha256 + "  a (1) = b", "SHA256", kSha256, "a (1) = b"),
        Reads("SfvNameOfTaggedShape", "a (1) = b 1A2B3C4D", "CRC32", "1A2B3C4D", "a (1) = b"),
        Reads("GnuNameStartingWithBlank", kSha256 + "   lead", "SHA256", kSha256, " lead"),
        Reads("GnuNameEndingInHexWord", kSha1 + "  copy 1234ABCD", "SHA1", kSha1, "copy 1234ABCD"),
        // BSD lines, one per tag
        Reads("BsdCrc16", "CRC16 (a.bin) = " + kCrc16, "CRC16", kCrc16, "a.bin"),
        Reads("BsdCrc32", "CRC32 (a.bin) = " + kCrc32, "CRC32", kCrc32, "a.bin"),
        Reads("BsdMd5", "MD5 (a.bin) = " + kMd5, "MD5", kMd5, "a.bin"),
        Reads("BsdSha1", "SHA1 (a.bin) = " + kSha1, "SHA1", kSha1, "a.bin"),
        Reads("BsdSha256", "SHA256 (a.bin) = " + kSha256, "SHA256", kSha256, "a.bin"),
        Reads("BsdSha512", "SHA512 (a.bin) = " + kSha512, "SHA512", kSha512, "a.bin"),
        Reads("BsdBlake2b", "BLAKE2b (a.bin) = " + kBlake2b, "BLAKE2b", kBlake2b, "a.bin"),
        Reads("BsdBlake2bWithLength", "BLAKE2b-512 (a) = " + kBlake2b, "BLAKE2b", kBlake2b, "a"),
        Rejects("BsdBlake2bOfAnotherLength", "BLAKE2b-256 (a) = " + kSha256),
        // The newer methods' tags, as their tools and OpenSSL write them.
        Reads("BsdBlake3", "BLAKE3 (a) = " + kSha256, "BLAKE3", kSha256, "a"),
        Reads("BsdSha3", "SHA3-256 (a) = " + kSha256, "SHA3-256", kSha256, "a"),
        Reads("OpenSslSha3", "SHA3-512(a b)= " + kSha512, "SHA3-512", kSha512, "a b"),
        Reads("BsdXxh3", "XXH3 (a) = 0123456789abcdef", "XXH3", "0123456789abcdef", "a"),
        Reads("BsdXxh128", "XXH128 (a) = " + kMd5, "XXH128", kMd5, "a"),
        Reads("BsdSha224", "SHA224 (a) = " + std::string(56, 'c'), "SHA224", std::string(56, 'c'),
              "a"),
        Reads("BsdSha384", "SHA384 (a) = " + std::string(96, 'c'), "SHA384", std::string(96, 'c'),
              "a"),
        Rejects("BsdSha3OfAnotherLength", "SHA3-256 (a) = " + kSha512),
        Rejects("BsdXxh3OfXxh128Length", "XXH3 (a) = " + kMd5),
        // Bare values of shared lengths are the classic method's.
        Reads("GnuSha224ByLength", std::string(56, 'c') + "  a", "SHA224", std::string(56, 'c'),
              "a"),
        Reads("GnuSha384ByLength", std::string(96, 'c') + "  a", "SHA384", std::string(96, 'c'),
              "a"),
        Reads("GnuXxh3ByLength", "0123456789abcdef  a", "XXH3", "0123456789abcdef", "a"),
        Reads("BsdNameWithCloser", "SHA1 (a) = b) = " + kSha1, "SHA1", kSha1, "a) = b"),
        Reads("BsdNameWithParentheses", "SHA256 (my (1).txt) = " + kSha256, "SHA256", kSha256,
              "my (1).txt"),
        Reads("BsdEscaped", "\\SHA256 (a\\nb\\\\c) = " + kSha256, "SHA256", kSha256, "a\nb\\c"),
        Reads("BsdLeadingBlanks", "  MD5 (x) = " + kMd5, "MD5", kMd5, "x"),
        // Blanks around "=" or none, as sha256sum -c reads them; OpenSSL's "TAG(NAME)= HASH".
        Reads("BsdTwoBlanksBeforeEquals", "SHA256 (a)  = " + kSha256, "SHA256", kSha256, "a"),
        Reads("BsdTwoBlanksAfterEquals", "SHA256 (a) =  " + kSha256, "SHA256", kSha256, "a"),
        Reads("BsdNoBlankBeforeEquals", "SHA256 (a)= " + kSha256, "SHA256", kSha256, "a"),
        Reads("BsdNoBlanksAroundEquals", "SHA1 (a)=" + kSha1, "SHA1", kSha1, "a"),
        Reads("BsdTabsAroundEquals", "MD5 (a)\t=\t" + kMd5, "MD5", kMd5, "a"),
        Reads("OpenSslMd5", "MD5(f)= " + kMd5, "MD5", kMd5, "f"),
        Reads("OpenSslSha256", "SHA256(my file)= " + kSha256, "SHA256", kSha256, "my file"),
        Reads("OpenSslEscaped", "\\SHA512(a\\nb)= " + kSha512, "SHA512", kSha512, "a\nb"),
        Reads("BsdNameRunsToTheLastParenthesis", "SHA1 (a)b) = " + kSha1, "SHA1", kSha1, "a)b"),
        Rejects("BsdTwoBlanksBeforeParenthesis", "SHA256  (a) = " + kSha256),
        Rejects("BsdTabBeforeParenthesis", "SHA256\t(a) = " + kSha256),
        Rejects("BsdBlankAfterHash", "SHA256 (a) = " + kSha256 + " "),
        Rejects("BsdTwoEquals", "SHA256 (a) == " + kSha256),
        Rejects("BsdNoEquals", "SHA256 (a) " + kSha256),
        Rejects("BsdHashOfAnotherLength", "SHA256 (f) = " + kSha1),
        // Eight digits are also the length of an SFV line's CRC-32.
        Rejects("BsdHashOfAnotherLengthEightDigits", "MD5 (f) = " + kCrc32),
        Rejects("BsdUnknownTag", "SHA3 (f) = " + kSha256),
        Rejects("BsdEmptyName", "SHA1 () = " + kSha1),
        // SFV lines
        Reads("SfvNameWithSpaces", "name with spaces.iso 1A2B3C4D", "CRC32", "1A2B3C4D",
              "name with spaces.iso"),
        Reads("SfvBlanksBeforeHash", "song.mp3 \t 0badc0de", "CRC32", "0badc0de", "song.mp3"),
        Reads("GnuWinsWithoutSfvFirst", "deadbeef 1234ABCD", "CRC32", "deadbeef", "1234ABCD"),
        // Rejected
        Rejects("EmptyLine", ""),
        Rejects("BlanksOnly", "  \t "),
        Rejects("EmptyName", kSha256 + "  "),
        Rejects("EmptyNameAfterMarker", kSha256 + " *"),
        Rejects("LengthOfNoMethod", std::string(30, 'a') + "  file"),
        Rejects("NonHexDigit", kSha256.substr(0, 63) + "g  file"),
        Rejects("HashWithoutName", kSha256),
        Rejects("HashAndOneBlank", kSha256 + " "),
        Rejects("EscapedUnknownSequence", "\\" + kSha256 + "  a\\tb"),
        Rejects("EscapedTrailingBackslash", "\\" + kSha256 + "  ab\\"),
    };

    // Changes only the rules of a copy; the expected outcome stays as Reads or Rejects set it. The
    // line "deadbeef 1234ABCD" shows why both matter: under the default rules its hash is
    // deadbeef, while with sfvFirst the hash is 1234ABCD and the name is deadbeef.
    const auto withRules = [](LineCase c, const char* onlyMethod, bool sfvFirst) {
        c.onlyMethod = onlyMethod;
        c.sfvFirst = sfvFirst;
        return c;
    };
    // Lines of one method only.
    cases.push_back(withRules(
        Reads("OnlySha256ReadsSha256", kSha256 + "  f", "SHA256", kSha256, "f"), "sha256", false));
    // Under the default rules this line reads as MD5 by its 32 digits. The restriction must turn
    // it down, not read it as a method nobody asked for.
    cases.push_back(withRules(Rejects("OnlySha256RejectsGnuMd5", kMd5 + "  f"), "sha256", false));
    cases.push_back(
        withRules(Rejects("OnlySha256RejectsBsdMd5", "MD5 (f) = " + kMd5), "sha256", false));
    // An SFV line implies CRC-32, so a restriction to another method shuts out the whole form.
    cases.push_back(withRules(Rejects("OnlyMd5RejectsSfv", "f.iso 1A2B3C4D"), "md5", false));
    // Eight digits where the wanted method has four: the hash must not be cut down to fit.
    cases.push_back(withRules(Rejects("OnlyCrc16RejectsCrc32", kCrc32 + "  f"), "crc16", false));
    cases.push_back(
        withRules(Reads("OnlyCrc32ReadsSfv", "f.iso 1A2B3C4D", "CRC32", "1A2B3C4D", "f.iso"),
                  "crc32", false));
    // SFV first.
    cases.push_back(withRules(
        Reads("SfvFirstReadsNameThenHash", "deadbeef 1234ABCD", "CRC32", "1234ABCD", "deadbeef"),
        nullptr, true));
    // The flag sets an order, it does not exclude anything. The last word here is "file", which is
    // no CRC-32, so the GNU form still gets its turn.
    cases.push_back(
        withRules(Reads("SfvFirstStillReadsGnu", kSha256 + "  file", "SHA256", kSha256, "file"),
                  nullptr, true));
    // The last word is a hash, but of 40 digits instead of 8, so the SFV form does not claim the
    // line.
    cases.push_back(
        withRules(Reads("SfvFirstStillReadsBsd", "SHA1 (x y) = " + kSha1, "SHA1", kSha1, "x y"),
                  nullptr, true));
    // Eight hex digits with nothing before them leave no name in the SFV form and none after them
    // in the GNU form.
    cases.push_back(withRules(Rejects("SfvFirstHashWithoutName", "1234ABCD"), nullptr, true));
    return cases;
}

// Empty on purpose: it only ties the parameter type to the suite's name, which TEST_P and
// INSTANTIATE_TEST_SUITE_P below both refer to.
class ChecksumLineForms : public testing::TestWithParam<LineCase> {};

TEST_P(ChecksumLineForms, ReadAsExpected) {
    const LineCase& c = GetParam();
    LineRules rules;
    if (c.onlyMethod != nullptr) {
        rules.onlyMethod = MethodByName(c.onlyMethod);
        // Stops a misspelled method in the table from turning into a null pointer, the value a
        // case uses for "any method". The case would then run without its restriction.
        ASSERT_NE(rules.onlyMethod, nullptr);
    }
    rules.sfvFirst = c.sfvFirst;
    const std::optional<ChecksumLine> parsed = ParseChecksumLine(c.line, rules);
    if (c.tag == nullptr) {
        // The message looks into parsed, which is valid because GoogleTest evaluates it only when
        // the check fails, and that is when parsed holds a value.
        EXPECT_FALSE(parsed.has_value())
            << "read as " << parsed->method->tag << ", hash " << parsed->expected << ", name '"
            << Visible(parsed->name) << "'";
        return;
    }
    ASSERT_TRUE(parsed.has_value());
    ASSERT_NE(parsed->method, nullptr);
    EXPECT_EQ(parsed->method->tag, c.tag);
    // A plain text comparison, so a parser that changed the hash's letter case would fail on the
    // upper-case entry.
    EXPECT_EQ(parsed->expected, c.hash);
    EXPECT_EQ(parsed->name, c.name) << Visible(parsed->name);
}

// Each case runs as a test of its own, for example
// Lines/ChecksumLineForms.ReadAsExpected/GnuTwoSpaces, so one can be picked with a filter and a
// failure does not stop the others.
INSTANTIATE_TEST_SUITE_P(Lines, ChecksumLineForms, testing::ValuesIn(LineCases()),
                         [](const auto& info) { return std::string(info.param.label); });

// Lines of a run read as the coreutils tools read them: tags only as the tools write them, and
// GNU lines held to the separator form the run's first one chose.
struct CoreutilsLineCase {
    const char* label;
    std::string line;
    // The form already settled by earlier lines of the run, or Either while none has settled it.
    NameSeparator runForm;
    const char* name;  // null: the line is rejected
    // The form the parser must report for this line. Tagged lines have no such separator and
    // report Either, which is why the default suits them as well as the rejected ones.
    NameSeparator lineForm = NameSeparator::Either;
};

TEST(CoreutilsLines, TagsAndSeparatorsAsTheToolsReadThem) {
    using enum NameSeparator;
    // The same text can give different names. In a one-blank run, two spaces before "a" are one
    // separator and a name of " a"; in a marker run the second space would belong to the
    // separator. With the form still open, a blank and a lone star must read as one blank and the
    // name "*", since the marker form would leave the name empty. In a marker run " notes" fails,
    // because n is neither a space nor a star.
    const CoreutilsLineCase cases[] = {
        {"ExactTag", "SHA256 (a) = " + kSha256, Either, "a"},
        {"ExactTagWithoutBlank", "SHA256(a)= " + kSha256, Either, "a"},
        {"LowerCaseTag", "sha256 (a) = " + kSha256, Either, nullptr},
        {"MixedCaseTag", "Sha256 (a) = " + kSha256, Either, nullptr},
        {"Blake2bTag", "BLAKE2b (a) = " + kBlake2b, Either, "a"},
        {"Blake2bTagWithLength", "BLAKE2b-512 (a) = " + kBlake2b, Either, "a"},
        {"UpperCaseBlake2bTag", "BLAKE2B (a) = " + kBlake2b, Either, nullptr},
        {"ShortBlake2bName", "b2 (a) = " + kBlake2b, Either, nullptr},
        {"Sha3Tag", "SHA3-256 (a) = " + kSha256, Either, "a"},
        {"OpenSslSha3Tag", "SHA3-256(a)= " + kSha256, Either, "a"},
        {"LowerCaseSha3Tag", "sha3-256 (a) = " + kSha256, Either, nullptr},
        {"Blake3Tag", "BLAKE3 (a) = " + kSha256, Either, "a"},
        {"ShortBlake3Name", "B3 (a) = " + kSha256, Either, nullptr},
        {"Xxh128Tag", "XXH128 (a) = " + kMd5, Either, "a"},
        {"FirstLineOneBlank", kSha1 + " notes", Either, "notes", OneBlank},
        {"FirstLineTab", kSha1 + "\tnotes", Either, "notes", OneBlank},
        {"FirstLineTwoSpaces", kSha1 + "  notes", Either, "notes", BlankAndMarker},
        {"FirstLineTabAndMarker", kSha1 + "\t*notes", Either, "notes", BlankAndMarker},
        {"FirstLineOneCharacterAfterTheBlank", kSha1 + " *", Either, "*", OneBlank},
        {"OneBlankInMarkerRun", kSha1 + " notes", BlankAndMarker, nullptr},
        {"TabInMarkerRun", kSha1 + "\tnotes", BlankAndMarker, nullptr},
        {"MarkerInMarkerRun", kMd5 + " *x", BlankAndMarker, "x", BlankAndMarker},
        {"TwoSpacesInOneBlankRun", kSha256 + "  a", OneBlank, " a", OneBlank},
        {"MarkerInOneBlankRun", kMd5 + " *x", OneBlank, "*x", OneBlank},
        {"OneBlankInOneBlankRun", kSha1 + " notes", OneBlank, "notes", OneBlank},
    };
    for (const CoreutilsLineCase& c : cases) {
        SCOPED_TRACE(c.label);
        LineRules rules;
        rules.asTheTools = true;
        // The parser is given the run's form for each line and keeps none itself here: every case
        // starts from fresh rules, so their order does not matter.
        rules.separator = c.runForm;
        const std::optional<ChecksumLine> parsed = ParseChecksumLine(c.line, rules);
        if (c.name == nullptr) {
            EXPECT_FALSE(parsed.has_value()) << "read as '" << Visible(parsed->name) << "'";
            continue;
        }
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->name, c.name);
        // The reported form is what a caller carries into the rules for the next line, so it is
        // checked along with the name.
        EXPECT_EQ(parsed->separator, c.lineForm);
    }
}

TEST(LineRulesForFile, SfvNamesAreReadNameFirst) {
    // The ending is matched in any letter case and only at the very end. A file named just ".sfv"
    // counts too, which std::filesystem's extension() would miss, as it treats such a name as
    // having no extension. A trailing slash or a missing dot does not match.
    const std::pair<const char*, bool> cases[] = {
        {"release.sfv", true}, {"sub/CHECK.SFV", true}, {"a.Sfv", true},     {".sfv", true},
        {"SHA256SUMS", false}, {"list.sfv.txt", false}, {"sfv", false},      {"-", false},
        {"a.sfv/", false},     {"x.sfvv", false},       {"sums.md5", false},
    };
    const MethodInfo* crc32 = MethodByName("crc32");
    for (const auto& [name, sfvFirst] : cases) {
        const LineRules rules = RulesForFile(name, crc32);
        EXPECT_EQ(rules.sfvFirst, sfvFirst) << name;
        // The caller's method must pass through unchanged whether or not the name asks for SFV
        // order, so it is checked for both kinds.
        EXPECT_EQ(rules.onlyMethod, crc32) << name;
    }
}

// ---------------------------------------------------------------------------------------------
// Checksum files

struct ChecksumFileText {
    // Line number and text. The number is the line's place in the file, counting lines that were
    // left out.
    std::vector<std::pair<std::size_t, std::string>> lines;
    bool clearSigned = false;
    // An errno value, or 0 if reading went to the end of the content.
    int error = 0;
};

// Reads `content` through the reader, from a file in memory.
ChecksumFileText ReadChecksumLines(const std::string& content,
                                   CommentLines comments = CommentLines::Lenient) {
    const int fd = memfd_create("checksums", MFD_CLOEXEC);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and so cannot be
    // used in a function that returns one.
    EXPECT_GE(fd, 0) << std::strerror(errno);
    EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    // Writing left the file offset at the end, so reading from there would find no lines at all.
    lseek(fd, 0, SEEK_SET);
    ChecksumFileText text;
    ChecksumFileReader reader(fd);
    // Set before the first call of Next, so that the whole file is read under one comment rule.
    reader.SetCommentLines(comments);
    // One NumberedLine is filled again on each round. Its text is copied into the result, so the
    // next round cannot change a line already stored.
    for (NumberedLine line; reader.Next(line);) {
        text.lines.emplace_back(line.number, line.text);
    }
    text.clearSigned = reader.ClearSigned();
    // Next returns false both at the end of the file and on a failed read; this value tells the
    // two apart.
    text.error = reader.Error();
    close(fd);
    return text;
}

TEST(ChecksumFileText, DropsLineEndsBlanksAndCommentsKeepingFileLineNumbers) {
    // The comments after the strings give the line numbers that the expected lists below rely on,
    // so adding a line here means renumbering those lists.
    const std::string file = "# made by hand\r\n" +          // 1
                             kSha256 + "  a\r\n" +           // 2
                             "\r\n" +                        // 3
                             "   \t\r\n" +                   // 4
                             "; another comment\n" +         // 5
                             "  # indented comment\n" +      // 6
                             "MD5 (b) = " + kMd5 + "\r\n" +  // 7
                             "\n" +                          // 8
                             "c.iso 1A2B3C4D";               // 9, no line end
    const ChecksumFileText text = ReadChecksumLines(file);
    EXPECT_FALSE(text.clearSigned);
    const std::vector<std::pair<std::size_t, std::string>> expected = {
        {2, kSha256 + "  a"}, {7, "MD5 (b) = " + kMd5}, {9, "c.iso 1A2B3C4D"}};
    EXPECT_EQ(text.lines, expected);
    // The tools leave out only empty lines and "#" in the first column.
    const std::vector<std::pair<std::size_t, std::string>> asTheTools = {
        {2, kSha256 + "  a"},     {4, "   \t"},
        {5, "; another comment"}, {6, "  # indented comment"},
        {7, "MD5 (b) = " + kMd5}, {9, "c.iso 1A2B3C4D"}};
    EXPECT_EQ(ReadChecksumLines(file, CommentLines::Coreutils).lines, asTheTools);
}

// Lines longer than one read of the file, among short ones, with and without a line end at the
// end of the file: each comes whole, and what follows it is not lost.
TEST(ChecksumFileText, LongLinesComeWholeWithWhatFollows) {
    const std::string longName(200'000, 'n');
    const std::string longer(300'000, 'x');
    // Five lines in the end, mixing CR LF, LF and no line end. The short line between two long
    // ones would be lost if a reader threw away what it had read past the end of a long line.
    const std::string file = kSha256 + "  " + longName + "\r\nshort 1A2B3C4D\n" + longer + "\n" +
                             std::string(70'000, 'y') + "\nlast " + longer;
    const ChecksumFileText text = ReadChecksumLines(file);
    const std::vector<std::pair<std::size_t, std::string>> expected = {
        {1, kSha256 + "  " + longName},
        {2, "short 1A2B3C4D"},
        {3, longer},
        {4, std::string(70'000, 'y')},
        {5, "last " + longer}};
    // Ends the test on a wrong count, because the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(text.lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(text.lines[i].first, expected[i].first);
        // Comparing inside EXPECT_TRUE keeps a failure from printing lines of up to 300,000
        // characters.
        EXPECT_TRUE(text.lines[i].second == expected[i].second) << "line " << expected[i].first;
    }
    EXPECT_EQ(text.error, 0);
}

TEST(ChecksumFileText, ClearSignedFileGivesOnlyTheSignedLines) {
    // The armour lines must be recognised with a carriage return before the line feed as well.
    for (const std::string lineEnd : {"\n", "\r\n"}) {
        SCOPED_TRACE(Visible(lineEnd));
        const std::vector<std::string> fileLines = {
            "-----BEGIN PGP SIGNED MESSAGE-----",                          // 1
            "Hash: SHA256",                                                // 2
            "",                                                            // 3
            kSha256 + "  a.iso",                                           // 4
            "- " + kSha1 + "  -dashed name",                               // 5
            "",                                                            // 6
            "# a signed comment",                                          // 7
            "MD5 (b) = " + kMd5,                                           // 8
            "-----BEGIN PGP SIGNATURE-----",                               // 9
            "",                                                            // 10
            "iQEzBAEBCAAdFiEEabcdef0123456789abcdef0123456789abcdQAKCRA",  // 11
            "0123456789abcdef+/1234ABCDxyz=",                              // 12
            "=AbCd",                                                       // 13
            "-----END PGP SIGNATURE-----",                                 // 14
        };
        std::string file;
        for (const std::string& line : fileLines) {
            file += line + lineEnd;
        }
        const ChecksumFileText text = ReadChecksumLines(file);
        EXPECT_TRUE(text.clearSigned);
        // Numbers count the armour as well, so the first signed line is 4 and not 1; a message
        // about a line then points to the right place in the file.
        const std::vector<std::pair<std::size_t, std::string>> expected = {
            {4, kSha256 + "  a.iso"}, {5, kSha1 + "  -dashed name"}, {8, "MD5 (b) = " + kMd5}};
        EXPECT_EQ(text.lines, expected);
    }
}

// The dash escape has a meaning only after the header that begins a signed message. Elsewhere the
// "- " must stay, or the reader would alter a line of an ordinary file.
TEST(ChecksumFileText, DashOutsideASignedMessageIsText) {
    const ChecksumFileText text = ReadChecksumLines("- " + kSha1 + "  x\n");
    EXPECT_FALSE(text.clearSigned);
    const std::vector<std::pair<std::size_t, std::string>> expected = {{1, "- " + kSha1 + "  x"}};
    EXPECT_EQ(text.lines, expected);
}

// Broken armour hides nothing: what is not armour is read as lines of the file.
TEST(ChecksumFileText, BrokenArmourDropsNoChecksumLine) {
    const std::string line = kSha256 + "  a.iso";
    const std::string begin = "-----BEGIN PGP SIGNED MESSAGE-----\n";
    const std::string signature = "-----BEGIN PGP SIGNATURE-----\n";
    struct Case {
        const char* label;
        std::string file;
        std::vector<std::pair<std::size_t, std::string>> lines;
    };
    const Case cases[] = {
        {"no blank line after the header", begin + "Hash: SHA256\n" + line + "\n", {{3, line}}},
        {"no header at all",
         begin + line + "\nb.iso 1A2B3C4D\n",
         {{2, line}, {3, "b.iso 1A2B3C4D"}}},
        {"a file name that looks like a header",
         begin + "Notes: x 1A2B3C4D\n\n" + line + "\n",
         {{2, "Notes: x 1A2B3C4D"}, {4, line}}},
        {"signature never ended",
         begin + "\n" + line + "\n" + signature + "\niQEzBAEB+/=\n- " + line + "\n",
         {{3, line}, {7, "- " + line}}},
        {"lines inside the signature",
         begin + "\n" + signature + "Version: 1\n" + line + "\n=AbCd\n" +
             "-----END PGP SIGNATURE-----\nafter 1A2B3C4D\n",
         {{5, line}, {8, "after 1A2B3C4D"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ChecksumFileText text = ReadChecksumLines(c.file);
        // The opening line alone sets the flag, so it says that the file claims to be signed, not
        // that its armour is complete.
        EXPECT_TRUE(text.clearSigned);
        EXPECT_EQ(text.lines, c.lines);
    }
}

TEST(ChecksumFileText, ReadErrorEndsTheLinesAndSaysWhy) {
    // A directory can be opened for reading on Linux, but read() on it fails with EISDIR, which
    // gives a dependable read error without special files or rights.
    const int fd = open(std::filesystem::temp_directory_path().c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ChecksumFileReader reader(fd);
    NumberedLine line;
    // The very first call fails, and on its own this looks just like an empty file. A caller that
    // skips Error afterwards would take an unreadable list for one with no entries.
    EXPECT_FALSE(reader.Next(line));
    EXPECT_EQ(reader.Error(), EISDIR);
    close(fd);
}

}  // namespace
}  // namespace checksums
