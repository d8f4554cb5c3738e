#include "progresstext.h"

#include <QLocale>
#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "uitext.h"

std::optional<int> ProgressText::percentage(qint64 done, qint64 total) {
    if (total == 0) {
        return std::nullopt;
    }
    // Divide first, then scale: 29 of 100 is 28 per cent this way, as the run has always shown.
    const double share = std::trunc(static_cast<double>(done) / static_cast<double>(total) * 100.0);
    if (!std::isfinite(share) || share > std::numeric_limits<qint32>::max() ||
        share < std::numeric_limits<qint32>::min()) {
        return std::nullopt;
    }
    const int percent = static_cast<int>(share);
    if (percent >= 100) {
        return 100;
    }
    if (percent <= 0) {
        return 0;
    }
    return percent;
}

namespace {

constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = 1024 * kKiB;
constexpr qint64 kGiB = 1024 * kMiB;

// The unit for an amount: one is used from 900 of the one below, so the number stays under
// four digits.
std::pair<double, const char*> inUnit(double bytes) {
    if (bytes > 900.0 * kMiB) {
        return {bytes / kGiB, "GB"};
    }
    if (bytes > 900.0 * kKiB) {
        return {bytes / kMiB, "MB"};
    }
    return {bytes / kKiB, "KB"};
}

double roundToSignificantDigits(double value, int digits) {
    if (value == 0.0 || !std::isfinite(value)) {
        return value;
    }
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    const double scale = std::pow(10.0, digits - 1 - magnitude);
    return std::round(value * scale) / scale;
}

}  // namespace

QString ProgressText::sizeText(qint64 bytes, const QLocale& locale) {
    const auto [amount, unit] = inUnit(static_cast<double>(bytes));
    return locale.toString(roundToSignificantDigits(amount, 4), 'f', 2) + QLatin1String(unit);
}

QString ProgressText::speedText(double bytesPerSecond, const QLocale& locale) {
    const auto [amount, unit] = inUnit(bytesPerSecond);
    const double rounded = roundToSignificantDigits(amount, 3);
    const int decimals = rounded >= 100 ? 0 : rounded >= 10 ? 1 : 2;
    return UiText::speed(locale.toString(rounded, 'f', decimals) + QLatin1String(unit));
}

QString ProgressText::timeLeftText(qint64 seconds) {
    if (seconds < 60) {
        return UiText::secondsLeft(seconds);
    }
    if (seconds < 3600) {
        return UiText::minutesLeft(seconds / 60, seconds % 60);
    }
    return UiText::hoursLeft(seconds / 3600, seconds % 3600 / 60);
}

std::optional<ProgressText::Line> ProgressText::statusLine(qint64 done, qint64 total,
                                                           qint64 elapsedMs,
                                                           const QLocale& locale) {
    const std::optional<int> percent = percentage(done, total);
    if (!percent) {
        return std::nullopt;
    }
    QString text = UiText::progress(sizeText(done, locale), sizeText(total, locale), *percent);
    // Before a second has passed the speed says little; and none can be given without data.
    if (elapsedMs >= 1000 && done > 0) {
        const double speed = static_cast<double>(done) * 1000.0 / static_cast<double>(elapsedMs);
        const double left = static_cast<double>(std::max<qint64>(total - done, 0)) / speed;
        text += speedText(speed, locale) + QLatin1Char(' ') +
                timeLeftText(static_cast<qint64>(std::ceil(left)));
    }
    return Line{*percent, text};
}
