// The reading of the checksum files beside a named file, off the caller's thread: only the
// file asked last gets its value, and a start held for a read hears its end even when the read
// has been dropped.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include "listedvaluelookup.h"
#include "patience.h"

using testsupport::kPatienceMs;

namespace {

const QString kValueA = QString(64, QLatin1Char('a'));
const QString kValueB = QString(64, QLatin1Char('b'));

bool writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

}  // namespace

class ListedValueLookUpTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void onlyTheLastFileAskedGetsItsValue();
    void heldStartHearsTheEndOfADroppedRead();
    void nothingToHoldWhenNothingIsRead();

private:
    QTemporaryDir folder_;
    int poolThreads_ = 0;
};

void ListedValueLookUpTest::initTestCase() {
    QVERIFY(folder_.isValid());
    QVERIFY(writeFile(folder_.filePath(QStringLiteral("a.iso")), "a"));
    QVERIFY(writeFile(folder_.filePath(QStringLiteral("b.iso")), "b"));
    QVERIFY(
        writeFile(folder_.filePath(QStringLiteral("SHA256SUMS")),
                  (kValueA + QStringLiteral("  a.iso\n") + kValueB + QStringLiteral("  b.iso\n"))
                      .toLatin1()));
    // One pool thread: reads end in the order they were started, so the end of the last one
    // means every earlier one has ended and told what it would tell.
    poolThreads_ = QThreadPool::globalInstance()->maxThreadCount();
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

void ListedValueLookUpTest::cleanupTestCase() {
    QThreadPool::globalInstance()->setMaxThreadCount(poolThreads_);
}

void ListedValueLookUpTest::onlyTheLastFileAskedGetsItsValue() {
    ListedValueLookUp lookUp;
    QSignalSpy found(&lookUp, &ListedValueLookUp::found);
    QSignalSpy ended(&lookUp, &ListedValueLookUp::readEnded);
    const QString fileA = folder_.filePath(QStringLiteral("a.iso"));
    const QString fileB = folder_.filePath(QStringLiteral("b.iso"));
    lookUp.start(fileA);
    lookUp.start(fileB);
    lookUp.start(fileB);  // being read already: not read twice
    QVERIFY(lookUp.holdStart(fileB));
    QVERIFY(ended.wait(kPatienceMs));
    QCOMPARE(ended.first().first().toString(), fileB);
    QCOMPARE(found.size(), 1);
    const auto value = found.first().first().value<ListedValue>();
    QCOMPARE(value.filePath, fileB);
    QCOMPARE(value.expected, kValueB);
    QCOMPARE(value.method, QStringLiteral("SHA-256"));
    QVERIFY(!lookUp.isReading());
    QVERIFY(!lookUp.holdsStart());
}

void ListedValueLookUpTest::heldStartHearsTheEndOfADroppedRead() {
    ListedValueLookUp lookUp;
    QSignalSpy found(&lookUp, &ListedValueLookUp::found);
    QSignalSpy ended(&lookUp, &ListedValueLookUp::readEnded);
    const QString fileA = folder_.filePath(QStringLiteral("a.iso"));
    lookUp.start(fileA);
    QVERIFY(lookUp.holdStart(fileA));
    lookUp.drop();
    QVERIFY(!lookUp.isReading());
    QVERIFY(lookUp.holdsStart());
    QVERIFY(ended.wait(kPatienceMs));
    QCOMPARE(ended.first().first().toString(), fileA);
    // A dropped read's value is never told, not even to the start that waited for it.
    QCOMPARE(found.size(), 0);
}

void ListedValueLookUpTest::nothingToHoldWhenNothingIsRead() {
    ListedValueLookUp lookUp;
    QVERIFY(!lookUp.holdStart(QStringLiteral("x")));
    QVERIFY(!lookUp.holdsStart());
}

QTEST_GUILESS_MAIN(ListedValueLookUpTest)
#include "listedvaluelookup_test.moc"
