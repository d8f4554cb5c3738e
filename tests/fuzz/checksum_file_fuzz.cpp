// libFuzzer target: a checksum file's name (the input up to its first line feed) and its text.
// The name rules must never fault; the streaming reader must give the same lines whether it
// reads the text from memory or from a file in pieces; and a text that loads whole must give
// the same entries as the entry reader that streams it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checksum_file.h"
#include "checksum_lines.h"
#include "fuzz_support.h"

namespace {

using namespace checksums;

// A descriptor whose file holds `text`, read from its start.
int FileOf(std::string_view text) {
    const int fd = memfd_create("checksum-file", MFD_CLOEXEC);
    if (fd < 0) {
        fuzz::Fail("memfd_create failed");
    }
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t got = write(fd, text.data() + written, text.size() - written);
        if (got <= 0) {
            fuzz::Fail("cannot write the memory file");
        }
        written += static_cast<size_t>(got);
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

std::vector<NumberedLine> LinesOf(ChecksumFileReader reader, CommentLines comments) {
    reader.SetCommentLines(comments);
    std::vector<NumberedLine> lines;
    for (NumberedLine line; reader.Next(line);) {
        lines.push_back(line);
    }
    return lines;
}

bool SameLines(const std::vector<NumberedLine>& a, const std::vector<NumberedLine>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].number != b[i].number || a[i].text != b[i].text) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t end = input.find('\n');
    if (end == std::string_view::npos || end > 255) {
        return 0;
    }
    const std::string_view name = input.substr(0, end);
    const std::string text(input.substr(end + 1));

    (void)IsChecksumFileName(name);
    (void)IsClearSignedListName(name);
    (void)RulesForFile(name, MethodOfChecksumFileName(name));

    const CommentLines comments = (size % 2) == 0 ? CommentLines::Lenient : CommentLines::Coreutils;
    const std::vector<NumberedLine> inMemory = LinesOf(ChecksumFileReader(text), comments);
    const int fd = FileOf(text);
    const std::vector<NumberedLine> fromFile = LinesOf(ChecksumFileReader(fd), comments);
    // The same file with its first bytes already taken, as a caller that looked at its head.
    lseek(fd, static_cast<off_t>(text.size() / 3), SEEK_SET);
    const std::vector<NumberedLine> withHead =
        LinesOf(ChecksumFileReader(fd, text.substr(0, text.size() / 3)), comments);
    close(fd);
    fuzz::Expect(SameLines(inMemory, fromFile), "reading from a file gives other lines");
    fuzz::Expect(SameLines(inMemory, withHead), "reading after a head gives other lines");

    const LoadResult whole = ParseChecksumFile(text, name, TextRule::AnyBytes);
    if (whole.error != LoadError::None) {
        return 0;
    }
    // The loader drops a byte order mark first; the streaming reader leaves that to its caller.
    std::string streamedText = text;
    if (streamedText.starts_with("\xEF\xBB\xBF")) {
        streamedText.erase(0, 3);
    }
    ChecksumEntryReader reader(ChecksumFileReader(std::move(streamedText)), name);
    std::vector<ChecksumEntry> streamed;
    size_t improper = 0;
    for (;;) {
        ChecksumEntry entry;
        NumberedLine line;
        const auto got = reader.Next(entry, line);
        if (got == ChecksumEntryReader::Got::End) {
            break;
        }
        if (got == ChecksumEntryReader::Got::Entry) {
            streamed.push_back(entry);
        } else {
            ++improper;
        }
    }
    fuzz::Expect(streamed.size() == whole.file.entries.size(), "streaming finds other entries");
    fuzz::Expect(improper == whole.file.improper.size(), "streaming finds other improper lines");
    for (size_t i = 0; i < streamed.size(); ++i) {
        const ChecksumEntry& a = streamed[i];
        const ChecksumEntry& b = whole.file.entries[i];
        fuzz::Expect(a.lineNumber == b.lineNumber && a.method == b.method &&
                         a.expected == b.expected && a.name == b.name,
                     "streaming reads an entry otherwise");
    }
    (void)ListingsInText(std::string(name), text, "file");
    return 0;
}
