// Where paths named to the main window go, for each kind of path and each way it arrives.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "checkroute.h"

using Arrival = CheckRoute::Arrival;
using Kind = CheckRoute::Kind;

// Each row gives some names, a way of arrival and the verify flag; CheckRoute::of() turns them
// into a kind and a list of paths, and route() compares both with the row. Rows name files
// relative to a temporary folder, which initTestCase() fills before the first row runs, and
// route() makes full paths of the input and the expected names alike. The two declarations let
// Arrival and Kind be stored in a QVariant, as test columns need.
Q_DECLARE_METATYPE(CheckRoute::Arrival)
Q_DECLARE_METATYPE(CheckRoute::Kind)

class CheckRouteTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void route_data();
    void route();

private:
    QTemporaryDir folder_;
};

void CheckRouteTest::initTestCase() {
    QVERIFY(folder_.isValid());
    // The files stay empty, so the rows can tell them apart by name only. No gone.iso is made: the
    // rows for a missing file rely on that.
    for (const char* name : {"x.iso", "SHA256SUMS"}) {
        QFile file(folder_.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(folder_.path()).mkdir(QStringLiteral("sub")));
}

// Names relative to the test's folder; "" is an empty name.
void CheckRouteTest::route_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<Arrival>("arrival");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("routed");

    const QStringList file{"x.iso"};
    const QStringList list{"SHA256SUMS"};
    const QStringList folder{"sub"};
    const QStringList several{"x.iso", "SHA256SUMS"};
    const QStringList missing{"gone.iso"};
    const struct {
        const char* name;
        Arrival arrival;
    } ways[] = {{"command line", Arrival::CommandLine},
                {"drop", Arrival::Drop},
                {"open dialog", Arrival::OpenDialog}};
    // These ways agree: one file is checked, a checksum file verified, a folder or several
    // names hashed into a list.
    for (const auto& way : ways) {
        // Seven rows for each of three ways, named like "drop, a folder", so a failure shows which
        // way broke.
        const QString row = QString::fromLatin1(way.name);
        QTest::newRow(qPrintable(row + ", a file"))
            << file << way.arrival << false << Kind::CheckFile << file;
        QTest::newRow(qPrintable(row + ", a file not there"))
            << missing << way.arrival << false << Kind::CheckFile << missing;
        QTest::newRow(qPrintable(row + ", a checksum file"))
            << list << way.arrival << false << Kind::Verify << list;
        QTest::newRow(qPrintable(row + ", a folder"))
            << folder << way.arrival << false << Kind::HashList << folder;
        QTest::newRow(qPrintable(row + ", several"))
            << several << way.arrival << false << Kind::HashList << several;
        QTest::newRow(qPrintable(row + ", nothing"))
            << QStringList{} << way.arrival << false << Kind::Nothing << QStringList{};
        // The empty name is dropped, so the expected paths are an empty list and not a list
        // holding one empty string.
        QTest::newRow(qPrintable(row + ", an empty name"))
            << QStringList{""} << way.arrival << false << Kind::Nothing << QStringList{};
    }
    // The explorer names the one file clicked, to hash whatever it is.
    QTest::newRow("explorer, a file")
        << file << Arrival::Explorer << false << Kind::CheckFile << file;
    // The same name gives Verify on the other three ways; here the arrival outweighs the name.
    QTest::newRow("explorer, a checksum file")
        << list << Arrival::Explorer << false << Kind::CheckFile << list;
    QTest::newRow("explorer, nothing")
        << QStringList{""} << Arrival::Explorer << false << Kind::Nothing << QStringList{};
    // --verify checks its file as a checksum file whatever its name.
    QTest::newRow("--verify, a file")
        << file << Arrival::CommandLine << true << Kind::Verify << file;
    QTest::newRow("--verify, nothing")
        << QStringList{""} << Arrival::CommandLine << true << Kind::Nothing << QStringList{};
    // Two names come in but one is left once the empty one is dropped, so this is CheckFile and
    // not the HashList that two real names give.
    QTest::newRow("command line, an empty name among others")
        << QStringList{"", "x.iso"} << Arrival::CommandLine << false << Kind::CheckFile << file;
}

void CheckRouteTest::route() {
    QFETCH(QStringList, names);
    QFETCH(Arrival, arrival);
    QFETCH(bool, verify);
    QFETCH(Kind, kind);
    QFETCH(QStringList, routed);
    const auto inFolder = [this](const QStringList& relative) {
        QStringList paths;
        for (const QString& name : relative) {
            // An empty name must stay empty: joined to the folder it would name the folder itself,
            // and the row would test a folder instead.
            paths << (name.isEmpty() ? name : folder_.filePath(name));
        }
        return paths;
    };
    const CheckRoute route = CheckRoute::of(inFolder(names), arrival, verify);
    QCOMPARE(route.kind, kind);
    QCOMPARE(route.paths, inFolder(routed));
}

QTEST_GUILESS_MAIN(CheckRouteTest)
#include "checkroute_test.moc"
