/*
 * Turns a file name into text that fits on one line, and such text back into the name. EscapeName
 * and UnescapeName are inverses, but neither handles the backslash that marks the whole line; that
 * is left to the code that deals with lines.
 */
#include "name_escape.h"

#include <algorithm>

namespace checksums {

bool NeedsEscape(std::string_view name) {
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return c == '\\' || c == '\n' || c == '\r'; });
}

std::string EscapeName(std::string_view name) {
    std::string escaped;
    escaped.reserve(name.size() + 8);
    for (const char c : name) {
        switch (c) {
            case '\\':
                // Doubling the backslash keeps a name holding a real backslash and the letter n
                // apart from one holding a line feed.
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::optional<std::string> UnescapeName(std::string_view escaped) {
    std::string name;
    name.reserve(escaped.size());
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            name += escaped[i];
            continue;
        }
        // Steps onto the character after the backslash, and the loop's own step then passes it. A
        // backslash at the very end has no partner, so the whole name is refused.
        if (++i == escaped.size()) {
            return std::nullopt;
        }
        switch (escaped[i]) {
            case '\\':
                name += '\\';
                break;
            case 'n':
                name += '\n';
                break;
            case 'r':
                name += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return name;
}

}  // namespace checksums
