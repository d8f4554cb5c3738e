// The numbers and texts a run shows: share done, amount of data, wrapped result lines.
#include <QLocale>
#include <QtTest>
#include <limits>
#include <optional>

#include "progresstext.h"
#include "uitext.h"

// Feeds tables of numbers and strings to the formatting functions and compares the exact text or
// value that comes back. The percentage and status line functions return an optional, and an empty
// one means that nothing is shown; the tables write that as -1 or as an empty string. The status
// line combines the other two formats, adding a speed and a time left once a second has passed.
// Rows hold literal Japanese texts, so a change of wording or spacing fails here.
class ProgressTextTest : public QObject {
    Q_OBJECT
private slots:
    void percentage_data();
    void percentage();
    void sizeText_data();
    void sizeText();
    void wrapString_data();
    void wrapString();
    void statusLine_data();
    void statusLine();
};

void ProgressTextTest::percentage_data() {
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("expected");  // -1: the notice is skipped

    QTest::newRow("one of three") << qint64(1) << qint64(3) << 33;
    // Divided first, then scaled: 29 / 100 * 100 lies just below 29 in double arithmetic.
    QTest::newRow("29 of 100") << qint64(29) << qint64(100) << 28;
    QTest::newRow("57 of 100") << qint64(57) << qint64(100) << 56;
    QTest::newRow("58 of 100") << qint64(58) << qint64(100) << 57;
    QTest::newRow("nothing yet") << qint64(0) << qint64(100) << 0;
    QTest::newRow("all") << qint64(5'368'709'120) << qint64(5'368'709'120) << 100;
    // A share outside 0 to 100 that still fits an int is clamped: 150 of 100 gives 100, and -5 of
    // 100 gives 0.
    QTest::newRow("more than the total") << qint64(150) << qint64(100) << 100;
    QTest::newRow("negative count") << qint64(-5) << qint64(100) << 0;
    QTest::newRow("total unknown") << qint64(10) << qint64(0) << -1;
    QTest::newRow("empty file") << qint64(0) << qint64(0) << -1;
    // These shares are too large for an int, and converting such a double is undefined behaviour,
    // so the range has to be checked before the cast. The result is no value rather than a clamped
    // 100 or 0.
    QTest::newRow("share beyond 32 bits") << std::numeric_limits<qint64>::max() << qint64(1) << -1;
    QTest::newRow("negative share beyond 32 bits")
        << std::numeric_limits<qint64>::min() << qint64(1) << -1;
}

void ProgressTextTest::percentage() {
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(int, expected);
    const std::optional<int> percent = ProgressText::percentage(done, total);
    if (expected < 0) {
        QVERIFY(!percent.has_value());
    } else {
        QVERIFY(percent.has_value());
        QCOMPARE(*percent, expected);
    }
}

void ProgressTextTest::sizeText_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("expected");

    // Binary units with their IEC names everywhere, Japanese separators whatever the system's
    // locale: "59.80 MiB" is never written "59.8 MB" in one place and "61,236 KB" in another.
    QTest::newRow("zero") << qint64(0) << QStringLiteral("0 バイト");
    QTest::newRow("under a KiB") << qint64(1023) << QStringLiteral("1,023 バイト");
    QTest::newRow("one KiB") << qint64(1024) << QStringLiteral("1.00 KiB");
    // 62,705,664 / 1,048,576 is about 59.8008; two decimals are kept even when the last is zero.
    QTest::newRow("a package") << qint64(62'705'664) << QStringLiteral("59.80 MiB");
    QTest::newRow("1.5 GiB") << qint64(1'610'612'736) << QStringLiteral("1.50 GiB");
    // About 1.2056 TiB, so this row also shows that the amount is rounded, not cut to 1.20.
    QTest::newRow("thousands of GiB") << qint64(1'325'598'706'237) << QStringLiteral("1.21 TiB");
}

void ProgressTextTest::sizeText() {
    QFETCH(qint64, bytes);
    QFETCH(QString, expected);
    const QLocale before;
    // German swaps the two separators, so code that used the default locale would give "1.023" and
    // "59,80" and fail.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = ProgressText::sizeText(bytes);
    // Restored before the comparison, because a failing QCOMPARE returns at once and would leave
    // the German locale to later tests.
    QLocale::setDefault(before);
    QCOMPARE(text, expected);
}

void ProgressTextTest::wrapString_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("lines");

    // Builds 0123456789 repeated up to the count, so a character lost or doubled at a line break
    // shows up in the comparison.
    auto digits = [](int count) {
        QString text;
        for (int i = 0; i < count; ++i) {
            text += QChar(u'0' + i % 10);
        }
        return text;
    };
    const QString sha512 = digits(128);
    // Empty text is one empty line, not zero lines; joined, it stays empty.
    QTest::newRow("empty") << QString() << 40 << QStringList{QString()};
    QTest::newRow("CRC16") << digits(4) << 40 << QStringList{digits(4)};
    QTest::newRow("MD5") << digits(32) << 40 << QStringList{digits(32)};
    // A full last line gets no break after it; the next row shows the 41st character, index 40 and
    // so "0", moving to a second line.
    QTest::newRow("SHA-1, exactly one line") << digits(40) << 40 << QStringList{digits(40)};
    QTest::newRow("one past the width")
        << digits(41) << 40 << QStringList{digits(40), QStringLiteral("0")};
    QTest::newRow("SHA-256") << digits(64) << 40 << QStringList{digits(40), digits(64).mid(40)};
    QTest::newRow("SHA-512") << sha512 << 40
                             << QStringList{sha512.mid(0, 40), sha512.mid(40, 40),
                                            sha512.mid(80, 40), sha512.mid(120)};
    QTest::newRow("width one") << QStringLiteral("abc") << 1
                               << QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                              QStringLiteral("c")};
    // A width of 0 could not advance through the text, so it means no wrapping.
    QTest::newRow("no width leaves the text whole")
        << QStringLiteral("abc") << 0 << QStringList{QStringLiteral("abc")};
}

void ProgressTextTest::wrapString() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QStringList, lines);
    QCOMPARE(UiText::wrapString(text, width), lines.join(UiText::lineBreak()));
}

void ProgressTextTest::statusLine_data() {
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("expected");  // empty: the notice is skipped

    constexpr qint64 kMiB = 1024 * 1024;
    const qint64 total = 1536 * kMiB;  // 1.50 GiB
    // 546 / 1536 is 35.5%, cut to 35. At 999 ms the speed is still left out, and the text keeps
    // the blank after the share.
    QTest::newRow("first second: amount, total and share only")
        << 546 * kMiB << total << qint64(999)
        << QStringLiteral("ハッシュ計算中... 546.00 MiB / 1.50 GiB (35%) ");
    // 1224 MiB are left at 312 MiB/s, which is 3.92 seconds, shown as 4.
    QTest::newRow("after a second: speed and seconds left")
        << 312 * kMiB << total << qint64(1000)
        << QStringLiteral("ハッシュ計算中... 312.00 MiB / 1.50 GiB (20%) 312.0 MiB/s 残り4秒");
    // 25 MiB in 2 s is 12.5 MiB/s; the remaining 999 MiB take 79.92 s, shown as 1 minute 20
    // seconds.
    QTest::newRow("minutes left")
        << 25 * kMiB << 1024 * kMiB << qint64(2000)
        << QStringLiteral("ハッシュ計算中... 25.00 MiB / 1.00 GiB (2%) 12.5 MiB/s 残り1分20秒");
    // 8,388,008 KiB are left at 60 KiB/s, about 139,800 s: 38 hours and 50 minutes. Seconds are
    // dropped once hours appear.
    QTest::newRow("hours left, speed in KiB/s")
        << 600 * qint64(1024) << 8 * 1024 * kMiB << qint64(10'000)
        << QStringLiteral("ハッシュ計算中... 600.00 KiB / 8.00 GiB (0%) 60.0 KiB/s 残り38時間50分");
    QTest::newRow("fast: speed in GiB/s, nothing left")
        << total << total << qint64(1000)
        << QStringLiteral("ハッシュ計算中... 1.50 GiB / 1.50 GiB (100%) 1.5 GiB/s 残り0秒");
    // A speed of zero would make the time left a division by zero, so the line stops after the
    // share.
    QTest::newRow("nothing read after a second: no speed yet")
        << qint64(0) << total << qint64(1500)
        << QStringLiteral("ハッシュ計算中... 0 バイト / 1.50 GiB (0%) ");
    QTest::newRow("total unknown") << qint64(10) << qint64(0) << qint64(5000) << QString();
}

void ProgressTextTest::statusLine() {
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, expected);
    const auto line = ProgressText::statusLine(done, total, elapsedMs);
    if (expected.isEmpty()) {
        QVERIFY(!line.has_value());
    } else {
        QVERIFY(line.has_value());
        QCOMPARE(line->text, expected);
    }
}

QTEST_GUILESS_MAIN(ProgressTextTest)
#include "progresstext_test.moc"
