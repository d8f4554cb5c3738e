#include "startarguments.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include "checksum_file.h"

StartArguments StartArguments::parse(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate(
        "StartArguments", "ファイルのハッシュを計算し、公開された値と比較します。"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption verify(
        QStringLiteral("verify"),
        QCoreApplication::translate("StartArguments", "チェックサムファイルを検証します。"),
        QStringLiteral("FILE"));
    parser.addOption(verify);
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QCoreApplication::translate("StartArguments", "ハッシュを計算するファイル"),
        QStringLiteral("[FILE]"));

    StartArguments start;
    // The parser takes the program's name first.
    if (!parser.parse(QStringList{QCoreApplication::applicationName()} + arguments)) {
        start.action = Action::Error;
        start.text = parser.errorText();
        return start;
    }
    if (parser.isSet(help)) {
        start.action = Action::Help;
        start.text = parser.helpText();
    } else if (parser.isSet(version)) {
        start.action = Action::Version;
        start.text = QCoreApplication::applicationName() + u' ' +
                     QCoreApplication::applicationVersion() + u'\n';
    } else if (parser.isSet(verify)) {
        start.verify = true;
        start.file = parser.value(verify);
    } else if (!parser.positionalArguments().isEmpty()) {
        start.file = parser.positionalArguments().first();
        start.files = parser.positionalArguments();
    }
    return start;
}

bool StartArguments::asksForText(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("--")) {
            break;
        }
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help") ||
            argument == QLatin1String("-?") || argument == QLatin1String("--help-all") ||
            argument == QLatin1String("-v") || argument == QLatin1String("--version")) {
            return true;
        }
    }
    return false;
}

bool StartArguments::verifiesFile() const {
    return verify || (files.size() == 1 && isChecksumFile(file));
}

bool StartArguments::isChecksumFile(const QString& path) {
    return checksums::IsChecksumFileName(QFileInfo(path).fileName().toStdString());
}
