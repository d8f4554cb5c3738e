/*
 * Checks how settings survive the trip between the XML file Sumwise.config and a Settings value,
 * using real files on disk. Before each test function or data row, init moves the process into a
 * new temporary folder, and cleanup moves it back and deletes the folder, so the relative file
 * names resolve there. Tests place bytes with WriteBytes, run a ConfigFile through Load and then
 * Write, and judge the outcome by the raw bytes, by the parsed elements or by a Load from a second
 * ConfigFile. Functions ending in _data fill the table whose columns the function of the same name
 * fetches.
 */
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <csignal>
#include <memory>
#include <utility>

#include "config_file.h"
#include "settings_printer.h"

namespace {

const QString kFileName = QStringLiteral("Sumwise.config");
const QString kBackupName = QStringLiteral("Sumwise.config.bak");

// Parallel to kDefaultTexts: one index gives an element here and its default text there, such as
// AlphaBlendValue and "8" at index 5. A new element has to go into both lists at the same
// position, since the loops run over this list and use the same index for the other.
const QStringList kElementOrder = {
    QStringLiteral("DefaultHash"),     QStringLiteral("InitialShowShell"),
    QStringLiteral("ShowBalloonHint"), QStringLiteral("StayOnTop"),
    QStringLiteral("AlphaBlend"),      QStringLiteral("AlphaBlendValue"),
    QStringLiteral("FontColor"),
};
const QStringList kDefaultTexts = {
    QStringLiteral("MD5"),   QStringLiteral("True"),  QStringLiteral("True"),
    QStringLiteral("False"), QStringLiteral("False"), QStringLiteral("8"),
    QStringLiteral("0"),
};

// A file that cannot be opened and an empty file both give an empty array, so whether a file is
// there at all has to be asked of QFile::exists.
QByteArray ReadBytes(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failing check in here marks the test as failed but normally returns only from this helper, so
// the calling test carries on. The file is closed on return, which makes the bytes visible to the
// ConfigFile that reads them next.
void WriteBytes(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A settings file with the seven default elements, one of them given another text.
QByteArray FileWith(const QString& element, const QString& text) {
    QString body;
    for (qsizetype i = 0; i < kElementOrder.size(); ++i) {
        // An element name that is not in kElementOrder matches nothing, and the result is then
        // simply the default file.
        const QString value = kElementOrder[i] == element ? text : kDefaultTexts[i];
        // The two-argument form of arg fills both markers in one pass, so a percent sign inside
        // the text is not taken for another marker. The text goes in unescaped and must already be
        // valid XML content.
        body += QStringLiteral("  <%1>%2</%1>\n").arg(kElementOrder[i], value);
    }
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<Config version=\"1.0\">\n") +
            body + QStringLiteral("</Config>\n"))
        .toUtf8();
}

// Bytes that do not parse give a null element. QDom nodes are reference counted, so the returned
// element and its children stay usable after the local document is gone.
QDomElement RootOf(const QByteArray& bytes) {
    QDomDocument document;
    if (!document.setContent(bytes)) {
        return {};
    }
    return document.documentElement();
}

// Comments and text between the elements are skipped. A null root gives an empty list, so output
// that does not parse fails the comparison with the expected names.
QStringList ChildElementNames(const QDomElement& root) {
    QStringList names;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        names << e.tagName();
    }
    return names;
}

QString ElementText(const QByteArray& bytes, const QString& name) {
    return RootOf(bytes).firstChildElement(name).text();
}

// Expected values are written as differences from the defaults. The parameter is a plain function
// pointer, so only lambdas without captures can be passed.
Settings Changed(void (*change)(Settings&)) {
    Settings settings;
    change(settings);
    return settings;
}

}  // namespace

class ConfigFileTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStartWithoutFile();
    void readsAndWritesBackValues_data();
    void readsAndWritesBackValues();
    void appendsMissingElementsInOrder_data();
    void appendsMissingElementsInOrder();
    void keepsDeclarationAndOtherContent_data();
    void keepsDeclarationAndOtherContent();
    void unreadableFileIsKeptAndBackedUp_data();
    void unreadableFileIsKeptAndBackedUp();
    void writesIntoTheCurrentDirectoryOfTheMoment();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();

private:
    // Set by init and needed by cleanup, because the working directory belongs to the whole
    // process and outlasts a single test.
    QString originalDirectory_;
    std::unique_ptr<QTemporaryDir> directory_;
};

// QtTest calls this again for each data row, so no row sees files left by another. The _data
// functions run before it, when this folder does not exist yet, and therefore must not touch
// files.
void ConfigFileTest::init() {
    originalDirectory_ = QDir::currentPath();
    directory_ = std::make_unique<QTemporaryDir>();
    QVERIFY(directory_->isValid());
    QVERIFY(QDir::setCurrent(directory_->path()));
}

// The process leaves the temporary folder before it is deleted; otherwise its working directory
// would be a folder that no longer exists.
void ConfigFileTest::cleanup() {
    QDir::setCurrent(originalDirectory_);
    directory_.reset();
}

void ConfigFileTest::firstStartWithoutFile() {
    ConfigFile config;
    QCOMPARE(config.Load(), Settings{});
    // Reading must not create the file; only Write does.
    QVERIFY(!QFile::exists(kFileName));

    QString error;
    QVERIFY(config.Write(Settings{}, &error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QByteArray written = ReadBytes(kFileName);
    QVERIFY2(written.startsWith(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"),
             written.constData());
    const QDomElement root = RootOf(written);
    QCOMPARE(root.tagName(), QStringLiteral("Config"));
    QCOMPARE(root.attribute(QStringLiteral("version")), QStringLiteral("1.0"));
    QCOMPARE(ChildElementNames(root), kElementOrder);
    for (qsizetype i = 0; i < kElementOrder.size(); ++i) {
        QCOMPARE(root.firstChildElement(kElementOrder[i]).text(), kDefaultTexts[i]);
    }
    QVERIFY(!QFile::exists(kBackupName));
}

void ConfigFileTest::readsAndWritesBackValues_data() {
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Settings>("expected");
    QTest::addColumn<QString>("writtenBack");

    // The values are streamed in the order of the addColumn calls, and their types must match
    // those columns. writtenBack is the element's text after the loaded settings are saved again.
    const auto row = [](const char* name, const char* element, const QString& text,
                        Settings expected, const char* writtenBack) {
        QTest::newRow(name) << QString::fromLatin1(element) << text << expected
                            << QString::fromLatin1(writtenBack);
    };
    // An out-of-range FontColor falls back to the default 0 instead of being clamped: 7 becomes 0,
    // not the highest allowed value.
    row("FontColor 7 is not the nearest bound", "FontColor", "7", Changed([](Settings&) {}), "0");
    row("FontColor -1", "FontColor", "-1", Changed([](Settings&) {}), "0");
    row("FontColor 4", "FontColor", "4", Changed([](Settings& s) { s.fontColor = 4; }), "4");
    // AlphaBlendValue is clamped to 5 through 10, unlike FontColor: 2 becomes 5 and 12 becomes 10,
    // while the default would be 8.
    row("AlphaBlendValue 2", "AlphaBlendValue", "2",
        Changed([](Settings& s) { s.alphaBlendValue = 5; }), "5");
    row("AlphaBlendValue 12", "AlphaBlendValue", "12",
        Changed([](Settings& s) { s.alphaBlendValue = 10; }), "10");
    row("AlphaBlendValue 6", "AlphaBlendValue", "6",
        Changed([](Settings& s) { s.alphaBlendValue = 6; }), "6");
    // A number too long for any built-in integer still counts as too large and ends at 10. A
    // conversion that just reported failure would lead to the default or to a backup instead.
    row("AlphaBlendValue beyond 64 bits", "AlphaBlendValue", "123456789012345678901234567890",
        Changed([](Settings& s) { s.alphaBlendValue = 10; }), "10");
    row("DefaultHash in lower case", "DefaultHash", "sha-256",
        Changed([](Settings& s) { s.defaultHash = QStringLiteral("SHA-256"); }), "SHA-256");
    row("DefaultHash in mixed case", "DefaultHash", "Crc16",
        Changed([](Settings& s) { s.defaultHash = QStringLiteral("CRC16"); }), "CRC16");
    // An unknown name loads as an empty defaultHash, and saving that empty value leaves the
    // element's text alone, so "Whirlpool" is still in the file afterwards.
    row("DefaultHash naming no method is kept", "DefaultHash", "Whirlpool",
        Changed([](Settings& s) { s.defaultHash.clear(); }), "Whirlpool");
    row("DefaultHash empty", "DefaultHash", "", Changed([](Settings& s) { s.defaultHash.clear(); }),
        "");
    // Each Boolean row uses an element whose default is the opposite of the expected value, so a
    // text that was silently ignored would make the row fail.
    row("Boolean in capitals", "StayOnTop", "TRUE",
        Changed([](Settings& s) { s.stayOnTop = true; }), "True");
    row("Boolean in lower case", "InitialShowShell", "false",
        Changed([](Settings& s) { s.initialShowShell = false; }), "False");
    row("Boolean as 1", "AlphaBlend", "1", Changed([](Settings& s) { s.alphaBlend = true; }),
        "True");
    row("Boolean as 0", "ShowBalloonHint", "0",
        Changed([](Settings& s) { s.showBalloonHint = false; }), "False");
    row("Boolean as -3", "AlphaBlend", "-3", Changed([](Settings& s) { s.alphaBlend = true; }),
        "True");
    row("Boolean between line breaks", "StayOnTop", "\n  true\n  ",
        Changed([](Settings& s) { s.stayOnTop = true; }), "True");
}

// Values read from the file come back as the Write of the same values stores them.
void ConfigFileTest::readsAndWritesBackValues() {
    QFETCH(QString, element);
    QFETCH(QString, text);
    QFETCH(Settings, expected);
    QFETCH(QString, writtenBack);

    WriteBytes(kFileName, FileWith(element, text));
    ConfigFile config;
    const Settings loaded = config.Load();
    QCOMPARE(loaded, expected);

    QString error;
    QVERIFY2(config.Write(loaded, &error), qPrintable(error));
    const QByteArray written = ReadBytes(kFileName);
    QCOMPARE(ElementText(written, element), writtenBack);
    // Also guards the row that expects an empty text, since output that does not parse would give
    // an empty text above as well.
    QCOMPARE(ChildElementNames(RootOf(written)), kElementOrder);
    // Clamped, defaulted and unknown values all count as readable, so none of these rows may lead
    // to a backup.
    QVERIFY(!QFile::exists(kBackupName));
}

void ConfigFileTest::appendsMissingElementsInOrder_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Settings>("expected");
    QTest::addColumn<QStringList>("orderAfterWrite");

    QTest::newRow("without FontColor")
        << QByteArray(
               "<Config version=\"1.0\"><DefaultHash>SHA-1</DefaultHash>"
               "<InitialShowShell>False</InitialShowShell>"
               "<ShowBalloonHint>True</ShowBalloonHint><StayOnTop>False</StayOnTop>"
               "<AlphaBlend>False</AlphaBlend><AlphaBlendValue>9</AlphaBlendValue>"
               "</Config>")
        << Changed([](Settings& s) {
               s.defaultHash = QStringLiteral("SHA-1");
               s.initialShowShell = false;
               s.alphaBlendValue = 9;
           })
        << kElementOrder;
    // Elements already present keep their places and the missing ones follow in kElementOrder's
    // order, so DefaultHash comes before StayOnTop at the end.
    QTest::newRow("shuffled, without DefaultHash and StayOnTop")
        << QByteArray(
               "<Config><FontColor>2</FontColor><AlphaBlend>True</AlphaBlend>"
               "<AlphaBlendValue>5</AlphaBlendValue><ShowBalloonHint>False</ShowBalloonHint>"
               "<InitialShowShell>True</InitialShowShell></Config>")
        << Changed([](Settings& s) {
               s.fontColor = 2;
               s.alphaBlend = true;
               s.alphaBlendValue = 5;
               s.showBalloonHint = false;
           })
        << QStringList{"FontColor",        "AlphaBlend",  "AlphaBlendValue", "ShowBalloonHint",
                       "InitialShowShell", "DefaultHash", "StayOnTop"};
    QTest::newRow("empty Config") << QByteArray("<Config/>") << Settings{} << kElementOrder;
}

void ConfigFileTest::appendsMissingElementsInOrder() {
    QFETCH(QByteArray, content);
    QFETCH(Settings, expected);
    QFETCH(QStringList, orderAfterWrite);

    WriteBytes(kFileName, content);
    ConfigFile config;
    QCOMPARE(config.Load(), expected);
    QCOMPARE(ReadBytes(kFileName), content);  // appended in memory only

    // The error pointer is optional; callers that want no message pass null.
    QVERIFY(config.Write(expected, nullptr));
    const QByteArray written = ReadBytes(kFileName);
    QCOMPARE(ChildElementNames(RootOf(written)), orderAfterWrite);
    QCOMPARE(ConfigFile().Load(), expected);
    QVERIFY(!QFile::exists(kBackupName));
}

void ConfigFileTest::keepsDeclarationAndOtherContent_data() {
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<QByteArray>("comment");  // in the file's own encoding

    QTest::newRow("UTF-8, standalone no")
        << QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)")
        << QStringLiteral("ウィンドウ設定のメモ").toUtf8();
    // These bytes are not valid UTF-8, so a save that ignored the declared encoding would change
    // them and fail the byte comparison.
    QTest::newRow("single quotes, Latin-1")
        << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?>") << QByteArray("\xE9t\xE9");
    QTest::newRow("Shift_JIS") << QByteArray(R"(<?xml version="1.0" encoding="Shift_JIS"?>)")
                               << QByteArray("\x93\xfa\x96\x7b\x8c\xea");  // 日本語
    QTest::newRow("no declaration") << QByteArray() << QByteArray("plain note");
}

void ConfigFileTest::keepsDeclarationAndOtherContent() {
    QFETCH(QByteArray, declaration);
    QFETCH(QByteArray, comment);

    // Holds a comment before the root, an unknown attribute, an unknown element and an inner
    // comment, none of which Settings can carry. They can reach the output only through the
    // document that Load keeps for Write.
    const QByteArray content = declaration + "\n<!--" + comment +
                               "-->\n<Config version=\"1.0\" owner=\"team\">\n"
                               "  <WindowPlace left=\"10\">kept</WindowPlace>\n"
                               "  <!-- inner note -->\n"
                               "  <StayOnTop>True</StayOnTop>\n"
                               "</Config>\n";
    WriteBytes(kFileName, content);
    ConfigFile config;
    Settings settings = config.Load();
    QVERIFY(settings.stayOnTop);
    settings.stayOnTop = false;
    QVERIFY(config.Write(settings, nullptr));

    const QByteArray written = ReadBytes(kFileName);
    if (declaration.isEmpty()) {
        // Without a declaration none may be added, and the line break that opened the content is
        // gone from the output.
        QVERIFY2(written.startsWith("<!--"), written.constData());
    } else {
        QVERIFY2(written.startsWith(declaration + "\n"), written.constData());
    }
    QVERIFY2(written.contains("<!--" + comment + "-->"), written.constData());
    QVERIFY(written.contains("<!-- inner note -->"));
    QVERIFY(written.contains(R"(<WindowPlace left="10">kept</WindowPlace>)"));
    QVERIFY(written.contains(R"(owner="team")"));
    QVERIFY(written.contains("<StayOnTop>False</StayOnTop>"));
    QCOMPARE(ConfigFile().Load(), settings);
    QVERIFY(!QFile::exists(kBackupName));
}

void ConfigFileTest::unreadableFileIsKeptAndBackedUp_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Settings>("expected");

    QTest::newRow("not well-formed")
        << QByteArray("<Config><StayOnTop>True</StayOnTop>") << Settings{};
    QTest::newRow("another root")
        << QByteArray("<?xml version=\"1.0\"?><Settings><StayOnTop>True</StayOnTop></Settings>")
        << Settings{};
    QTest::newRow("empty file") << QByteArray() << Settings{};
    // Only the element that fails to read takes its default; FontColor still loads as 3. The file
    // as a whole nevertheless counts as unreadable and is backed up.
    QTest::newRow("Boolean that does not read")
        << QByteArray("<Config><StayOnTop>yes</StayOnTop><FontColor>3</FontColor></Config>")
        << Changed([](Settings& s) { s.fontColor = 3; });
    QTest::newRow("empty number")
        << QByteArray("<Config><AlphaBlendValue/><AlphaBlend>True</AlphaBlend></Config>")
        << Changed([](Settings& s) { s.alphaBlend = true; });
    // Well-formed, but its comment alone is 2 << 20, that is 2,097,152 bytes. The expected
    // defaults show that StayOnTop is not taken from it.
    QTest::newRow("far larger than a settings file")
        << "<Config><StayOnTop>True</StayOnTop><!--" + QByteArray(2 << 20, 'x') + "--></Config>"
        << Settings{};
    // The digits before the letter are not used: "3a" gives the default 0, not 3.
    QTest::newRow("number with letters")
        << QByteArray("<Config><FontColor>3a</FontColor><!-- mine --></Config>") << Settings{};
}

// The user's file stays as it is until the first Write, which copies it aside before
// replacing it; later writes leave that copy alone.
void ConfigFileTest::unreadableFileIsKeptAndBackedUp() {
    QFETCH(QByteArray, content);
    QFETCH(Settings, expected);

    WriteBytes(kFileName, content);
    ConfigFile config;
    QCOMPARE(config.Load(), expected);
    QCOMPARE(ReadBytes(kFileName), content);
    QVERIFY(!QFile::exists(kBackupName));

    Settings chosen = expected;
    chosen.fontColor = 2;
    QString error;
    QVERIFY2(config.Write(chosen, &error), qPrintable(error));
    QCOMPARE(ReadBytes(kBackupName), content);
    QCOMPARE(ConfigFile().Load(), chosen);

    chosen.fontColor = 4;
    QVERIFY2(config.Write(chosen, &error), qPrintable(error));
    // A second backup at this point would copy the file written a moment ago over the user's
    // original.
    QCOMPARE(ReadBytes(kBackupName), content);
    QCOMPARE(ConfigFile().Load(), chosen);
}

void ConfigFileTest::writesIntoTheCurrentDirectoryOfTheMoment() {
    // Made absolute while the temporary folder is still current, because the paths are used after
    // the working directory has changed.
    const QString first = QDir::current().absoluteFilePath(QStringLiteral("first"));
    const QString second = QDir::current().absoluteFilePath(QStringLiteral("second"));
    QVERIFY(QDir().mkdir(first));
    QVERIFY(QDir().mkdir(second));
    const QByteArray original = FileWith(QStringLiteral("StayOnTop"), QStringLiteral("True"));
    WriteBytes(first + QStringLiteral("/Sumwise.config"), original);

    QVERIFY(QDir::setCurrent(first));
    ConfigFile config;
    Settings settings = config.Load();
    QVERIFY(settings.stayOnTop);

    // Load and Write happen in different folders: the name is resolved anew for each call, so the
    // file in the first folder must stay as it was.
    QVERIFY(QDir::setCurrent(second));
    settings.fontColor = 1;
    QVERIFY(config.Write(settings, nullptr));
    QCOMPARE(ConfigFile().Load(), settings);
    QCOMPARE(ReadBytes(first + QStringLiteral("/Sumwise.config")), original);
}

enum class WriteFailure { FileSizeLimit, ReadOnlyDirectory, TargetIsDirectory };
Q_DECLARE_METATYPE(WriteFailure)

void ConfigFileTest::failedWriteKeepsTheOldFile_data() {
    QTest::addColumn<WriteFailure>("failure");
    QTest::newRow("file size limit reached while writing") << WriteFailure::FileSizeLimit;
    QTest::newRow("read-only directory") << WriteFailure::ReadOnlyDirectory;
    QTest::newRow("a directory in the file's place") << WriteFailure::TargetIsDirectory;
}

void ConfigFileTest::failedWriteKeepsTheOldFile() {
    QFETCH(WriteFailure, failure);

    const QByteArray original = FileWith(QStringLiteral("FontColor"), QStringLiteral("3"));
    if (failure == WriteFailure::TargetIsDirectory) {
        QVERIFY(QDir().mkdir(kFileName));
    } else {
        WriteBytes(kFileName, original);
    }
    ConfigFile config;
    Settings settings = config.Load();
    settings.fontColor = 1;

    QString error;
    // Starts as true so that the check below can pass only if a Write really reported failure.
    bool written = true;
    if (failure == WriteFailure::FileSizeLimit) {
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        // Only the soft limit is lowered, because an unprivileged process can raise it again up to
        // the hard limit. Sixteen bytes end inside the XML declaration.
        limited.rlim_cur = 16;
        // Beyond the limit a write fails with EFBIG, instead of the signal ending the process.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        written = config.Write(settings, &error);
        // Lifted before any check runs, since the limit covers every file the process writes, a
        // test log included. The signal handler comes back only after that.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    } else if (failure == WriteFailure::ReadOnlyDirectory) {
        const QFile::Permissions writable = QFile::permissions(QDir::currentPath());
        // Runs when this branch ends, also through QSKIP. The retry further down needs the folder
        // writable again, and so does deleting it.
        const auto restore =
            qScopeGuard([&] { QFile::setPermissions(QDir::currentPath(), writable); });
        QVERIFY(QFile::setPermissions(QDir::currentPath(), QFile::ReadOwner | QFile::ExeOwner |
                                                               QFile::ReadUser | QFile::ExeUser));
        // Permission bits do not stop a privileged user such as root, for whom the write would
        // succeed, so the row is skipped there.
        QFile probe(QStringLiteral("probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QSKIP("this user writes into read-only directories");
        }
        written = config.Write(settings, &error);
    } else {
        written = config.Write(settings, &error);
    }

    QVERIFY(!written);
    QVERIFY2(error.contains(kFileName), qPrintable(error));
    QDir here = QDir::current();
    // There is no old file to compare and no retry here; it is enough that the folder remains and
    // nothing was added beside it.
    if (failure == WriteFailure::TargetIsDirectory) {
        QVERIFY(QFileInfo(kFileName).isDir());
        QCOMPARE(here.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{kFileName});
        return;
    }
    QCOMPARE(ReadBytes(kFileName), original);
    QCOMPARE(here.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{kFileName});  // no temporary file left behind

    // Once the cause is gone, the same document writes.
    QVERIFY2(config.Write(settings, &error), qPrintable(error));
    // Reuses the ConfigFile whose write failed, so a failure must leave its document fit for
    // another attempt.
    QCOMPARE(ConfigFile().Load(), settings);
}

// Provides a main with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(ConfigFileTest)
#include "config_file_test.moc"
