/*
 * Builds single lines of checksum lists as strings without a line end, and picks the usual form
 * and file name of a list. The GNU and BSD builders pass the name through WrittenName, whose flag
 * tells them to put a backslash at the very start of the line; the SFV builder refuses a name it
 * cannot hold. Nothing is kept between calls.
 */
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
    return method.id == Method::Crc32 ? ListForm::Sfv : ListForm::Gnu;
}

std::string DefaultListName(const MethodInfo& method, ListForm form, std::string_view folderName) {
    if (form == ListForm::Sfv) {
        return (folderName.empty() || folderName == "/" ? std::string("CRC32")
                                                        : std::string(folderName)) +
               ".sfv";
    }
    // "B2" replaces the tag here, and MethodByName accepts that short form too.
    return (method.id == Method::Blake2b ? std::string("B2") : std::string(method.tag)) + "SUMS";
}

}  // namespace checksums
