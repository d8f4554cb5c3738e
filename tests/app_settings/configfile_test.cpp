/*
 * Checks how ConfigFile loads and writes the settings file, where settingsFilePath puts it, and
 * how replaceFileContents swaps a file's bytes, all on real files. Before each test or data row,
 * init makes a fresh temporary folder, enters its "work" folder and points HOME and
 * XDG_CONFIG_HOME into it; cleanup undoes this. Most tests write bytes, load them, change a
 * setting, write, and then compare the raw bytes as well as what a second, fresh ConfigFile loads.
 * The current directory, the environment and the resource limits belong to the whole process, so
 * the tests have to run one after the other.
 */
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <optional>
#include <random>
#include <utility>

#include "configfile.h"
#include "configroundtrip.h"
#include "safefile.h"
#include "settingsprinter.h"

namespace {

// Both names are relative and so follow the current directory, which is "work" after init. A test
// that changes the directory has to spell out its paths.
const QString kFileName = QStringLiteral("Sumwise.config");
const QString kBackupName = QStringLiteral("Sumwise.config.bak");

// The order in which a write lays out a new file and appends missing elements. It runs parallel to
// kDefaultTexts by index: entry 5 is AlphaBlendValue and its default text there is "8". A new
// setting needs an entry at the same place in both lists.
const QStringList kElementOrder = {
    QStringLiteral("DefaultHash"),     QStringLiteral("InitialShowShell"),
    QStringLiteral("ShowBalloonHint"), QStringLiteral("StayOnTop"),
    QStringLiteral("AlphaBlend"),      QStringLiteral("AlphaBlendValue"),
    QStringLiteral("FontColor"),       QStringLiteral("CompareWithChecksumFiles"),
    QStringLiteral("CheckSignatures"),
};
const QStringList kDefaultTexts = {
    QStringLiteral("MD5"),   QStringLiteral("True"),  QStringLiteral("True"),
    QStringLiteral("False"), QStringLiteral("False"), QStringLiteral("8"),
    QStringLiteral("0"),     QStringLiteral("True"),  QStringLiteral("True"),
};

// A file that cannot be opened gives empty bytes, which compare equal to those of an empty file. A
// caller that has to tell the two apart must check for existence itself.
QByteArray ReadBytes(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The checks return only from this helper: a failure is recorded, but the calling test normally
// goes on to its next line. The same holds for WriteFileWithMode.
void WriteBytes(const QString& name, const QByteArray& bytes) {
    QFile file(name);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A settings file with every default element, one of them given another text.
QByteArray FileWith(const QString& element, const QString& text) {
    QString body;
    for (qsizetype i = 0; i < kElementOrder.size(); ++i) {
        // A name that matches no element, such as the null one in FileWith({}, {}), leaves all the
        // defaults in place. The text goes in unescaped, so markup characters in it become part of
        // the XML.
        const QString value = kElementOrder[i] == element ? text : kDefaultTexts[i];
        body += QStringLiteral("  <%1>%2</%1>\n").arg(kElementOrder[i], value);
    }
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<Config version=\"1.0\">\n") +
            body + QStringLiteral("</Config>\n"))
        .toUtf8();
}

// Bytes that are not well-formed give a null element. Its tag name, attributes and children read
// as empty, so a comparison on it fails instead of crashing.
QDomElement RootOf(const QByteArray& bytes) {
    QDomDocument document;
    if (!document.setContent(bytes)) {
        return {};
    }
    return document.documentElement();
}

QStringList ChildElementNames(const QDomElement& root) {
    QStringList names;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        names << e.tagName();
    }
    return names;
}

// A missing element and an empty one both give an empty text, which is why tests that rely on this
// also compare the list of element names.
QString ElementText(const QByteArray& bytes, const QString& name) {
    return RootOf(bytes).firstChildElement(name).text();
}

// Permission bits of the entry itself, or -1 when there is none.
int ModeOf(const QString& path) {
    // lstat does not follow links, so a link standing in the file's place cannot pass with the
    // mode of its target. The mask drops the file type: a regular file's 0100640 becomes 0640.
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0
               ? static_cast<int>(status.st_mode & 07777)
               : -1;
}

// Follows links, unlike ModeOf, and gives 0 when there is no file. Comparing the number before and
// after a write tells a file rewritten in place (same inode) from one replaced by a new file
// (another inode).
ino_t InodeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

// The mode is set by chmod after writing, because the mode of a newly created file is cut down by
// the process's umask.
void WriteFileWithMode(const QString& path, const QByteArray& bytes, int mode) {
    WriteBytes(path, bytes);
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);
}

// Hidden and System are asked for so that nothing escapes the comparison: a leftover temporary
// file with a leading dot, a named pipe, a device node or a link that leads nowhere.
QStringList EntriesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                  QDir::System);
}

// A file that cannot be read as settings, though it is well-formed XML around the cut.
const QByteArray kUnreadable = "<Config><StayOnTop>yes</StayOnTop><!-- mine -->";

// Starts from default settings, so a row states only what differs from them. The parameter is a
// plain function pointer, which means that the lambdas passed in cannot capture anything.
Settings Changed(void (*change)(Settings&)) {
    Settings settings;
    change(settings);
    return settings;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot with the suffix _data fills the table for the
// slot of the same name, which then runs once per row, with init and cleanup around every row, so
// no row sees the files of another.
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
    void settingsLocation_data();
    void settingsLocation();
    void writesThroughToRegularFiles_data();
    void writesThroughToRegularFiles();
    void refusesWhatIsNotARegularFile_data();
    void refusesWhatIsNotARegularFile();
    void backupNeverReplacesOne_data();
    void backupNeverReplacesOne();
    void refusesWhatTheDocumentCannotKeep_data();
    void refusesWhatTheDocumentCannotKeep();
    void savedFileReadsBack_data();
    void savedFileReadsBack();
    void mutatedFilesReadBack();
    void refusedReadBackKeepsTheOldFile_data();
    void refusedReadBackKeepsTheOldFile();

private:
    // Under a temporary folder: "work", the current directory, "home" for $HOME, and "xdg" for
    // $XDG_CONFIG_HOME, which is not made before a test makes it.
    QString Under(const QString& relative) const { return root_->filePath(relative); }
    // Where the settings go under the environment set by init, as long as the current directory
    // has no settings file of its own. Several tests check that this file was not made.
    QString XdgFile() const { return Under(QStringLiteral("xdg/sumwise/Sumwise.config")); }

    QString originalDirectory_;
    std::optional<QByteArray> originalHome_, originalXdg_;
    std::unique_ptr<QTemporaryDir> root_;
};

namespace {

// Keeps an unset variable (nullopt) apart from one set to an empty value, which qgetenv alone
// reports alike. RestoreEnvironment can then unset the former again and set the latter to empty.
std::optional<QByteArray> Environment(const char* name) {
    return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
}

void RestoreEnvironment(const char* name, const std::optional<QByteArray>& value) {
    if (value) {
        qputenv(name, *value);
    } else {
        qunsetenv(name);
    }
}

}  // namespace

// Saves the process-wide state before changing it. From here on the lookups through HOME and
// XDG_CONFIG_HOME lead into the temporary folder, so the settings of the user who runs the tests
// are neither read nor overwritten.
void ConfigFileTest::init() {
    originalDirectory_ = QDir::currentPath();
    originalHome_ = Environment("HOME");
    originalXdg_ = Environment("XDG_CONFIG_HOME");
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(root_->isValid());
    QVERIFY(QDir(root_->path()).mkpath(QStringLiteral("work")));
    QVERIFY(QDir(root_->path()).mkpath(QStringLiteral("home")));
    QVERIFY(QDir::setCurrent(Under(QStringLiteral("work"))));
    qputenv("HOME", QFile::encodeName(Under(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(Under(QStringLiteral("xdg"))));
}

void ConfigFileTest::cleanup() {
    // The directory is left before reset() deletes the tree. Otherwise the process would stand in
    // a removed folder, and the next init would save that as the directory to return to.
    QDir::setCurrent(originalDirectory_);
    RestoreEnvironment("HOME", originalHome_);
    RestoreEnvironment("XDG_CONFIG_HOME", originalXdg_);
    root_.reset();
}

// Loading alone makes nothing on disk; the first write makes the file along with its folders. The
// file must then hold every element in order with its default text, and no temporary file or
// backup may lie beside it or in the current directory.
void ConfigFileTest::firstStartWithoutFile() {
    ConfigFile config;
    QCOMPARE(config.load(), Settings{});
    QVERIFY(!QFile::exists(XdgFile()));

    QString error;
    QVERIFY(config.write(Settings{}, &error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QByteArray written = ReadBytes(XdgFile());
    QVERIFY2(written.startsWith(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"),
             written.constData());
    const QDomElement root = RootOf(written);
    QCOMPARE(root.tagName(), QStringLiteral("Config"));
    QCOMPARE(root.attribute(QStringLiteral("version")), QStringLiteral("1.0"));
    QCOMPARE(ChildElementNames(root), kElementOrder);
    for (qsizetype i = 0; i < kElementOrder.size(); ++i) {
        QCOMPARE(root.firstChildElement(kElementOrder[i]).text(), kDefaultTexts[i]);
    }
    QCOMPARE(EntriesOf(QDir::currentPath()), QStringList());
    QCOMPARE(EntriesOf(QFileInfo(XdgFile()).path()), QStringList{kFileName});
}

// Each row gives one element's text in the file, the settings expected from it, and the text found
// after those same settings are written back.
void ConfigFileTest::readsAndWritesBackValues_data() {
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Settings>("expected");
    QTest::addColumn<QString>("writtenBack");

    const auto row = [](const char* name, const char* element, const QString& text,
                        Settings expected, const char* writtenBack) {
        QTest::newRow(name) << QString::fromLatin1(element) << text << expected
                            << QString::fromLatin1(writtenBack);
    };
    // A FontColor out of range falls back to the default 0 rather than to the nearest bound.
    // AlphaBlendValue below behaves differently and is clamped to 5 to 10: 2 becomes 5 and 12
    // becomes 10.
    row("FontColor 7 is not the nearest bound", "FontColor", "7", Changed([](Settings&) {}), "0");
    row("FontColor -1", "FontColor", "-1", Changed([](Settings&) {}), "0");
    row("FontColor 4", "FontColor", "4", Changed([](Settings& s) { s.fontColor = 4; }), "4");
    row("AlphaBlendValue 2", "AlphaBlendValue", "2",
        Changed([](Settings& s) { s.alphaBlendValue = 5; }), "5");
    row("AlphaBlendValue 12", "AlphaBlendValue", "12",
        Changed([](Settings& s) { s.alphaBlendValue = 10; }), "10");
    row("AlphaBlendValue 6", "AlphaBlendValue", "6",
        Changed([](Settings& s) { s.alphaBlendValue = 6; }), "6");
    // A number too large for any integer type still counts as a number above the range, so it is
    // clamped to 10 and does not make the file unreadable.
    row("AlphaBlendValue beyond 64 bits", "AlphaBlendValue", "123456789012345678901234567890",
        Changed([](Settings& s) { s.alphaBlendValue = 10; }), "10");
    row("DefaultHash in lower case", "DefaultHash", "sha-256",
        Changed([](Settings& s) { s.defaultHash = QStringLiteral("SHA-256"); }), "SHA-256");
    row("DefaultHash BLAKE2b-512 in lower case", "DefaultHash", "blake2b-512",
        Changed([](Settings& s) { s.defaultHash = QStringLiteral("BLAKE2b-512"); }), "BLAKE2b-512");
    row("DefaultHash in mixed case", "DefaultHash", "Crc16",
        Changed([](Settings& s) { s.defaultHash = QStringLiteral("CRC16"); }), "CRC16");
    // An unknown name loads as an empty defaultHash, yet writing that empty value back leaves
    // "Whirlpool" in the file. The user's text therefore survives a save that did not choose a
    // method.
    row("DefaultHash naming no method is kept", "DefaultHash", "Whirlpool",
        Changed([](Settings& s) { s.defaultHash.clear(); }), "Whirlpool");
    row("DefaultHash empty", "DefaultHash", "", Changed([](Settings& s) { s.defaultHash.clear(); }),
        "");
    row("Boolean in capitals", "StayOnTop", "TRUE",
        Changed([](Settings& s) { s.stayOnTop = true; }), "True");
    row("Boolean in lower case", "InitialShowShell", "false",
        Changed([](Settings& s) { s.initialShowShell = false; }), "False");
    // Whole numbers are accepted as Booleans: 0 is false, while 1 and also -3 are true. The write
    // puts them back as the words True and False.
    row("Boolean as 1", "AlphaBlend", "1", Changed([](Settings& s) { s.alphaBlend = true; }),
        "True");
    row("Boolean as 0", "ShowBalloonHint", "0",
        Changed([](Settings& s) { s.showBalloonHint = false; }), "False");
    row("Boolean as -3", "AlphaBlend", "-3", Changed([](Settings& s) { s.alphaBlend = true; }),
        "True");
    row("Boolean between line breaks", "StayOnTop", "\n  true\n  ",
        Changed([](Settings& s) { s.stayOnTop = true; }), "True");
    row("checksum files off", "CompareWithChecksumFiles", "False",
        Changed([](Settings& s) { s.compareWithChecksumFiles = false; }), "False");
    row("signatures not checked", "CheckSignatures", "false",
        Changed([](Settings& s) { s.checkSignatures = false; }), "False");
}

// Values read from the file come back as the Write of the same values stores them.
void ConfigFileTest::readsAndWritesBackValues() {
    QFETCH(QString, element);
    QFETCH(QString, text);
    QFETCH(Settings, expected);
    QFETCH(QString, writtenBack);

    // The file lies in the current directory, which comes before the XDG location for both load
    // and write.
    WriteBytes(kFileName, FileWith(element, text));
    ConfigFile config;
    const Settings loaded = config.load();
    QCOMPARE(loaded, expected);

    QString error;
    QVERIFY2(config.write(loaded, &error), qPrintable(error));
    const QByteArray written = ReadBytes(kFileName);
    QCOMPARE(ElementText(written, element), writtenBack);
    QCOMPARE(ChildElementNames(RootOf(written)), kElementOrder);
    // Values that were clamped, replaced by a default or spelled differently do not make a file
    // unreadable, so these rows must not leave a backup.
    QVERIFY(!QFile::exists(kBackupName));
}

// Elements already in the file keep their places, and missing ones are appended in the order of
// kElementOrder with their default values.
void ConfigFileTest::appendsMissingElementsInOrder_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Settings>("expected");
    QTest::addColumn<QStringList>("orderAfterWrite");

    // The file ends at AlphaBlendValue. The three missing elements, FontColor,
    // CompareWithChecksumFiles and CheckSignatures, are also the last three of kElementOrder, so
    // appending them gives exactly that order.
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
    // The five elements present stay in their shuffled order. Of the missing ones DefaultHash
    // comes first in kElementOrder, then StayOnTop, then the two newer switches, and that is how
    // they follow at the end.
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
        << QStringList{
               "FontColor",        "AlphaBlend",  "AlphaBlendValue", "ShowBalloonHint",
               "InitialShowShell", "DefaultHash", "StayOnTop",       "CompareWithChecksumFiles",
               "CheckSignatures"};
    // Files of earlier versions know nothing of checksum files or signatures: both are on.
    QTest::newRow("earlier version, without CompareWithChecksumFiles")
        << QByteArray(
               "<Config version=\"1.0\"><DefaultHash>SHA-512</DefaultHash>"
               "<InitialShowShell>True</InitialShowShell>"
               "<ShowBalloonHint>False</ShowBalloonHint><StayOnTop>False</StayOnTop>"
               "<AlphaBlend>False</AlphaBlend><AlphaBlendValue>8</AlphaBlendValue>"
               "<FontColor>1</FontColor></Config>")
        << Changed([](Settings& s) {
               s.defaultHash = QStringLiteral("SHA-512");
               s.showBalloonHint = false;
               s.fontColor = 1;
           })
        << kElementOrder;
    QTest::newRow("empty Config") << QByteArray("<Config/>") << Settings{} << kElementOrder;
}

void ConfigFileTest::appendsMissingElementsInOrder() {
    QFETCH(QByteArray, content);
    QFETCH(Settings, expected);
    QFETCH(QStringList, orderAfterWrite);

    WriteBytes(kFileName, content);
    ConfigFile config;
    QCOMPARE(config.load(), expected);
    QCOMPARE(ReadBytes(kFileName), content);  // appended in memory only

    // The settings written equal those loaded, so the only change on disk is the added elements.
    // The null error pointer shows that a caller may do without the message.
    QVERIFY(config.write(expected, nullptr));
    const QByteArray written = ReadBytes(kFileName);
    QCOMPARE(ChildElementNames(RootOf(written)), orderAfterWrite);
    QCOMPARE(ConfigFile().load(), expected);
    QVERIFY(!QFile::exists(kBackupName));
}

// The comment is held as raw bytes in the encoding its declaration names. A write that turned the
// file into UTF-8 would change these bytes, for instance Latin-1 letters from one byte to two, and
// fail the byte comparison.
void ConfigFileTest::keepsDeclarationAndOtherContent_data() {
    QTest::addColumn<QByteArray>("declaration");
    QTest::addColumn<QByteArray>("comment");  // in the file's own encoding

    QTest::newRow("UTF-8, standalone no")
        << QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)")
        << QStringLiteral("ウィンドウ設定のメモ").toUtf8();
    QTest::newRow("single quotes, Latin-1")
        << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?>") << QByteArray("\xE9t\xE9");
    QTest::newRow("Shift_JIS") << QByteArray(R"(<?xml version="1.0" encoding="Shift_JIS"?>)")
                               << QByteArray("\x93\xfa\x96\x7b\x8c\xea");  // 日本語
    QTest::newRow("no declaration") << QByteArray() << QByteArray("plain note");
}

void ConfigFileTest::keepsDeclarationAndOtherContent() {
    QFETCH(QByteArray, declaration);
    QFETCH(QByteArray, comment);

    // Holds things that no setting covers: a comment before the root, an extra attribute on it, an
    // element with an attribute of its own and an inner comment. Only StayOnTop is changed, so all
    // the rest has to come through the write.
    const QByteArray content = declaration + "\n<!--" + comment +
                               "-->\n<Config version=\"1.0\" owner=\"team\">\n"
                               "  <WindowPlace left=\"10\">kept</WindowPlace>\n"
                               "  <!-- inner note -->\n"
                               "  <StayOnTop>True</StayOnTop>\n"
                               "</Config>\n";
    WriteBytes(kFileName, content);
    ConfigFile config;
    Settings settings = config.load();
    QVERIFY(settings.stayOnTop);
    settings.stayOnTop = false;
    QVERIFY(config.write(settings, nullptr));

    const QByteArray written = ReadBytes(kFileName);
    // With no declaration the content begins with a line break, which is not kept: the written
    // file starts right at the comment, and no declaration is added to it. Otherwise the old
    // declaration must return byte for byte, with its kind of quotes and without an added
    // standalone.
    if (declaration.isEmpty()) {
        QVERIFY2(written.startsWith("<!--"), written.constData());
    } else {
        QVERIFY2(written.startsWith(declaration + "\n"), written.constData());
    }
    QVERIFY2(written.contains("<!--" + comment + "-->"), written.constData());
    QVERIFY(written.contains("<!-- inner note -->"));
    QVERIFY(written.contains(R"(<WindowPlace left="10">kept</WindowPlace>)"));
    QVERIFY(written.contains(R"(owner="team")"));
    QVERIFY(written.contains("<StayOnTop>False</StayOnTop>"));
    QCOMPARE(ConfigFile().load(), settings);
    QVERIFY(!QFile::exists(kBackupName));
}

// Two kinds of fault are covered. When the document as a whole cannot be used, all settings are
// defaults; when a single value does not read, only that one falls back. Either way the file
// counts as unreadable and is backed up at the first write.
void ConfigFileTest::unreadableFileIsKeptAndBackedUp_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Settings>("expected");

    QTest::newRow("not well-formed")
        << QByteArray("<Config><StayOnTop>True</StayOnTop>") << Settings{};
    QTest::newRow("another root")
        << QByteArray("<?xml version=\"1.0\"?><Settings><StayOnTop>True</StayOnTop></Settings>")
        << Settings{};
    QTest::newRow("empty file") << QByteArray() << Settings{};
    // "yes" is no Boolean, so stayOnTop keeps its default while FontColor 3 is still taken over.
    QTest::newRow("Boolean that does not read")
        << QByteArray("<Config><StayOnTop>yes</StayOnTop><FontColor>3</FontColor></Config>")
        << Changed([](Settings& s) { s.fontColor = 3; });
    QTest::newRow("empty number")
        << QByteArray("<Config><AlphaBlendValue/><AlphaBlend>True</AlphaBlend></Config>")
        << Changed([](Settings& s) { s.alphaBlend = true; });
    // The comment alone is 2 << 20 bytes, that is 2 MiB. The file is well-formed and its StayOnTop
    // is True, but the defaults are expected, so it is refused for its size.
    QTest::newRow("far larger than a settings file")
        << "<Config><StayOnTop>True</StayOnTop><!--" + QByteArray(2 << 20, 'x') + "--></Config>"
        << Settings{};
    // A number has to read as a whole: "3a" gives the default 0 and not 3.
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
    QCOMPARE(config.load(), expected);
    QCOMPARE(ReadBytes(kFileName), content);
    QVERIFY(!QFile::exists(kBackupName));

    Settings chosen = expected;
    chosen.fontColor = 2;
    QString error;
    QVERIFY2(config.write(chosen, &error), qPrintable(error));
    QCOMPARE(ReadBytes(kBackupName), content);
    QCOMPARE(ConfigFile().load(), chosen);

    // The second write goes through the same ConfigFile. The backup must still hold the user's
    // original bytes, not the file that the first write made.
    chosen.fontColor = 4;
    QVERIFY2(config.write(chosen, &error), qPrintable(error));
    QCOMPARE(ReadBytes(kBackupName), content);
    QCOMPARE(ConfigFile().load(), chosen);
}

// The place is looked up at each write, not remembered from the load. Settings loaded in "first"
// are written after a change to "second" and land there, over that folder's own file, while the
// file in "first" keeps its bytes.
void ConfigFileTest::writesIntoTheCurrentDirectoryOfTheMoment() {
    const QString first = QDir::current().absoluteFilePath(QStringLiteral("first"));
    const QString second = QDir::current().absoluteFilePath(QStringLiteral("second"));
    QVERIFY(QDir().mkdir(first));
    QVERIFY(QDir().mkdir(second));
    const QByteArray original = FileWith(QStringLiteral("StayOnTop"), QStringLiteral("True"));
    WriteBytes(first + QStringLiteral("/Sumwise.config"), original);
    WriteBytes(second + QStringLiteral("/Sumwise.config"), FileWith({}, {}));

    QVERIFY(QDir::setCurrent(first));
    ConfigFile config;
    Settings settings = config.load();
    QVERIFY(settings.stayOnTop);

    QVERIFY(QDir::setCurrent(second));
    settings.fontColor = 1;
    QVERIFY(config.write(settings, nullptr));
    QCOMPARE(ConfigFile().load(), settings);
    QCOMPARE(ReadBytes(first + QStringLiteral("/Sumwise.config")), original);
    QVERIFY(!QFile::exists(XdgFile()));
}

// The ways in which the test makes a write fail. FileSizeLimitThroughLink differs from
// FileSizeLimit in that the settings file is a link, so the write goes to the link's target in
// place.
enum class WriteFailure {
    FileSizeLimit,
    FileSizeLimitThroughLink,
    ReadOnlyDirectory,
    ReadOnlyFile,
    TargetIsDirectory
};
// Lets the enum be stored in a QVariant, which is how Qt Test keeps table values. It has to stand
// before the first addColumn or QFETCH with this type.
Q_DECLARE_METATYPE(WriteFailure)

void ConfigFileTest::failedWriteKeepsTheOldFile_data() {
    QTest::addColumn<WriteFailure>("failure");
    QTest::newRow("file size limit reached while writing") << WriteFailure::FileSizeLimit;
    QTest::newRow("file size limit reached while writing through a link")
        << WriteFailure::FileSizeLimitThroughLink;
    QTest::newRow("read-only directory") << WriteFailure::ReadOnlyDirectory;
    QTest::newRow("read-only file") << WriteFailure::ReadOnlyFile;
    QTest::newRow("a directory in the file's place") << WriteFailure::TargetIsDirectory;
}

void ConfigFileTest::failedWriteKeepsTheOldFile() {
    QFETCH(WriteFailure, failure);

    const QByteArray original = FileWith(QStringLiteral("FontColor"), QStringLiteral("3"));
    const bool throughLink = failure == WriteFailure::FileSizeLimitThroughLink;
    if (failure == WriteFailure::TargetIsDirectory) {
        QVERIFY(QDir().mkdir(kFileName));
    } else if (throughLink) {
        WriteBytes(Under(QStringLiteral("settings.xml")), original);
        QVERIFY(QFile::link(Under(QStringLiteral("settings.xml")), kFileName));
    } else {
        WriteBytes(kFileName, original);
    }
    ConfigFile config;
    // Loaded before the obstacle is set up, except for the directory in the file's place, so that
    // only the write meets it.
    Settings settings = config.load();
    settings.fontColor = 1;

    QString error;
    // Starts as true, so a branch that never reached the write would fail the check below.
    bool written = true;
    if (failure == WriteFailure::FileSizeLimit || throughLink) {
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again without special rights.
        rlimit limited = saved;
        // Through a link the file is rewritten in place: the limit lets the changed value
        // reach it before the write fails, so the old text has to be put back.
        limited.rlim_cur = throughLink ? original.size() - 2 : 16;
        // Beyond the limit a write fails with EFBIG, instead of the signal ending the process.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        written = config.write(settings, &error);
        // The limit holds for every file the process writes, a test log included. It is lifted
        // right after the write and before any check, because a failed check returns from the test
        // at once.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    } else if (failure == WriteFailure::ReadOnlyDirectory) {
        const QFile::Permissions writable = QFile::permissions(QDir::currentPath());
        // A guard is needed because QVERIFY and QSKIP return early, and a folder left read-only
        // could not be emptied by cleanup. It runs at the end of this branch, so the folder is
        // writable again for the last write of the test.
        const auto restore =
            qScopeGuard([&] { QFile::setPermissions(QDir::currentPath(), writable); });
        QVERIFY(QFile::setPermissions(QDir::currentPath(), QFile::ReadOwner | QFile::ExeOwner |
                                                               QFile::ReadUser | QFile::ExeUser));
        // Permission bits do not stop root from writing. The probe finds that out, and the row is
        // skipped, since the write would succeed there.
        QFile probe(QStringLiteral("probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QSKIP("this user writes into read-only directories");
        }
        written = config.write(settings, &error);
    } else if (failure == WriteFailure::ReadOnlyFile) {
        // The folder stays writable, so putting a new file in the place of this one would be
        // possible. The write has to respect the file's own read-only mode and fail all the same.
        QVERIFY(QFile::setPermissions(kFileName, QFile::ReadOwner | QFile::ReadUser));
        const auto restore = qScopeGuard([&] {
            QFile::setPermissions(kFileName, QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ReadUser | QFile::WriteUser);
        });
        if (QFile(kFileName).open(QIODevice::ReadWrite)) {
            QSKIP("this user writes into read-only files");
        }
        written = config.write(settings, &error);
    } else {
        written = config.write(settings, &error);
    }

    QVERIFY(!written);
    QVERIFY2(error.contains(kFileName), qPrintable(error));
    QDir here = QDir::current();
    // The directory must still be there with nothing beside it. The test ends here, since the
    // obstacle is not taken away and the last write below could not succeed.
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
    QVERIFY2(config.write(settings, &error), qPrintable(error));
    QCOMPARE(ConfigFile().load(), settings);
}

void ConfigFileTest::settingsLocation_data() {
    QTest::addColumn<QString>("xdg");         // $XDG_CONFIG_HOME, "%1" for the temporary folder
    QTest::addColumn<QString>("file");        // where the settings are read and written
    QTest::addColumn<QByteArray>("content");  // of that file before Load; null for none
    QTest::addColumn<QString>("decoy");       // a settings file that is neither read nor written
    QTest::addColumn<Settings>("expected");
    QTest::addColumn<bool>("backedUp");

    // The paths are relative to the temporary folder. Each row takes one as the expected place and
    // another as the decoy, a file that a wrong order of lookup would find.
    const QByteArray top = FileWith(QStringLiteral("StayOnTop"), QStringLiteral("True"));
    const Settings onTop = Changed([](Settings& s) { s.stayOnTop = true; });
    const QString xdgFile = QStringLiteral("xdg/sumwise/Sumwise.config");
    const QString homeFile = QStringLiteral("home/.config/sumwise/Sumwise.config");
    const QString hereFile = QStringLiteral("work/Sumwise.config");

    QTest::newRow("XDG_CONFIG_HOME, made with its folder at the first OK")
        << "%1/xdg" << xdgFile << QByteArray() << homeFile << Settings{} << false;
    QTest::newRow("XDG_CONFIG_HOME, file there")
        << "%1/xdg" << xdgFile << top << homeFile << onTop << false;
    // A null string stands for an unset variable, not for an empty one.
    QTest::newRow("XDG_CONFIG_HOME unset: ~/.config")
        << QString() << homeFile << QByteArray() << xdgFile << Settings{} << false;
    // A relative XDG_CONFIG_HOME is ignored. The decoy lies where the path would lead if it were
    // taken from the current directory, "work".
    QTest::newRow("XDG_CONFIG_HOME relative: ~/.config")
        << "xdg" << homeFile << top << "work/xdg/sumwise/Sumwise.config" << onTop << false;
    QTest::newRow("file in the current folder comes first")
        << "%1/xdg" << hereFile << top << xdgFile << onTop << false;
    QTest::newRow("unreadable file in XDG_CONFIG_HOME backed up, with a message")
        << "%1/xdg" << xdgFile << kUnreadable << homeFile << Settings{} << true;
    QTest::newRow("unreadable file in the current folder backed up, with a message")
        << "%1/xdg" << hereFile << kUnreadable << xdgFile << Settings{} << true;
}

void ConfigFileTest::settingsLocation() {
    QFETCH(QString, xdg);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, decoy);
    QFETCH(Settings, expected);
    QFETCH(bool, backedUp);

    if (xdg.isNull()) {
        qunsetenv("XDG_CONFIG_HOME");
    } else {
        qputenv("XDG_CONFIG_HOME",
                QFile::encodeName(QString(xdg).replace(QLatin1String("%1"), root_->path())));
    }
    const QString path = Under(file);
    const QString folder = QFileInfo(path).path();
    // A null content means that there is no file, which is different from an empty one. The folder
    // is then not made here either, so that the test can see who makes it.
    const bool existed = !content.isNull();
    if (existed) {
        QVERIFY(QDir().mkpath(folder));
        WriteBytes(path, content);
    }
    // The decoy's FontColor is 4, while each row expects the default 0. Reading the wrong file
    // therefore shows in the loaded settings, and writing to it shows in the decoy's bytes.
    const QByteArray decoyContent = FileWith(QStringLiteral("FontColor"), QStringLiteral("4"));
    QVERIFY(QDir().mkpath(QFileInfo(Under(decoy)).path()));
    WriteBytes(Under(decoy), decoyContent);

    QCOMPARE(settingsFilePath(), path);
    ConfigFile config;
    QCOMPARE(config.load(), expected);
    // Loading must not make the settings folder; if it was missing before, it is made only by the
    // write below.
    QCOMPARE(QFileInfo::exists(folder), existed);

    Settings chosen = expected;
    chosen.alphaBlendValue = 6;
    QString error, notice;
    QVERIFY2(config.write(chosen, &error, &notice), qPrintable(error));
    QCOMPARE(ConfigFile().load(), chosen);
    QCOMPARE(ReadBytes(Under(decoy)), decoyContent);
    if (!existed) {
        // A folder made for the settings is the user's alone.
        QCOMPARE(ModeOf(folder), 0700);
    }
    const QString backup = path + QStringLiteral(".bak");
    // The backup lies beside the settings file, wherever that is, and the notice names its full
    // path. Without a backup there is no notice.
    QCOMPARE(QFile::exists(backup), backedUp);
    if (backedUp) {
        QCOMPARE(ReadBytes(backup), content);
        QVERIFY2(notice.contains(backup), qPrintable(notice));
    } else {
        QVERIFY2(notice.isEmpty(), qPrintable(notice));
    }
}

// What the settings file's name leads to. Only File, a regular file with one name that belongs to
// the user, may be replaced by a new file. In the other cases a replacement would turn the link
// into a file, part the two names or change the owner, so the same file has to be rewritten.
enum class Target { File, SecondName, OtherOwner, LinkToFile, LinkToUnreadableFile };
Q_DECLARE_METATYPE(Target)

void ConfigFileTest::writesThroughToRegularFiles_data() {
    QTest::addColumn<Target>("target");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("own file: replaced whole") << Target::File << 0640 << false;
    QTest::newRow("file with a second name: both see the change")
        << Target::SecondName << 0600 << true;
    QTest::newRow("file of another user: stays theirs") << Target::OtherOwner << 0666 << true;
    QTest::newRow("link to a private file") << Target::LinkToFile << 0600 << true;
    QTest::newRow("link to an unreadable private file: private backup")
        << Target::LinkToUnreadableFile << 0600 << true;
}

// The file the name leads to takes the settings and keeps its permissions; a link stays a
// link, and a second name of the file sees the new settings.
void ConfigFileTest::writesThroughToRegularFiles() {
    QFETCH(Target, target);
    QFETCH(int, mode);
    QFETCH(bool, inPlace);

    const bool linked = target == Target::LinkToFile || target == Target::LinkToUnreadableFile;
    const QByteArray original = target == Target::LinkToUnreadableFile
                                    ? kUnreadable
                                    : FileWith(QStringLiteral("FontColor"), QStringLiteral("3"));
    // Behind a link the real file lies in "dotfiles", apart from "work". A backup or temporary
    // file put beside the target instead of beside the link would then be missed or found in
    // "work" accordingly.
    const QString stored =
        Under(linked ? QStringLiteral("dotfiles/settings.xml") : "work/" + kFileName);
    QVERIFY(QDir().mkpath(QFileInfo(stored).path()));
    WriteFileWithMode(stored, original, mode);
    const QString otherName = Under(QStringLiteral("other.config"));
    if (target == Target::SecondName) {
        // A hard link, so both names lead to the same inode. The two stay equal only if the write
        // goes into that inode.
        QVERIFY(::link(QFile::encodeName(stored).constData(),
                       QFile::encodeName(otherName).constData()) == 0);
    }
    if (linked) {
        QVERIFY(QFile::link(stored, kFileName));
    }
    constexpr uid_t kOtherUser = 65534;  // nobody
    // A group of -1 leaves the group as it is; only the owner changes. Giving a file away usually
    // needs root, hence the skip.
    if (target == Target::OtherOwner &&
        ::chown(QFile::encodeName(stored).constData(), kOtherUser, static_cast<gid_t>(-1)) != 0) {
        QSKIP("files cannot be given to another user here (needs root)");
    }
    // Taken after all the set-up and before the write, to compare with the inode found afterwards.
    const ino_t inode = InodeOf(stored);

    ConfigFile config;
    Settings settings = config.load();
    settings.fontColor = 2;
    QString error;
    QVERIFY2(config.write(settings, &error), qPrintable(error));

    QCOMPARE(ConfigFile().load(), settings);
    QCOMPARE(QFileInfo(kFileName).isSymLink(), linked);
    QCOMPARE(ModeOf(stored), mode);
    QCOMPARE(InodeOf(stored) == inode, inPlace);
    if (target == Target::SecondName) {
        QCOMPARE(ReadBytes(otherName), ReadBytes(stored));
    }
    if (target == Target::OtherOwner) {
        QCOMPARE(QFileInfo(stored).ownerId(), kOtherUser);
    }
    // The copy is made in "work", next to the link, and takes the mode of the file behind it. A
    // private 0600 file must not become readable to others through its backup.
    if (target == Target::LinkToUnreadableFile) {
        QCOMPARE(ReadBytes(kBackupName), original);
        QCOMPARE(ModeOf(kBackupName), mode);
    }
    QStringList expectedEntries{kFileName};
    if (target == Target::LinkToUnreadableFile) {
        expectedEntries << kBackupName;
    }
    QCOMPARE(EntriesOf(QDir::currentPath()), expectedEntries);  // nothing else left behind
}

// Things that can stand where the settings file is expected without being a regular file: four
// kinds of link target, and a pipe that bears the settings file's name itself.
enum class NotAFile { LinkToPipe, LinkToDevice, LinkToFolder, DanglingLink, Pipe };
Q_DECLARE_METATYPE(NotAFile)

void ConfigFileTest::refusesWhatIsNotARegularFile_data() {
    QTest::addColumn<NotAFile>("what");
    QTest::newRow("link to a named pipe") << NotAFile::LinkToPipe;
    QTest::newRow("link to a device node") << NotAFile::LinkToDevice;
    QTest::newRow("link to a folder") << NotAFile::LinkToFolder;
    QTest::newRow("link to nothing") << NotAFile::DanglingLink;
    QTest::newRow("named pipe") << NotAFile::Pipe;
}

// Such a name is read as no settings (without blocking on a pipe) and never written through:
// the write fails with a message and nothing is made, replaced or backed up.
void ConfigFileTest::refusesWhatIsNotARegularFile() {
    QFETCH(NotAFile, what);

    const QString other = Under(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkdir(other));
    // The target has a folder of its own, so that anything made beside it is told apart from
    // anything made beside the link.
    const QString target = other + QStringLiteral("/target");
    const QByteArray nativeTarget = QFile::encodeName(target);
    switch (what) {
        case NotAFile::LinkToPipe:
            QCOMPARE(::mkfifo(nativeTarget.constData(), 0600), 0);
            break;
        case NotAFile::LinkToDevice:
            // The null device's numbers, in a node of our own.
            if (::mknod(nativeTarget.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0) {
                QSKIP("device nodes cannot be made here (needs root)");
            }
            break;
        case NotAFile::LinkToFolder:
            QVERIFY(QDir().mkdir(target));
            break;
        // Nothing is made, so the link below leads to a name that does not exist. Writing through
        // it would create the target, which the checks at the end would notice.
        case NotAFile::DanglingLink:
            break;
        case NotAFile::Pipe:
            QCOMPARE(::mkfifo(QFile::encodeName(kFileName).constData(), 0600), 0);
            break;
    }
    if (what != NotAFile::Pipe) {
        QVERIFY(QFile::link(target, kFileName));
    }
    // Records the target's state before ConfigFile touches anything. For DanglingLink and Pipe
    // there is no target, and the later check then demands that there still is none.
    struct stat before {};
    const bool targetExists = ::lstat(nativeTarget.constData(), &before) == 0;

    ConfigFile config;
    QCOMPARE(config.load(), Settings{});
    QString error;
    QVERIFY(!config.write(Settings{}, &error));
    QVERIFY2(error.contains(QDir::current().absoluteFilePath(kFileName)), qPrintable(error));

    struct stat after {};
    QCOMPARE(::lstat(nativeTarget.constData(), &after) == 0, targetExists);
    if (targetExists) {
        // st_mode holds the file type as well as the permissions, so a pipe or device turned into
        // a regular file fails here even with equal permission bits. The inode check catches a
        // replacement of the same type.
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_ino, before.st_ino);
    }
    QCOMPARE(EntriesOf(QDir::currentPath()), QStringList{kFileName});
    QCOMPARE(EntriesOf(other),
             targetExists ? QStringList{QStringLiteral("target")} : QStringList());
    // The refused write must not fall back to the XDG location either.
    QVERIFY(!QFile::exists(XdgFile()));
}

// The backup takes the first free name: .bak, then .bak.1, then .bak.2. The mode varies between
// the rows because the copy has to take over the original's. An entry with the prefix "link:" asks
// for a dangling link of that name instead of a file.
void ConfigFileTest::backupNeverReplacesOne_data() {
    QTest::addColumn<QStringList>("existing");  // earlier backups, or links where they would go
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("mode");

    QTest::newRow("none yet: .bak, private as the original")
        << QStringList() << kBackupName << 0600;
    QTest::newRow(".bak there: .bak.1") << QStringList{kBackupName} << kBackupName + ".1" << 0640;
    QTest::newRow(".bak and .bak.1 there: .bak.2")
        << QStringList{kBackupName, kBackupName + ".1"} << kBackupName + ".2" << 0644;
    QTest::newRow("link in the place of .bak: .bak.1")
        << QStringList{"link:" + kBackupName} << kBackupName + ".1" << 0600;
}

void ConfigFileTest::backupNeverReplacesOne() {
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);
    QFETCH(int, mode);

    // Never made by the test. If it exists at the end, the backup was written through a link
    // instead of taking the next name.
    const QString linkTarget = Under(QStringLiteral("not-to-be-made"));
    for (const QString& name : existing) {
        if (name.startsWith(QLatin1String("link:"))) {
            QVERIFY(QFile::link(linkTarget, name.mid(5)));
        } else {
            // Each earlier backup holds its own name in its text, so an overwritten or renamed one
            // does not compare equal at the end.
            WriteBytes(name, "the user's own copy of " + name.toUtf8());
        }
    }
    WriteFileWithMode(kFileName, kUnreadable, mode);

    ConfigFile config;
    config.load();
    // Told at start: the copy's name is the one the write then takes.
    const QString atStart = config.loadNotice();
    QVERIFY2(
        atStart.endsWith(QStringLiteral("退避先: ") + QDir::current().absoluteFilePath(expected)),
        qPrintable(atStart));
    QString error, notice;
    QVERIFY2(config.write(Settings{}, &error, &notice), qPrintable(error));
    // The notice of the load is settled once the write has made the copy; the write reports the
    // name through its own notice.
    QVERIFY(config.loadNotice().isEmpty());

    QCOMPARE(ReadBytes(expected), kUnreadable);
    QCOMPARE(ModeOf(expected), mode);
    QVERIFY2(notice.contains(QDir::current().absoluteFilePath(expected)), qPrintable(notice));
    for (const QString& name : existing) {
        if (name.startsWith(QLatin1String("link:"))) {
            QVERIFY(QFileInfo(name.mid(5)).isSymLink());
        } else {
            QCOMPARE(ReadBytes(name), "the user's own copy of " + name.toUtf8());
        }
    }
    QVERIFY(!QFile::exists(linkTarget));
}

void ConfigFileTest::refusesWhatTheDocumentCannotKeep_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("kept");  // what a save keeps of a readable file; null when not

    // Builds a file whose StayOnTop is True, while the default is False. That one value then tells
    // whether the file was read or refused. The prolog goes before the root and the extra content
    // inside it, after the setting.
    const auto file = [](const QByteArray& prolog, const QByteArray& extra) {
        return prolog + "<Config><StayOnTop>True</StayOnTop>" + extra + "</Config>\n";
    };
    QByteArray deep;
    // Wraps the text once per round, from the inside out, which gives 40 nested Level elements.
    // The accepted row further down has three levels.
    for (int level = 0; level < 40; ++level) {
        deep = "<Level>" + deep + "</Level>";
    }
    QTest::newRow("nested far deeper than settings") << file({}, deep) << QByteArray();
    // At 8 bytes each, the 20000 elements make 160,000 bytes, far less than the 2 MiB of the
    // oversized file in unreadableFileIsKeptAndBackedUp. They are siblings, so the nesting stays
    // flat.
    QTest::newRow("far more elements than settings")
        << file({}, QByteArray("<Entry/>").repeated(20000)) << QByteArray();
    QTest::newRow("entity declared in the document type")
        << file("<!DOCTYPE Config [<!ENTITY who \"me\">]>", "<Note>&who;</Note>") << QByteArray();
    QTest::newRow("entity of an outside document type")
        << file("<!DOCTYPE Config SYSTEM \"config.dtd\">", "<Note>&outside;</Note>")
        << QByteArray();
    QTest::newRow("declarations in the document type")
        << file("<!DOCTYPE Config [<!ELEMENT Config ANY>]>", {}) << QByteArray();
    QTest::newRow("a few levels in an extra element")
        << file({}, "<Window><Place><Left>10</Left></Place></Window>")
        << QByteArray("<Left>10</Left>");
    // References are resolved on reading and written afresh: &#x41; comes back as the plain letter
    // A, while the ampersand has to be escaped again to keep the file well-formed.
    QTest::newRow("predefined and character references")
        << file({}, "<Note>a &amp; b &#x41;</Note>") << QByteArray("<Note>a &amp; b A</Note>");
    QTest::newRow("document type without declarations")
        << file("<!DOCTYPE Config>", {}) << QByteArray("<!DOCTYPE Config>");
}

// A file the document would lose parts of at the next save, or that would take long to build,
// is unreadable: defaults, and the first write backs it up.
void ConfigFileTest::refusesWhatTheDocumentCannotKeep() {
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, kept);

    WriteBytes(kFileName, content);
    ConfigFile config;
    const bool readable = !kept.isNull();
    // True comes only from the file, so stayOnTop equals "readable" in both kinds of rows.
    QCOMPARE(config.load().stayOnTop, readable);
    QString error, notice;
    QVERIFY2(config.write(Settings{}, &error, &notice), qPrintable(error));
    // The write gives a notice exactly when the file was unreadable and had to be copied aside
    // first.
    QCOMPARE(notice.isEmpty(), readable);
    if (readable) {
        const QByteArray written = ReadBytes(kFileName);
        QVERIFY2(written.contains(kept), written.constData());
        QVERIFY(!QFile::exists(kBackupName));
    } else {
        QCOMPARE(ReadBytes(kBackupName), content);
    }
}

// The files come from configroundtrip, the same seeds from which mutatedFilesReadBack makes its
// variants.
void ConfigFileTest::savedFileReadsBack_data() {
    QTest::addColumn<QByteArray>("content");
    for (const configroundtrip::SeedFile& seed : configroundtrip::HostileSeedFiles()) {
        QTest::newRow(seed.name) << seed.content;
    }
}

// Whatever the loaded file held, the file a save writes reads back in full as the same
// settings at the next start, so its second save makes no copy of an unreadable file.
void ConfigFileTest::savedFileReadsBack() {
    QFETCH(QByteArray, content);

    WriteBytes(kFileName, content);
    ConfigFile config;
    const Settings loaded = config.load();
    QString error;
    QVERIFY2(config.write(loaded, &error), qPrintable(error));
    const QByteArray written = ReadBytes(kFileName);
    // The first save may rightly have backed up the hostile file. That copy is removed, so a
    // backup found after the second save can only mean that the first save's own output was
    // unreadable. If there is none, the call does nothing.
    QFile::remove(kBackupName);

    ConfigFile nextStart;
    QCOMPARE(nextStart.load(), loaded);
    QVERIFY2(nextStart.write(loaded, &error), qPrintable(error));
    // On failure the file is printed percent-encoded, with the usual markup characters left as
    // they are, so that control and non-ASCII bytes stay visible in the log.
    QVERIFY2(!QFile::exists(kBackupName), written.toPercentEncoding(" <>/=\"'?!-[]&;#\n"));
    QCOMPARE(configroundtrip::RoundTripFault(content), QString());
}

// Ten thousand files made from the hostile ones by fixed pseudo-random changes all survive
// load, write and load.
void ConfigFileTest::mutatedFilesReadBack() {
    const QList<configroundtrip::SeedFile> seeds = configroundtrip::HostileSeedFiles();
    // The seed is fixed and the standard defines the generator's sequence, so a failure comes back
    // with the same file on every run.
    std::mt19937 random(20270103);
    constexpr int kFiles = 10000;
    int wellFormed = 0;
    for (int i = 0; i < kFiles; ++i) {
        // Goes through the seeds in turn, so each serves as the base for about the same number of
        // files.
        const QByteArray file = configroundtrip::Mutated(seeds[i % seeds.size()].content, random);
        const QString fault = configroundtrip::RoundTripFault(file);
        QVERIFY2(fault.isEmpty(),
                 qPrintable(QStringLiteral("%1\nfile: %2")
                                .arg(fault, QString::fromLatin1(
                                                file.toPercentEncoding(" <>/=\"'?!-[]&;#\n")))));
        // Counts the files that a plain XML parser accepts. More than 10000 / 20 = 500 of them are
        // required after the loop.
        wellFormed += QDomDocument().setContent(file) ? 1 : 0;
    }
    // Changes that left no file well-formed would test nothing beyond the defaults.
    QVERIFY2(wellFormed > kFiles / 20, qPrintable(QString::number(wellFormed)));
}

// The cases in which replaceFileContents has to undo its work: a file replaced whole, two that are
// rewritten in place and thus already hold the new bytes when the check runs, and a name with no
// file yet.
enum class ReadBackTarget { File, SecondName, LinkToFile, NewFile };
Q_DECLARE_METATYPE(ReadBackTarget)

void ConfigFileTest::refusedReadBackKeepsTheOldFile_data() {
    QTest::addColumn<ReadBackTarget>("target");
    QTest::newRow("own file, replaced whole") << ReadBackTarget::File;
    QTest::newRow("file with a second name, rewritten in place") << ReadBackTarget::SecondName;
    QTest::newRow("link to a file, rewritten in place") << ReadBackTarget::LinkToFile;
    QTest::newRow("no file yet") << ReadBackTarget::NewFile;
}

// The check sees the bytes the file holds after writing; when it refuses them, the old file
// stays as it was (or no file is made) and no temporary file is left behind.
void ConfigFileTest::refusedReadBackKeepsTheOldFile() {
    QFETCH(ReadBackTarget, target);

    const QByteArray original = FileWith(QStringLiteral("FontColor"), QStringLiteral("3"));
    // The name of the file that really holds the bytes. For the link it lies outside "work", so
    // the list of entries there contains the link alone.
    const QString stored = target == ReadBackTarget::LinkToFile
                               ? Under(QStringLiteral("settings.xml"))
                               : QDir::current().absoluteFilePath(kFileName);
    QStringList entries{kFileName};
    if (target != ReadBackTarget::NewFile) {
        WriteBytes(stored, original);
    }
    if (target == ReadBackTarget::LinkToFile) {
        QVERIFY(QFile::link(stored, kFileName));
    }
    if (target == ReadBackTarget::SecondName) {
        QCOMPARE(::link(QFile::encodeName(kFileName).constData(), "other"), 0);
        entries << QStringLiteral("other");
    }
    // QDir sorts without regard to case by default and would put "other" before "Sumwise.config".
    // Sorting again by character code puts the capital S first, which is the order in which the
    // expected entries are built.
    const auto sortedEntries = [] {
        QStringList names = EntriesOf(QDir::currentPath());
        names.sort();
        return names;
    };
    const QByteArray replacement = FileWith(QStringLiteral("FontColor"), QStringLiteral("1"));

    QByteArray seen;
    QString reason;
    // The last argument is the check: it receives the bytes read back and refuses them by
    // returning false. Keeping a copy shows that it was called, and with what.
    QVERIFY(!replaceFileContents(kFileName, replacement, &reason, [&seen](const QByteArray& b) {
        seen = b;
        return false;
    }));
    QCOMPARE(seen, replacement);
    QVERIFY(!reason.isEmpty());
    // With no earlier file there is nothing to restore, so the folder has to be empty again. In
    // the other cases the old bytes must be back, although those rewritten in place had already
    // been changed.
    if (target == ReadBackTarget::NewFile) {
        QCOMPARE(EntriesOf(QDir::currentPath()), QStringList());
    } else {
        QCOMPARE(ReadBytes(stored), original);
        QCOMPARE(sortedEntries(), entries);
    }

    // The same call with a check that agrees must succeed, which shows that the refusal left
    // nothing behind that blocks a later write. For NewFile this is what makes the file.
    QVERIFY2(replaceFileContents(kFileName, replacement, &reason,
                                 [](const QByteArray&) { return true; }),
             qPrintable(reason));
    QCOMPARE(ReadBytes(stored), replacement);
    QCOMPARE(sortedEntries(), entries);
}

// Runs with a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(ConfigFileTest)
#include "configfile_test.moc"
