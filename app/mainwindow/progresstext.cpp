#include "progresstext.h"

#include <QLocale>
#include <QString>
#include <cmath>
#include <limits>

std::optional<int> ProgressText::Percentage(qint64 done, qint64 total) {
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

double RoundToSignificantDigits(double value, int digits) {
    if (value == 0.0 || !std::isfinite(value)) {
        return value;
    }
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    const double scale = std::pow(10.0, digits - 1 - magnitude);
    return std::round(value * scale) / scale;
}

}  // namespace

QString ProgressText::SizeText(qint64 bytes, const QLocale& locale) {
    constexpr qint64 kKiB = 1024;
    constexpr qint64 kMiB = 1024 * kKiB;
    constexpr qint64 kGiB = 1024 * kMiB;
    // A unit is used from 900 of the one below, so the number stays under four digits.
    double amount = 0;
    const char* unit = "KB";
    if (bytes > 900 * kMiB) {
        amount = static_cast<double>(bytes) / kGiB;
        unit = "GB";
    } else if (bytes > 900 * kKiB) {
        amount = static_cast<double>(bytes) / kMiB;
        unit = "MB";
    } else {
        amount = static_cast<double>(bytes) / kKiB;
    }
    return locale.toString(RoundToSignificantDigits(amount, 4), 'f', 2) + QLatin1String(unit);
}
