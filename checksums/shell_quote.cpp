#include "shell_quote.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

namespace checksums {

namespace {

// How one character of a name affects its quoting. "Fits double quotes" means it may stand
// inside "..." unchanged, which is how a name with a single quote is shown when it can be.
enum class Sort {
    Plain,           // needs no quotes, fits double quotes
    PlainOddInside,  // needs no quotes here, but does not fit double quotes
    QuoteFits,       // needs quotes, fits double quotes
    Quote,           // needs quotes
    Escape,          // written as a $'...' escape
};

Sort SortOfAscii(char c, std::size_t at, std::size_t length) {
    switch (c) {
        case '{':
        case '}':
            return length == 1 ? Sort::QuoteFits : Sort::PlainOddInside;
        case '#':
        case '~':
            return at == 0 ? Sort::QuoteFits : Sort::PlainOddInside;
        case ' ':
        case ':':
        case '\'':
            return Sort::QuoteFits;
        case '!':
        case '"':
        case '$':
        case '&':
        case '(':
        case ')':
        case '*':
        case ';':
        case '<':
        case '=':
        case '>':
        case '?':
        case '[':
        case '\\':
        case '^':
        case '`':
        case '|':
            return Sort::Quote;
        default:
            return std::isprint(static_cast<unsigned char>(c)) != 0 ? Sort::Plain : Sort::Escape;
    }
}

// Calls `visit(at, length, sort)` for each character of `name` in the locale's encoding, in
// order; a byte that starts no character is one of its own, to be escaped. Nothing is stored
// per character, so that a name of any length is quoted in memory of its own size.
template <typename Visit>
void ForEachCharacter(std::string_view name, Visit&& visit) {
    const bool multibyte = MB_CUR_MAX > 1;
    std::mbstate_t state{};
    for (std::size_t at = 0; at < name.size();) {
        const auto byte = static_cast<unsigned char>(name[at]);
        if (byte < 0x80 || !multibyte) {
            visit(at, 1,
                  byte < 0x80               ? SortOfAscii(name[at], at, name.size())
                  : std::isprint(byte) != 0 ? Sort::Plain
                                            : Sort::Escape);
            ++at;
            continue;
        }
        wchar_t wide = 0;
        const std::size_t length = std::mbrtowc(&wide, name.data() + at, name.size() - at, &state);
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2) ||
            length == 0) {
            state = std::mbstate_t{};
            visit(at, 1, Sort::Escape);
            ++at;
            continue;
        }
        visit(at, length,
              std::iswprint(static_cast<wint_t>(wide)) != 0 ? Sort::Plain : Sort::Escape);
        at += length;
    }
}

// The body of a $'...' escape for one byte: \n and the like, else three octal digits (\0 for a
// NUL that no digit follows).
std::string EscapeOf(char c, bool digitFollows) {
    switch (c) {
        case '\a':
            return "\\a";
        case '\b':
            return "\\b";
        case '\f':
            return "\\f";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        case '\v':
            return "\\v";
        case '\0':
            if (!digitFollows) {
                return "\\0";
            }
            break;
        default:
            break;
    }
    const auto byte = static_cast<unsigned char>(c);
    const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                          static_cast<char>('0' + ((byte >> 3) & 7)),
                          static_cast<char>('0' + (byte & 7))};
    return std::string(octal, sizeof octal);
}

}  // namespace

void AppendShellQuoted(std::string& quoted, std::string_view name) {
    if (name.empty()) {
        quoted += "''";
        return;
    }
    bool needsQuotes = false;
    bool fitsDoubleQuotes = true;
    bool singleQuote = false;
    ForEachCharacter(name, [&](std::size_t at, std::size_t length, Sort sort) {
        needsQuotes |= sort >= Sort::QuoteFits;
        fitsDoubleQuotes &= sort == Sort::Plain || sort == Sort::QuoteFits;
        singleQuote |= length == 1 && name[at] == '\'';
    });
    if (!needsQuotes) {
        quoted += name;
        return;
    }
    if (singleQuote && fitsDoubleQuotes) {
        quoted += '"';
        quoted += name;
        quoted += '"';
        return;
    }
    quoted += '\'';
    bool inEscape = false;  // inside $'...'
    ForEachCharacter(name, [&](std::size_t at, std::size_t length, Sort sort) {
        if (sort == Sort::Escape) {
            if (!inEscape) {
                quoted += "'$'";
                inEscape = true;
            }
            for (std::size_t i = at; i < at + length; ++i) {
                const bool digitFollows =
                    i + 1 < name.size() && std::isdigit(static_cast<unsigned char>(name[i + 1]));
                quoted += EscapeOf(name[i], digitFollows);
            }
        } else if (length == 1 && name[at] == '\'') {
            quoted += "'\\''";  // also ends an escape: the quote closes $'...'
            inEscape = false;
        } else {
            if (inEscape) {
                quoted += "''";
                inEscape = false;
            }
            quoted.append(name, at, length);
        }
    });
    quoted += '\'';
}

std::string ShellQuoted(std::string_view name) {
    std::string quoted;
    quoted.reserve(name.size() + 2);
    AppendShellQuoted(quoted, name);
    return quoted;
}

}  // namespace checksums
