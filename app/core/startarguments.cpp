/*
 * Turns the argument list into one StartArguments value that says whether to open the window,
 * print a text or report an error. parse walks the list once, gathering flags and names, and only
 * then settles on a single action, while a bad argument ends the walk at once through failure.
 * asksForText is a separate, lighter scan with the same option tests, and verifiesFile reads the
 * finished value.
 */
#include "startarguments.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "checksum_file.h"

namespace {

// The command as users type it, for the texts.
const QString& commandName() {
    static const QString name = QStringLiteral("sumwise");
    return name;
}

bool isHelp(const QString& argument) {
    return argument == QLatin1String("-h") || argument == QLatin1String("--help") ||
           argument == QLatin1String("-?") || argument == QLatin1String("--help-all");
}

bool isVersion(const QString& argument) {
    return argument == QLatin1String("-v") || argument == QLatin1String("--version");
}

QString helpText() {
    return QStringLiteral(
               "使い方: %1 [オプション] [--] [ファイル...]\n"
               "ファイルのハッシュを計算し、公開された値と比較します。\n"
               "\n"
               "オプション:\n"
               "  -h, --help           この説明を表示して終了します。\n"
               "  -v, --version        バージョンを表示して終了します。\n"
               "  --verify <ファイル>  チェックサムファイルを検証します。\n"
               "  --                   これより後の引数はすべてファイル名として扱います。\n"
               "\n"
               "引数:\n"
               "  ファイル             ハッシュを計算するファイル。複数のファイルやフォルダーを\n"
               "                       指定すると、まとめて計算します。\n")
        .arg(commandName());
}

QString versionText() {
    // Both values are read when parse runs, so the application's name and version have to be set
    // before that.
    return QStringLiteral("%1 バージョン %2\n")
        .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion());
}

QString unknownOptionText(const QString& argument) {
    // The two-value arg() fills both places in one pass, so a "%2" inside the user's argument is
    // shown as typed and not replaced.
    return QStringLiteral(
               "未知のオプション: %1\n"
               "「-」で始まるファイル名は「--」の後に書いてください: %2 -- %1")
        .arg(argument, commandName());
}

StartArguments failure(QString text) {
    StartArguments start;
    start.action = StartArguments::Action::Error;
    start.text = std::move(text);
    return start;
}

}  // namespace

StartArguments StartArguments::parse(const QStringList& arguments) {
    const QLatin1String verifyOption("--verify");
    bool help = false;
    bool version = false;
    bool verify = false;
    QString verifyFile;
    QStringList files;
    bool optionsEnded = false;
    // Counted by index because --verify also consumes the argument after it.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone dash is a name, as the *sum tools read it.
        if (optionsEnded || !argument.startsWith(u'-') || argument == QLatin1String("-")) {
            files << argument;
        } else if (argument == QLatin1String("--")) {
            // The marker itself is not kept; a second "--" after it is a file name.
            optionsEnded = true;
        } else if (isHelp(argument)) {
            help = true;
        } else if (isVersion(argument)) {
            version = true;
        } else if (argument == verifyOption) {
            if (i + 1 >= arguments.size()) {
                return failure(
                    QStringLiteral("--verify の後に、検証するチェックサムファイルの名前を書いて"
                                   "ください"));
            }
            verify = true;
            // Taken whatever it looks like, so "--verify -list" checks a file called "-list"; a
            // repeated --verify replaces the earlier name.
            verifyFile = arguments.at(++i);
        } else if (argument.startsWith(verifyOption + u'=')) {
            // "--verify" has 8 characters, so "--verify=sums" is cut at 9 and leaves "sums".
            verifyFile = argument.mid(verifyOption.size() + 1);
            if (verifyFile.isEmpty()) {
                return failure(
                    QStringLiteral("--verify= の後に、検証するチェックサムファイルの名前を書いて"
                                   "ください"));
            }
            verify = true;
        } else {
            return failure(unknownOptionText(argument));
        }
    }

    StartArguments start;
    // Help wins over version, and both win over --verify and file names, whatever their order on
    // the command line. With nothing named, the default Start action goes out with an empty file.
    if (help) {
        start.action = Action::Help;
        start.text = helpText();
    } else if (version) {
        start.action = Action::Version;
        start.text = versionText();
    } else if (verify) {
        start.verify = true;
        start.file = verifyFile;
    } else if (!files.isEmpty()) {
        start.file = files.first();
        start.files = files;
    }
    return start;
}

bool StartArguments::asksForText(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        // Whatever follows is a file name, so "-- --help" asks for no text.
        if (argument == QLatin1String("--")) {
            break;
        }
        if (isHelp(argument) || isVersion(argument)) {
            return true;
        }
    }
    return false;
}

bool StartArguments::verifiesFile() const {
    // Two or more names make a list to hash, even if the first is a checksum file's.
    return verify || (files.size() == 1 && isChecksumFile(file));
}

bool StartArguments::isChecksumFile(const QString& path) {
    // Only the last part of the path counts, and the file is not opened.
    return checksums::IsChecksumFileName(QFileInfo(path).fileName().toStdString());
}
