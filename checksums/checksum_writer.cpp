#include "checksum_writer.h"

#include <utility>

#include "name_escape.h"

namespace checksums {

namespace {

// The name as a line holds it, and whether the line must start with a backslash.
std::pair<bool, std::string> WrittenName(std::string_view name, bool escape) {
    if (escape && NeedsEscape(name)) {
        return {true, EscapeName(name)};
    }
    return {false, std::string(name)};
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

std::string GnuLine(std::string_view hash, std::string_view name, LineStyle style) {
    const auto [escaped, written] = WrittenName(name, style.escape);
    // The mark precedes the hash, not the name: hash 12ab and name a\b give \12ab, two spaces,
    // then a\\b.
    std::string line = escaped ? "\\" : "";
    line.append(hash);
    line += style.binary ? " *" : "  ";
    line += written;
    return line;
}

std::string BsdLine(const MethodInfo& method, std::string_view hash, std::string_view name,
                    bool escape) {
    const auto [escaped, written] = WrittenName(name, escape);
    std::string line = escaped ? "\\" : "";
    line.append(method.tag);
    line += " (";
    line += written;
    line += ") = ";
    line.append(hash);
    return line;
}

std::optional<std::string> SfvLine(std::string_view hash, std::string_view name) {
    // The test for an empty name must stay first, since front() and back() need at least one
    // character.
    if (name.empty() || name.find_first_of("\n\r") != std::string_view::npos ||
        IsBlank(name.front()) || IsBlank(name.back()) || name.front() == ';' ||
        name.front() == '#') {
        return std::nullopt;
    }
    std::string line(name);
    line += ' ';
    line.append(hash);
    return line;
}

std::string SfvHeader() {
    return "; CRC32 checksums written by Sumwise";
}

ListForm DefaultListForm(const MethodInfo& method) {
    switch (method.id) {
        case Method::Crc32:
            return ListForm::Sfv;
        case Method::Xxh3_64:  // as xxhsum -H3 writes its lines
            return ListForm::Bsd;
        default:
            return ListForm::Gnu;
    }
}

std::string DefaultListName(const MethodInfo& method, ListForm form, std::string_view folderName) {
    if (form == ListForm::Sfv) {
        return (folderName.empty() || folderName == "/" ? std::string("CRC32")
                                                        : std::string(folderName)) +
               ".sfv";
    }
    // b2sum's and b3sum's lists go by their short names; the others by their tags, which the
    // readers know for the method even where its length is shared ("SHA3-256SUMS").
    const std::string stem = method.id == Method::Blake2b  ? std::string("B2")
                             : method.id == Method::Blake3 ? std::string("B3")
                                                           : std::string(method.tag);
    return stem + "SUMS";
}

}  // namespace checksums
