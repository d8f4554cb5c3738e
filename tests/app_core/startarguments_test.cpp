// The program's command line: the file to hash or check, --verify, `--` before a file whose
// name looks like an option, the texts of --help and --version, and the errors.
#include <QtTest>

#include "startarguments.h"

// Runs argument lists, given without the program name, through the parser and compares the action,
// file and verify flag it returns. The same lists go to a second function that tells whether the
// user asks for a text, and both must agree on them. The output text is checked according to the
// action.
class StartArgumentsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void parse_data();
    void parse();
};

void StartArgumentsTest::initTestCase() {
    // The version text is built from these two values, so they must be set before the rows are
    // parsed.
    QCoreApplication::setApplicationName(QStringLiteral("Sumwise"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2"));
}

void StartArgumentsTest::parse_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<bool>("asksForText");

    // The actions go into the table as int, a type that QVariant knows without a metatype
    // declaration.
    const int start = int(StartArguments::Action::Start);
    const int help = int(StartArguments::Action::Help);
    const int version = int(StartArguments::Action::Version);
    const int error = int(StartArguments::Action::Error);

    QTest::newRow("nothing") << QStringList{} << start << QString() << false << false;
    QTest::newRow("a file") << QStringList{"disk.iso"} << start << "disk.iso" << false << false;
    QTest::newRow("the first of several files")
        << QStringList{"a.iso", "b.iso"} << start << "a.iso" << false << false;
    QTest::newRow("--verify FILE")
        << QStringList{"--verify", "SHA256SUMS"} << start << "SHA256SUMS" << true << false;
    QTest::newRow("--verify=FILE")
        << QStringList{"--verify=list.txt"} << start << "list.txt" << true << false;
    // After the double hyphen an option's name is a plain file, so verify stays false; in the next
    // row asksForText must respect this as well.
    QTest::newRow("a file named --verify after --")
        << QStringList{"--", "--verify"} << start << "--verify" << false << false;
    QTest::newRow("a file named --help after --")
        << QStringList{"--", "--help"} << start << "--help" << false << false;
    QTest::newRow("--help") << QStringList{"--help"} << help << QString() << false << true;
    // Options count after a file too, and the request for help wins: the file x is not reported.
    QTest::newRow("-h after a file")
        << QStringList{"x", "-h"} << help << QString() << false << true;
    QTest::newRow("--version") << QStringList{"--version"} << version << QString() << false << true;
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << error << QString() << false << false;
    // The option lacks its value, so this is an error and not a start without a file; verify stays
    // false.
    QTest::newRow("--verify without its file")
        << QStringList{"--verify"} << error << QString() << false << false;
}

void StartArgumentsTest::parse() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, file);
    QFETCH(bool, verify);
    QFETCH(bool, asksForText);

    const StartArguments start = StartArguments::parse(arguments);
    QCOMPARE(int(start.action), action);
    QCOMPARE(start.file, file);
    QCOMPARE(start.verify, verify);
    // Asked of the raw list, apart from the parse. Errors also carry a text, but the user did not
    // ask for it, so they give false.
    QCOMPARE(StartArguments::asksForText(arguments), asksForText);
    switch (start.action) {
        case StartArguments::Action::Start:
            QVERIFY(start.text.isEmpty());
            break;
        case StartArguments::Action::Help:
            // Only fragments are compared, which leaves the rest of the help wording free to
            // change.
            QVERIFY(start.text.contains(QStringLiteral("--verify <FILE>")));
            QVERIFY(start.text.contains(QStringLiteral("--version")));
            break;
        case StartArguments::Action::Version:
            // Compared whole, including the line feed at the end.
            QCOMPARE(start.text, QStringLiteral("Sumwise 1.2\n"));
            break;
        case StartArguments::Action::Error:
            QVERIFY(!start.text.isEmpty());
            break;
    }
}

QTEST_GUILESS_MAIN(StartArgumentsTest)
#include "startarguments_test.moc"
