#include "progress_line.h"

#include <locale.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cwchar>
#include <vector>

namespace cli {

namespace {

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Printf(const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return std::string(text, static_cast<std::size_t>(std::clamp(length, 0, 127)));
}

std::string Bytes(uint64_t bytes) {
    constexpr const char* kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024.0 && unit < 5) {
        value /= 1024.0;
        ++unit;
    }
    return unit == 0 ? Printf("%llu B", static_cast<unsigned long long>(bytes))
                     : Printf("%.1f %s", value, kUnits[unit]);
}

// Longer times are not shown: they say nothing useful, and they would not fit the integer.
constexpr double kLongestShownTime = 100.0 * 3600.0;

std::string Duration(double seconds) {
    const auto whole = static_cast<long long>(std::ceil(seconds));
    if (whole >= 3600) {
        return Printf("%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    }
    return Printf("%lld:%02lld", whole / 60, whole % 60);
}

// The last path component: the rest of the line is for numbers.
std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One character of UTF-8 text as the terminal draws it: its bytes, with any combining marks
// that follow it, and the columns it takes.
struct Glyph {
    std::string bytes;
    int columns;
};

// Terminal columns of one character, as the C library's character tables say (0 for a
// combining mark, 2 for a wide one, -1 for one that cannot be printed). The tables of the
// UTF-8 locale are used whatever the user's locale: names are UTF-8 bytes here.
int ColumnsOf(char32_t code) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (utf8 == locale_t{}) {
        return code < 0x20 || code == 0x7F ? -1 : 1;
    }
    const locale_t previous = uselocale(utf8);
    const int columns = wcwidth(static_cast<wchar_t>(code));
    uselocale(previous);
    return columns;
}

// Splits `name` into glyphs; control characters, characters that cannot be printed and broken
// sequences show as '?'.
std::vector<Glyph> Glyphs(const std::string& name) {
    std::vector<Glyph> glyphs;
    for (std::size_t at = 0; at < name.size();) {
        const auto lead = static_cast<unsigned char>(name[at]);
        const std::size_t length = lead < 0x80    ? 1
                                   : lead >= 0xF8 ? 0
                                   : lead >= 0xF0 ? 4
                                   : lead >= 0xE0 ? 3
                                   : lead >= 0xC2 ? 2
                                                  : 0;
        bool whole = length > 0 && at + length <= name.size();
        char32_t code = length == 1 ? lead : length > 1 ? (lead & (0x7F >> length)) : 0;
        for (std::size_t i = 1; whole && i < length; ++i) {
            const auto next = static_cast<unsigned char>(name[at + i]);
            whole = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        const int columns = whole ? ColumnsOf(code) : -1;
        if (columns < 0) {
            glyphs.push_back(Glyph{"?", 1});
            at += whole ? length : 1;
            continue;
        }
        if (columns == 0 && !glyphs.empty()) {
            glyphs.back().bytes += name.substr(at, length);  // a mark stays with its base
        } else {
            glyphs.push_back(Glyph{name.substr(at, length), columns});
        }
        at += length;
    }
    return glyphs;
}

// `name` in at most `width` columns, shortened in the middle with "..." when it is longer:
// its start and its extension say the most.
std::string Fit(const std::string& name, int width) {
    const std::vector<Glyph> glyphs = Glyphs(name);
    int total = 0;
    for (const Glyph& glyph : glyphs) {
        total += glyph.columns;
    }
    std::string fitted;
    if (total <= width) {
        for (const Glyph& glyph : glyphs) {
            fitted += glyph.bytes;
        }
        return fitted;
    }
    if (width < 5) {
        return fitted;
    }
    const int tailRoom = (width - 3) / 2;
    const int headRoom = width - 3 - tailRoom;
    std::size_t tailStart = glyphs.size();
    for (int used = 0; tailStart > 0 && used + glyphs[tailStart - 1].columns <= tailRoom;) {
        used += glyphs[--tailStart].columns;
    }
    for (std::size_t at = 0, used = 0;
         at < tailStart && static_cast<int>(used) + glyphs[at].columns <= headRoom; ++at) {
        used += static_cast<std::size_t>(glyphs[at].columns);
        fitted += glyphs[at].bytes;
    }
    fitted += "...";
    for (std::size_t at = tailStart; at < glyphs.size(); ++at) {
        fitted += glyphs[at].bytes;
    }
    return fitted;
}

}  // namespace

std::string ProgressLine::Format(const ProgressSnapshot& snapshot, int columns) {
    const double share = snapshot.total == 0
                             ? 0.0
                             : std::min(1.0, static_cast<double>(snapshot.done) /
                                                 static_cast<double>(snapshot.total));
    std::string line = Printf("%3d%%  %s / %s", static_cast<int>(share * 100.0),
                              Bytes(snapshot.done).c_str(), Bytes(snapshot.total).c_str());
    if (snapshot.seconds > 0.2 && snapshot.done > 0) {
        const double rate = static_cast<double>(snapshot.done) / snapshot.seconds;
        line += Printf("  %.0f MB/s", rate / 1e6);
        const double left =
            static_cast<double>(snapshot.total - std::min(snapshot.done, snapshot.total)) / rate;
        if (left < kLongestShownTime) {
            line += "  " + Duration(left) + " left";
        }
    }
    // The numbers are plain ASCII; the name gets what room is left.
    const int limit = std::max(columns - 1, 0);
    if (static_cast<int>(line.size()) > limit) {
        line.resize(static_cast<std::size_t>(limit));
        return line;
    }
    std::string name = BaseName(snapshot.name);
    const std::string others =
        snapshot.otherFiles > 0 ? " (+" + std::to_string(snapshot.otherFiles) + ")" : "";
    const int room = limit - static_cast<int>(line.size()) - 2 - static_cast<int>(others.size());
    if (room >= 5 && !name.empty()) {
        line += "  " + Fit(name, room) + others;
    }
    return line;
}

void ProgressLine::Show(const ProgressSnapshot& snapshot) {
    const std::string line = Format(snapshot, Columns());
    std::fprintf(terminal_, "\r%s\033[K", line.c_str());
    std::fflush(terminal_);
    shown_ = true;
}

void ProgressLine::Clear() {
    if (shown_) {
        std::fputs("\r\033[K", terminal_);
        std::fflush(terminal_);
        shown_ = false;
    }
}

int ProgressLine::Columns() const {
    winsize size{};
    if (ioctl(fileno(terminal_), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        return size.ws_col;
    }
    return 80;
}

}  // namespace cli
