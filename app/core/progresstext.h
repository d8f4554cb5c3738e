// The numbers a run shows while it goes: the share done and the amount of data hashed.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

class ProgressText {
public:
    // Whole per cent of `done` out of `total`, truncated and clamped to 0..100; none when
    // `total` is 0 or the share cannot be represented.
    static std::optional<int> percentage(qint64 done, qint64 total);

    // The one way the program writes an amount of data: binary units with their IEC names and
    // Japanese separators, "512 バイト", "12.35 MiB", "1,235.00 GiB" (`decimals` after the point).
    static QString sizeText(qint64 bytes, int decimals = 2);

    // A speed in the same units with one decimal: "312.0 MiB/s".
    static QString speedText(double bytesPerSecond);
    // "残り3秒", "残り2分5秒", "残り1時間2分".
    static QString timeLeftText(qint64 seconds);

    // The status line of a run: "ハッシュ計算中... 546.60 MiB / 1.50 GiB (35%) " and, once the
    // run has gone on for a second, its speed and the time left: "312.0 MiB/s 残り3秒".
    struct Line {
        int percent;
        QString text;
    };
    static std::optional<Line> statusLine(qint64 done, qint64 total, qint64 elapsedMs);
};
