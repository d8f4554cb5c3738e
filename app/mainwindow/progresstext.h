// The numbers a run shows while it goes: the share done and the amount of data hashed.
#pragma once

#include <QtGlobal>
#include <optional>

class QLocale;
class QString;

class ProgressText {
public:
    // Whole per cent of `done` out of `total`, truncated and clamped to 0..100; none when
    // `total` is 0 or the share cannot be represented.
    static std::optional<int> Percentage(qint64 done, qint64 total);

    // `bytes` in KB, MB or GB, rounded to four significant digits and written with two
    // decimals and the locale's separators, the unit right after the number: "12.35MB".
    static QString SizeText(qint64 bytes, const QLocale& locale);
};
