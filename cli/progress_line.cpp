#include "progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>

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

// Shortens `name` to `width` characters with "..." in the middle, never cutting a UTF-8
// character apart. Control characters show as '?'.
std::string Fit(const std::string& name, std::size_t width) {
    std::string shown;
    for (const char c : name) {
        shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
    }
    const auto isStart = [&shown](std::size_t at) {
        return at >= shown.size() || (static_cast<unsigned char>(shown[at]) & 0xC0) != 0x80;
    };
    std::size_t characters = 0;
    for (std::size_t at = 0; at < shown.size(); ++at) {
        characters += isStart(at) ? 1 : 0;
    }
    if (characters <= width) {
        return shown;
    }
    if (width < 5) {
        return std::string();
    }
    // Keep the ends: the name's start and its extension say the most.
    const std::size_t keep = width - 3;
    const std::size_t headCharacters = keep - keep / 2;
    std::size_t headEnd = 0;
    for (std::size_t counted = 0; headEnd < shown.size(); ++headEnd) {
        if (isStart(headEnd) && counted++ == headCharacters) {
            break;
        }
    }
    std::size_t tailStart = shown.size();
    for (std::size_t counted = 0; tailStart > 0;) {
        --tailStart;
        if (isStart(tailStart) && ++counted == keep / 2) {
            break;
        }
    }
    return shown.substr(0, headEnd) + "..." + shown.substr(tailStart);
}

}  // namespace

std::string ProgressLine::Format(const ProgressSnapshot& snapshot, int columns) {
    const double share =
        snapshot.total == 0 ? 0.0
                            : std::min(1.0, static_cast<double>(snapshot.done) /
                                                static_cast<double>(snapshot.total));
    std::string line = Printf("%3d%%  %s / %s", static_cast<int>(share * 100.0),
                              Bytes(snapshot.done).c_str(), Bytes(snapshot.total).c_str());
    if (snapshot.seconds > 0.2 && snapshot.done > 0) {
        const double rate = static_cast<double>(snapshot.done) / snapshot.seconds;
        line += Printf("  %.0f MB/s", rate / 1e6);
        line += "  " + Duration(static_cast<double>(snapshot.total - std::min(snapshot.done,
                                                                              snapshot.total)) /
                                rate) +
                " left";
    }
    const int room = columns - 1 - static_cast<int>(line.size()) - 2;
    if (room >= 5 && !snapshot.name.empty()) {
        line += "  " + Fit(BaseName(snapshot.name), static_cast<std::size_t>(room));
    }
    if (static_cast<int>(line.size()) > columns - 1) {
        line.resize(static_cast<std::size_t>(std::max(columns - 1, 0)));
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
