// The program's command line: the file to hash or check, --verify, `--` before a file whose
// name looks like an option, the texts of --help and --version, and the errors.
#include <QtTest>

#include "startarguments.h"

// Checks how the command line becomes a StartArguments value: what to do, with which file, whether
// to verify it, and which text to print instead of starting. initTestCase sets the application's
// name and version first, because the version text is expected to contain them. parse compares the
// fields row by row, and texts reads the printed text line by line. Both go through
// StartArguments::parse with arguments that leave out the program's name.
class StartArgumentsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void texts_data();
    void texts();
};

void StartArgumentsTest::initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("Sumwise"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2"));
}

// The three bools at the end of a row are verify, asksForText and verifiesFile. verify says that
// the option was given; verifiesFile says that the file is to be checked, which a checksum file's
// name alone can also bring about.
void StartArgumentsTest::parse_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<bool>("asksForText");
    QTest::addColumn<bool>("verifiesFile");

    const int start = int(StartArguments::Action::Start);
    const int help = int(StartArguments::Action::Help);
    const int version = int(StartArguments::Action::Version);
    const int error = int(StartArguments::Action::Error);

    QTest::newRow("nothing") << QStringList{} << start << QString() << false << false << false;
    QTest::newRow("a file") << QStringList{"disk.iso"} << start << "disk.iso" << false << false
                            << false;
    // Only the first file is kept in the file field; the others do not make the call an error.
    QTest::newRow("the first of several files")
        << QStringList{"a.iso", "b.iso"} << start << "a.iso" << false << false << false;
    QTest::newRow("--verify FILE")
        << QStringList{"--verify", "SHA256SUMS"} << start << "SHA256SUMS" << true << false << true;
    QTest::newRow("--verify=FILE")
        << QStringList{"--verify=list.txt"} << start << "list.txt" << true << false << true;
    // One file whose name is a checksum file's is checked, by the rule that drops and 開く use.
    QTest::newRow("SHA256SUMS") << QStringList{"SHA256SUMS"} << start << "SHA256SUMS" << false
                                << false << true;
    // The rule looks at the name after the folder: dl/release.SHA256SUMS counts as a checksum
    // file, and the path is still kept whole.
    QTest::newRow("release.SHA256SUMS") << QStringList{"dl/release.SHA256SUMS"} << start
                                        << "dl/release.SHA256SUMS" << false << false << true;
    QTest::newRow("NAME-sha256sums.txt")
        << QStringList{"x-sha256sums.txt"} << start << "x-sha256sums.txt" << false << false << true;
    QTest::newRow("tree.sfv") << QStringList{"tree.sfv"} << start << "tree.sfv" << false << false
                              << true;
    // Ending in SUMS is not enough, or any file so named would be read as a list instead of being
    // hashed.
    QTest::newRow("NOTSUMS is hashed")
        << QStringList{"NOTSUMS"} << start << "NOTSUMS" << false << false << false;
    QTest::newRow("sums.txt is hashed")
        << QStringList{"sums.txt"} << start << "sums.txt" << false << false << false;
    // The same name alone would be checked. The second file changes the answer, so verifiesFile()
    // cannot go by the first name only.
    QTest::newRow("a list among several files is hashed with them")
        << QStringList{"release.SHA256SUMS", "x.iso"} << start << "release.SHA256SUMS" << false
        << false << false;
    QTest::newRow("a file named --verify after --")
        << QStringList{"--", "--verify"} << start << "--verify" << false << false << false;
    // After -- the word is a file for asksForText as well as for parse, so no help is shown.
    QTest::newRow("a file named --help after --")
        << QStringList{"--", "--help"} << start << "--help" << false << false << false;
    QTest::newRow("--help") << QStringList{"--help"} << help << QString() << false << true << false;
    // Help wins over a file named before it, and the file is dropped from the result.
    QTest::newRow("-h after a file")
        << QStringList{"x", "-h"} << help << QString() << false << true << false;
    QTest::newRow("--version") << QStringList{"--version"} << version << QString() << false << true
                               << false;
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << error << QString() << false << false << false;
    QTest::newRow("--verify without its file")
        << QStringList{"--verify"} << error << QString() << false << false << false;
    // An empty value after the equals sign is as much an error as no value at all, rather than a
    // start with an empty file name.
    QTest::newRow("--verify= without its file")
        << QStringList{"--verify="} << error << QString() << false << false << false;
    // Read as a cluster of one-letter options, this word would contain -h and ask for help. It
    // must be a single unknown option, with asksForText false.
    QTest::newRow("a dashed word is one unknown option")
        << QStringList{"-dash.deb"} << error << QString() << false << false << false;
    QTest::newRow("a file named -dash.deb after --")
        << QStringList{"--", "-dash.deb"} << start << "-dash.deb" << false << false << false;
    QTest::newRow("a lone dash is a file")
        << QStringList{"-"} << start << "-" << false << false << false;
    // The word after --verify is its value even if it starts with a dash, so -list is not looked
    // up as an option.
    QTest::newRow("--verify takes a dashed name as its file")
        << QStringList{"--verify", "-list"} << start << "-list" << true << false << true;
}

void StartArgumentsTest::parse() {
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, file);
    QFETCH(bool, verify);
    QFETCH(bool, asksForText);
    QFETCH(bool, verifiesFile);

    const StartArguments start = StartArguments::parse(arguments);
    QCOMPARE(int(start.action), action);
    QCOMPARE(start.file, file);
    QCOMPARE(start.verify, verify);
    // asksForText works on the raw arguments without a parsed value, so it has to agree with
    // parse: true in the rows for help and version, false for a start and for an error.
    QCOMPARE(StartArguments::asksForText(arguments), asksForText);
    QCOMPARE(start.verifiesFile(), verifiesFile);
    // A start has nothing to print, while the other three actions must bring a text. Without a
    // default, a compiler that warns about unhandled enum values points here when an action is
    // added.
    switch (start.action) {
        case StartArguments::Action::Start:
            QVERIFY(start.text.isEmpty());
            break;
        case StartArguments::Action::Help:
        case StartArguments::Action::Version:
        case StartArguments::Action::Error:
            QVERIFY(!start.text.isEmpty());
            break;
    }
}

// The texts are the program's own and Japanese: no English of Qt's parser, an unknown option
// named whole, with the way to name a file that starts with a dash.
void StartArgumentsTest::texts_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("lines");  // lines the text holds, in this order

    QTest::newRow("--help") << QStringList{"--help"}
                            << QStringList{
                                   "使い方: sumwise [オプション] [--] [ファイル...]", "オプション:",
                                   "  -h, --help           この説明を表示して終了します。",
                                   "  -v, --version        バージョンを表示して終了します。",
                                   "  --verify <ファイル>  チェックサムファイルを検証します。"};
    QTest::newRow("--version") << QStringList{"--version"} << QStringList{"Sumwise バージョン 1.2"};
    QTest::newRow("-dash.deb")
        << QStringList{"-dash.deb"}
        << QStringList{"未知のオプション: -dash.deb",
                       "「-」で始まるファイル名は「--」の後に書いてください: sumwise -- -dash.deb"};
    // The message names the option at fault, not the file before it, and repeats it in the command
    // that would take it as a file name.
    QTest::newRow("--bogus after a file")
        << QStringList{"a.iso", "--bogus"}
        << QStringList{"未知のオプション: --bogus",
                       "「-」で始まるファイル名は「--」の後に書いてください: sumwise -- --bogus"};
    QTest::newRow("--verify without its file")
        << QStringList{"--verify"}
        << QStringList{"--verify の後に、検証するチェックサムファイルの名前を書いてください"};
}

void StartArgumentsTest::texts() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, lines);

    const StartArguments start = StartArguments::parse(arguments);
    const QStringList written = start.text.split(u'\n');
    qsizetype from = 0;
    for (const QString& line : lines) {
        // Whole lines are compared, and the search goes on after the last hit. The expected lines
        // must thus come in order, but others may stand between them: after a hit at index 3 the
        // next search starts at 4.
        const qsizetype at = written.indexOf(line, from);
        QVERIFY2(at >= 0,
                 qPrintable(QStringLiteral("missing line: %1\nin: %2").arg(line, start.text)));
        from = at + 1;
    }
    // Words that Qt's own parser would use in its English help and errors. The search minds letter
    // case, so lower-case words in option names do not trip it.
    for (const char* english : {"Usage", "Options", "Unknown", "Displays", "Missing"}) {
        QVERIFY2(!start.text.contains(QLatin1String(english)), qPrintable(start.text));
    }
}

// Makes a QCoreApplication without a GUI, so the test needs no display.
QTEST_GUILESS_MAIN(StartArgumentsTest)
#include "startarguments_test.moc"
