// The numbers a run shows while it goes: the share done and the amount of data hashed.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class QLocale;

class ProgressText {
public:
    // Whole per cent of `done` out of `total`, truncated and clamped to 0..100; none when
    // `total` is 0 or the share cannot be represented.
    static std::optional<int> percentage(qint64 done, qint64 total);

    // `bytes` in KB, MB or GB, rounded to four significant digits and written with two
    // decimals and the locale's separators, the unit right after the number: "12.35MB".
    static QString sizeText(qint64 bytes, const QLocale& locale);

    // A speed in KB/s, MB/s or GB/s with three significant digits: "312MB/s", "1.50GB/s".
    static QString speedText(double bytesPerSecond, const QLocale& locale);
    // "残り3秒", "残り2分5秒", "残り1時間2分".
    static QString timeLeftText(qint64 seconds);

    // The status line of a run: "ハッシュ計算中... 546.60MB / 1.50GB (35%) " and, once the
    // run has gone on for a second, its speed and the time left: "312MB/s 残り3秒".
    struct Line {
        int percent;
        QString text;
    };
    static std::optional<Line> statusLine(qint64 done, qint64 total, qint64 elapsedMs,
                                          const QLocale& locale);
};
