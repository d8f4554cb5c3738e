// Lines written for checksum lists: read back by the readers of both programs to the same
// entries, equal byte for byte to what the coreutils tools print, and saved under names that the
// readers recognise.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "checksum_file.h"
#include "checksum_lines.h"
#include "checksum_writer.h"
#include "exec_in.h"
#include "methods.h"
#include "sample_results.h"
#include "scratch_folder.h"
#include "visible_text.h"

namespace checksums {
namespace {

namespace fs = std::filesystem;
using testsupport::ScratchFolder;

// Names that a line must carry whole: blanks at either end, the characters that are escaped,
// the shapes of other line forms, comment marks, and bytes that are not UTF-8.
const std::vector<std::string> kNames = {
    "plain",     "sp ace", " lead",     "trail ",      "back\\slash", "new\nline", "cr\rname",
    "\\",        "*star",  "a (1) = b", "MD5 (x) = y", "tab\there",   ";semi",     "#hash",
    "dir/sub/f", "-dash",  "it's",      "ümlaut-日本", "\xff\xfe"};

// The hash is the same for every name of a method, so a round trip compares method and name
// against one known value. A method without a case of its own gets a string of the letter a,
// hexLength long, which is the right length for a line of that method.
std::string HashOf(const MethodInfo& method) {
    switch (method.id) {
        case Method::Crc16:
            return kCrc16;
        case Method::Crc32:
            return kCrc32;
        case Method::Md5:
            return kMd5;
        case Method::Sha1:
            return kSha1;
        case Method::Sha256:
            return kSha256;
        case Method::Sha512:
            return kSha512;
        case Method::Blake2b:
            return kBlake2b;
        default:  // methods of other lengths: digits of their length
            return std::string(method.hexLength, 'a');
    }
}

using Entry = std::tuple<std::string, std::string, std::string>;  // tag, hash, name

// The entries of a list, read as sumwise-cli reads it: as a stream, by the rules of its name.
std::vector<Entry> ReadBack(const std::string& listName, std::string text) {
    // The rules come from the list's name alone, so the name must be one that tells the method.
    // For an SFV name the method is null, and RulesForFile has to settle the rules from the name
    // by itself.
    const LineRules rules = RulesForFile(listName, MethodOfChecksumFileName(listName));
    ChecksumFileReader reader(std::move(text));
    std::vector<Entry> entries;
    for (NumberedLine line; reader.Next(line);) {
        // Asked anew for each line after Next has moved on, since the reader may have no rules for
        // a line. That case and a line that does not parse both end in the failure below.
        const std::optional<LineRules> lineRules = reader.RulesForLine(rules);
        const auto parsed = lineRules ? ParseChecksumLine(line.text, *lineRules) : std::nullopt;
        if (!parsed) {
            // ADD_FAILURE is used because the fatal ASSERT macros cannot stand in a function that
            // returns a value. Reading goes on, so the remaining entries still reach the caller's
            // comparison.
            ADD_FAILURE() << "not read back: '" << Visible(line.text) << "'";
            continue;
        }
        entries.emplace_back(parsed->method->tag, parsed->expected, parsed->name);
    }
    return entries;
}

// The one name in kNames that is not UTF-8 is matched literally, so another such name added there
// must be added here too.
bool IsUtf8Name(const std::string& name) {
    return name != "\xff\xfe";
}

// Every method is written in each form it allows, then read back twice: through ReadBack as a
// stream, and through LoadChecksumFile from a saved file. Both must give the tag, hash and name
// that went in, in the same order.
TEST(WrittenLines, ReadBackToTheSameEntries) {
    const ScratchFolder scratch("checksum-writer");
    for (const MethodInfo& method : Methods()) {
        const std::string hash = HashOf(method);
        for (const ListForm form : {ListForm::Gnu, ListForm::Bsd, ListForm::Sfv}) {
            // An SFV line holds only a name and a hash and is taken as CRC32, so other methods
            // have no such form.
            if (form == ListForm::Sfv && method.id != Method::Crc32) {
                continue;
            }
            const std::string listName = DefaultListName(method, form, "folder");
            // Only GnuLine takes this flag; for the other forms both rounds build the same text.
            // Both rounds also save under the same listName, so the second load relies on Write
            // replacing the first content.
            for (const bool binary : {false, true}) {
                SCOPED_TRACE(testing::Message() << listName << " form " << static_cast<int>(form)
                                                << (binary ? " binary" : ""));
                // The SFV header gets no expected entry, so both readers must pass over it without
                // yielding one.
                std::string text = form == ListForm::Sfv ? SfvHeader() + "\n" : "";
                std::string utf8Text = text;
                std::vector<Entry> expected;
                std::vector<Entry> expectedUtf8;
                for (const std::string& name : kNames) {
                    std::optional<std::string> line =
                        form == ListForm::Gnu   ? GnuLine(hash, name, {binary, true})
                        : form == ListForm::Bsd ? BsdLine(method, hash, name)
                                                : SfvLine(hash, name);
                    // A name that the form refuses is left out of the text and the expected
                    // entries alike. For example, " lead" is missing from the SFV round; the next
                    // test checks such refusals directly.
                    if (!line) {
                        continue;
                    }
                    text += *line + "\n";
                    expected.emplace_back(method.tag, hash, name);
                    if (IsUtf8Name(name)) {
                        utf8Text += *line + "\n";
                        expectedUtf8.emplace_back(method.tag, hash, name);
                    }
                }
                EXPECT_EQ(ReadBack(listName, text), expected);
                // As the program's verify window loads it, from the file saved under its name.
                const LoadResult loaded = LoadChecksumFile(scratch.Write(listName, utf8Text));
                // Fatal, because the entries mean nothing after a failed load; it ends the whole
                // test, not just this round.
                ASSERT_EQ(loaded.error, LoadError::None);
                std::vector<Entry> entries;
                for (const ChecksumEntry& entry : loaded.file.entries) {
                    entries.emplace_back(entry.method->tag, entry.expected, entry.name);
                }
                EXPECT_EQ(entries, expectedUtf8);
                // Lines set aside as improper would not show up among the entries, so they are
                // checked separately.
                EXPECT_TRUE(loaded.file.improper.empty());
            }
        }
    }
}

TEST(WrittenLines, SfvHoldsNoNameItCannotCarry) {
    for (const std::string& name :
         {std::string(" lead"), std::string("trail "), std::string("new\nline"),
          std::string("cr\rname"), std::string(";semi"), std::string("#hash"), std::string("\t"),
          std::string()}) {
        EXPECT_FALSE(SfvLine(kCrc32, name).has_value()) << Visible(name);
    }
    // Blanks inside a name are kept as they are; only those at its ends make the line impossible.
    EXPECT_EQ(SfvLine(kCrc32, "a b\tc"), "a b\tc " + kCrc32);
    EXPECT_TRUE(SfvHeader().starts_with(";"));
}

// What `tool ARGS -- NAMES...` prints in `folder`.
std::string ToolOutput(const std::vector<std::string>& words, const fs::path& folder) {
    int out[2];
    // Both pipe ends close on exec, but the copy that dup2 makes on descriptor 1 does not inherit
    // that flag, so the tool can still print. On failure the empty result makes the caller's
    // search for a line end fail.
    if (pipe2(out, O_CLOEXEC) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        // ExecIn must not return, or the child would carry on with the parent's code below.
        testsupport::ExecIn(folder, words);
    }
    // While the parent holds a write end open, read never reports the end of the output and the
    // loop would hang.
    close(out[1]);
    std::string printed;
    char block[4096];
    for (ssize_t got; (got = read(out[0], block, sizeof block)) > 0;) {
        // Appending by length keeps the NUL bytes that end lines under -z.
        printed.append(block, static_cast<std::size_t>(got));
    }
    close(out[0]);
    int status = 0;
    // The child is awaited only after its output is drained; a tool blocked on a full pipe would
    // otherwise never exit.
    waitpid(child, &status, 0);
    return printed;
}

// The lines of each tool, plain, in binary mode, tagged and NUL-ended, for every name: ours are
// made from the hash the tool printed, and must be the same bytes.
TEST(WrittenLines, EqualWhatTheCoreutilsToolsPrint) {
    const ScratchFolder scratch("checksum-writer");
    for (const std::string& name : kNames) {
        // Each file contains its own name, so the hashes differ and lines swapped between names
        // would be noticed.
        scratch.Write(name, name);
    }
    const std::pair<const char*, const char*> tools[] = {
        {"md5sum", "md5"},       {"sha1sum", "sha1"},     {"sha224sum", "sha224"},
        {"sha256sum", "sha256"}, {"sha384sum", "sha384"}, {"sha512sum", "sha512"},
        {"b2sum", "blake2b"}};
    const std::vector<std::string> optionSets[] = {{},     {"-b"},       {"--tag"},
                                                   {"-z"}, {"-z", "-b"}, {"-z", "--tag"}};
    for (const auto& [tool, methodName] : tools) {
        const MethodInfo& method = *MethodByName(methodName);
        for (const std::vector<std::string>& options : optionSets) {
            const bool tag = std::find(options.begin(), options.end(), "--tag") != options.end();
            const bool zero = std::find(options.begin(), options.end(), "-z") != options.end();
            const bool binary = std::find(options.begin(), options.end(), "-b") != options.end();
            std::vector<std::string> words = {tool};
            words.insert(words.end(), options.begin(), options.end());
            // Without this the tools would take the name "-dash" for options.
            words.push_back("--");
            words.insert(words.end(), kNames.begin(), kNames.end());
            const std::string printed = ToolOutput(words, scratch.Path());
            // Under -z names are printed unescaped, so "new\nline" holds a real newline and only
            // NUL separates the lines.
            const char end = zero ? '\0' : '\n';
            std::size_t from = 0;
            for (const std::string& name : kNames) {
                SCOPED_TRACE(testing::Message() << tool << " " << testing::PrintToString(options)
                                                << " '" << Visible(name) << "'");
                const std::size_t stop = printed.find(end, from);
                ASSERT_NE(stop, std::string::npos);
                const std::string line = printed.substr(from, stop - from);
                from = stop + 1;
                // A tagged line ends with the hash, so it is found by counting back: 32 digits for
                // md5. Otherwise the hash comes first, after one backslash if the name was
                // escaped, so it starts at 1 for "new\nline" and at 0 for "plain".
                const std::size_t hashAt = tag ? line.size() - method.hexLength
                                               : static_cast<std::size_t>(line.starts_with('\\'));
                const std::string hash = line.substr(hashAt, method.hexLength);
                // The last argument turns escaping on, which the tools do only when lines end in a
                // newline.
                EXPECT_EQ(
                    tag ? BsdLine(method, hash, name, !zero) : GnuLine(hash, name, {binary, !zero}),
                    line);
            }
            // After the last name, from is just past its line end, so equality proves that nothing
            // more was printed.
            EXPECT_EQ(from, printed.size());
        }
    }
}

TEST(DefaultListNames, AreRecognisedWithTheirMethod) {
    struct Case {
        const char* method;
        ListForm form;
        const char* folder;
        const char* name;
    };
    // The folder counts only for SFV: "photos" gives photos.sfv, and an empty folder falls back to
    // CRC32.sfv.
    const Case cases[] = {
        {"md5", ListForm::Gnu, "x", "MD5SUMS"},
        {"sha1", ListForm::Bsd, "x", "SHA1SUMS"},
        {"sha256", ListForm::Gnu, "x", "SHA256SUMS"},
        {"sha512", ListForm::Gnu, "x", "SHA512SUMS"},
        {"blake2b", ListForm::Bsd, "x", "B2SUMS"},
        {"crc16", ListForm::Gnu, "x", "CRC16SUMS"},
        {"crc32", ListForm::Gnu, "x", "CRC32SUMS"},
        {"blake3", ListForm::Gnu, "x", "B3SUMS"},
        {"sha224", ListForm::Gnu, "x", "SHA224SUMS"},
        {"sha384", ListForm::Gnu, "x", "SHA384SUMS"},
        {"sha3-224", ListForm::Gnu, "x", "SHA3-224SUMS"},
        {"sha3-256", ListForm::Gnu, "x", "SHA3-256SUMS"},
        {"sha3-384", ListForm::Bsd, "x", "SHA3-384SUMS"},
        {"sha3-512", ListForm::Gnu, "x", "SHA3-512SUMS"},
        {"xxh3", ListForm::Bsd, "x", "XXH3SUMS"},
        {"xxh128", ListForm::Gnu, "x", "XXH128SUMS"},
        {"crc32", ListForm::Sfv, "photos", "photos.sfv"},
        {"crc32", ListForm::Sfv, "", "CRC32.sfv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The result is dereferenced unchecked, so the table may hold only names that MethodByName
        // knows.
        const MethodInfo& method = *MethodByName(c.method);
        const std::string name = DefaultListName(method, c.form, c.folder);
        EXPECT_EQ(name, c.name);
        EXPECT_TRUE(IsChecksumFileName(name));
        const bool sfv = c.form == ListForm::Sfv;
        EXPECT_EQ(RulesForFile(name, nullptr).sfvFirst, sfv);
        // An SFV list's lines are CRC32 by their form; the others are of their name's method.
        EXPECT_EQ(MethodOfChecksumFileName(name), sfv ? nullptr : &method);
    }
    EXPECT_EQ(DefaultListForm(*MethodByName("crc32")), ListForm::Sfv);
    for (const char* method : {"crc16", "md5", "sha1", "sha256", "sha512", "blake2b", "blake3",
                               "sha3-256", "xxh128", "sha224", "sha384"}) {
        EXPECT_EQ(DefaultListForm(*MethodByName(method)), ListForm::Gnu) << method;
    }
    // As xxhsum -H3 writes its lines.
    EXPECT_EQ(DefaultListForm(*MethodByName("xxh3")), ListForm::Bsd);
}

}  // namespace
}  // namespace checksums
