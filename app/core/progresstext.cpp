/*
 * Turns the byte counts and elapsed time of a run into the texts shown while it goes. statusLine()
 * asks percentage() first and gives up when there is none, then adds the amounts and, later in the
 * run, speed and time left. The functions keep no state between calls, so each line depends only
 * on the numbers passed in.
 */
#include "progresstext.h"

#include <QLocale>
#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>

#include "uitext.h"

std::optional<int> ProgressText::percentage(qint64 done, qint64 total) {
    if (total == 0) {
        return std::nullopt;
    }
    // Divide first, then scale: 29 of 100 is 28 per cent this way, as the run has always shown.
    const double share = std::trunc(static_cast<double>(done) / static_cast<double>(total) * 100.0);
    // Tested while still a double, since casting a value that int cannot hold is undefined
    // behaviour.
    if (!std::isfinite(share) || share > std::numeric_limits<qint32>::max() ||
        share < std::numeric_limits<qint32>::min()) {
        return std::nullopt;
    }
    const int percent = static_cast<int>(share);
    // `done` can exceed `total`: 150 of 100 gives 100.
    if (percent >= 100) {
        return 100;
    }
    if (percent <= 0) {
        return 0;
    }
    return percent;
}

QString ProgressText::sizeText(qint64 bytes, int decimals) {
    static const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    return japanese.formattedDataSize(bytes, decimals, QLocale::DataSizeIecFormat);
}

QString ProgressText::speedText(double bytesPerSecond) {
    return UiText::speed(sizeText(std::llround(bytesPerSecond), 1));
}

QString ProgressText::timeLeftText(qint64 seconds) {
    if (seconds < 60) {
        return UiText::secondsLeft(seconds);
    }
    if (seconds < 3600) {
        return UiText::minutesLeft(seconds / 60, seconds % 60);
    }
    // 3725 seconds give 1 hour and, from the remaining 125, 2 minutes; the last 5 seconds are
    // dropped.
    return UiText::hoursLeft(seconds / 3600, seconds % 3600 / 60);
}

std::optional<ProgressText::Line> ProgressText::statusLine(qint64 done, qint64 total,
                                                           qint64 elapsedMs) {
    const std::optional<int> percent = percentage(done, total);
    if (!percent) {
        return std::nullopt;
    }
    QString text = UiText::progress(sizeText(done), sizeText(total), *percent);
    // Before a second has passed the speed says little; and none can be given without data.
    if (elapsedMs >= 1000 && done > 0) {
        // `done` above 0 keeps the speed above 0, so the division below is sound. With 300 of 1000
        // bytes after 2000 ms the speed is 150, 700 / 150 is 4.67, and 5 seconds are shown.
        const double speed = static_cast<double>(done) * 1000.0 / static_cast<double>(elapsedMs);
        const double left = static_cast<double>(std::max<qint64>(total - done, 0)) / speed;
        text += speedText(speed) + QLatin1Char(' ') +
                timeLeftText(static_cast<qint64>(std::ceil(left)));
    }
    return Line{*percent, text};
}
