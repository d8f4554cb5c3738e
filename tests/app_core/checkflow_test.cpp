// The sequence from a named file to a verdict without a window: a stand-in view gives the
// fields and records what the flow shows, and the real engine hashes the file.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "checkflow.h"
#include "patience.h"
#include "uitext.h"

using testsupport::kPatienceMs;

namespace {

class StandInView : public CheckView {
public:
    QString file;
    QString compare;
    QString result;
    QString method;
    QStringList statuses;
    std::optional<std::pair<QString, bool>> verdict;
    bool running = false;

    QString fileName() const override { return file; }
    QString compareText() const override { return compare; }
    QString resultText() const override { return result; }
    QString selectedMethod() const override { return method; }
    void selectMethod(const QString& name) override { method = name; }
    void setCompareText(const QString& text) override { compare = text; }
    void setCompareHint(const QString&) override {}
    void addToHistory(const QString&) override {}
    void setRunning(bool isRunning) override { running = isRunning; }
    void setProgress(int) override {}
    void setStatus(const QString& text, Tone) override { statuses << text; }
    void setTrayTip(const QString&) override {}
    void showResult(const QString& text, const QString&) override { result = text; }
    void clearResult() override { result.clear(); }
    void showVerdict(const QString& text, Tone tone, const QString&) override {
        verdict = {text, tone == Tone::Match};
    }
};

const QByteArray kContent = "published download\n";

QString hexOf(QCryptographicHash::Algorithm algorithm) {
    return QString::fromLatin1(QCryptographicHash::hash(kContent, algorithm).toHex());
}

}  // namespace

class CheckFlowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void namedFileEndsInAVerdict_data();
    void namedFileEndsInAVerdict();

private:
    QTemporaryDir folder_;
    QString file_;
};

void CheckFlowTest::init() {
    QVERIFY(folder_.isValid());
    file_ = folder_.filePath(QStringLiteral("image.iso"));
    QFile file(file_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(kContent), kContent.size());
    QFile::remove(folder_.filePath(QStringLiteral("SHA256SUMS")));
}

void CheckFlowTest::namedFileEndsInAVerdict_data() {
    QTest::addColumn<QString>("listed");    // the SHA256SUMS line's value; none when empty
    QTest::addColumn<QString>("pasted");    // the value in the comparison field
    QTest::addColumn<QString>("selected");  // the method chosen before the run
    QTest::addColumn<QString>("runMethod");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<bool>("match");

    const QString sha256 = hexOf(QCryptographicHash::Sha256);
    const QString wrong = QString(64, QLatin1Char('0'));
    const QString verdictOnList = UiText::verdictOn(UiText::match(), QStringLiteral("SHA256SUMS"));
    QTest::newRow("listed value, another method chosen")
        << sha256 << QString() << QStringLiteral("MD5") << QStringLiteral("SHA-256")
        << verdictOnList << true;
    QTest::newRow("listed value that is wrong")
        << wrong << QString() << QStringLiteral("SHA-256") << QStringLiteral("SHA-256")
        << UiText::verdictOn(UiText::mismatch(), QStringLiteral("SHA256SUMS")) << false;
    QTest::newRow("pasted MD5 value, SHA-1 chosen")
        << QString() << hexOf(QCryptographicHash::Md5).toUpper() << QStringLiteral("SHA-1")
        << QStringLiteral("MD5") << UiText::match() << true;
    QTest::newRow("a pasted value wins over the list")
        << sha256 << wrong << QStringLiteral("SHA-256") << QStringLiteral("SHA-256")
        << UiText::mismatch() << false;
}

void CheckFlowTest::namedFileEndsInAVerdict() {
    QFETCH(QString, listed);
    QFETCH(QString, pasted);
    QFETCH(QString, selected);
    QFETCH(QString, runMethod);
    QFETCH(QString, verdict);
    QFETCH(bool, match);
    if (!listed.isEmpty()) {
        QFile list(folder_.filePath(QStringLiteral("SHA256SUMS")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write((listed + QStringLiteral("  image.iso\n")).toLatin1());
    }

    StandInView view;
    view.file = file_;
    view.compare = pasted;
    view.method = selected;
    CheckFlow flow(view);
    flow.fileNamed(file_);
    flow.startRun();
    QTRY_VERIFY_WITH_TIMEOUT(!flow.isRunning(), kPatienceMs);
    // A pasted value is compared on 比較; a listed one as soon as the run is done.
    if (!view.verdict) {
        flow.compare();
        QTRY_VERIFY_WITH_TIMEOUT(view.verdict.has_value(), kPatienceMs);
    }
    QCOMPARE(flow.hashTask().hashName, runMethod);
    QCOMPARE(view.method, runMethod);
    QCOMPARE(view.verdict->first, verdict);
    QCOMPARE(view.verdict->second, match);
    QVERIFY(!view.running);
}

QTEST_GUILESS_MAIN(CheckFlowTest)
#include "checkflow_test.moc"
