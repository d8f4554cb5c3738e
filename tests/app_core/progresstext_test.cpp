// The numbers and texts a run shows: share done, amount of data, wrapped result lines.
#include <QLocale>
#include <QtTest>
#include <limits>
#include <optional>

#include "progresstext.h"
#include "uitext.h"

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
    QTest::newRow("more than the total") << qint64(150) << qint64(100) << 100;
    QTest::newRow("negative count") << qint64(-5) << qint64(100) << 0;
    QTest::newRow("total unknown") << qint64(10) << qint64(0) << -1;
    QTest::newRow("empty file") << qint64(0) << qint64(0) << -1;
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
    QTest::addColumn<QString>("localeName");
    QTest::addColumn<QString>("expected");

    const QString us = QStringLiteral("en_US");
    QTest::newRow("zero") << qint64(0) << us << QStringLiteral("0.00KB");
    QTest::newRow("half a KB") << qint64(512) << us << QStringLiteral("0.50KB");
    QTest::newRow("just under one KB") << qint64(1023) << us << QStringLiteral("1.00KB");
    // Four significant digits, then two decimals: 123.456 KB shows 123.50.
    QTest::newRow("four digits") << qint64(126'419) << us << QStringLiteral("123.50KB");
    QTest::newRow("last KB") << qint64(921'600) << us << QStringLiteral("900.00KB");
    QTest::newRow("first MB") << qint64(921'601) << us << QStringLiteral("0.88MB");
    QTest::newRow("tens of MB") << qint64(12'950'000) << us << QStringLiteral("12.35MB");
    QTest::newRow("last MB") << qint64(943'718'400) << us << QStringLiteral("900.00MB");
    QTest::newRow("first GB") << qint64(943'718'401) << us << QStringLiteral("0.88GB");
    QTest::newRow("five GB") << qint64(5'368'709'120) << us << QStringLiteral("5.00GB");
    // 1234.56 GB: rounded to 1235, with the thousands separator of the locale.
    QTest::newRow("thousands of GB")
        << qint64(1'325'598'706'237) << us << QStringLiteral("1,235.00GB");
    QTest::newRow("German separators")
        << qint64(1'325'598'706'237) << QStringLiteral("de_DE") << QStringLiteral("1.235,00GB");
    QTest::newRow("German decimals")
        << qint64(12'950'000) << QStringLiteral("de_DE") << QStringLiteral("12,35MB");
}

void ProgressTextTest::sizeText() {
    QFETCH(qint64, bytes);
    QFETCH(QString, localeName);
    QFETCH(QString, expected);
    QCOMPARE(ProgressText::sizeText(bytes, QLocale(localeName)), expected);
}

void ProgressTextTest::wrapString_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("lines");

    auto digits = [](int count) {
        QString text;
        for (int i = 0; i < count; ++i) {
            text += QChar(u'0' + i % 10);
        }
        return text;
    };
    const QString sha512 = digits(128);
    QTest::newRow("empty") << QString() << 40 << QStringList{QString()};
    QTest::newRow("CRC16") << digits(4) << 40 << QStringList{digits(4)};
    QTest::newRow("MD5") << digits(32) << 40 << QStringList{digits(32)};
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
    const qint64 total = 1536 * kMiB;  // 1.50GB
    QTest::newRow("first second: amount, total and share only")
        << 546 * kMiB << total << qint64(999)
        << QStringLiteral("ハッシュ計算中... 546.00MB / 1.50GB (35%) ");
    QTest::newRow("after a second: speed and seconds left")
        << 312 * kMiB << total << qint64(1000)
        << QStringLiteral("ハッシュ計算中... 312.00MB / 1.50GB (20%) 312MB/s 残り4秒");
    QTest::newRow("minutes left, speed with one decimal")
        << 25 * kMiB << 1024 * kMiB << qint64(2000)
        << QStringLiteral("ハッシュ計算中... 25.00MB / 1.00GB (2%) 12.5MB/s 残り1分20秒");
    QTest::newRow("hours left, speed in KB/s")
        << 600 * qint64(1024) << 8 * 1024 * kMiB << qint64(10'000)
        << QStringLiteral("ハッシュ計算中... 600.00KB / 8.00GB (0%) 60.0KB/s 残り38時間50分");
    QTest::newRow("fast: speed in GB/s, nothing left")
        << total << total << qint64(1000)
        << QStringLiteral("ハッシュ計算中... 1.50GB / 1.50GB (100%) 1.50GB/s 残り0秒");
    QTest::newRow("nothing read after a second: no speed yet")
        << qint64(0) << total << qint64(1500)
        << QStringLiteral("ハッシュ計算中... 0.00KB / 1.50GB (0%) ");
    QTest::newRow("total unknown") << qint64(10) << qint64(0) << qint64(5000) << QString();
}

void ProgressTextTest::statusLine() {
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, expected);
    const auto line = ProgressText::statusLine(done, total, elapsedMs,
                                               QLocale(QLocale::English, QLocale::UnitedStates));
    if (expected.isEmpty()) {
        QVERIFY(!line.has_value());
    } else {
        QVERIFY(line.has_value());
        QCOMPARE(line->text, expected);
    }
}

QTEST_GUILESS_MAIN(ProgressTextTest)
#include "progresstext_test.moc"
